#pragma once
// PortAudio probes every audio back-end it was built with when it starts, and
// some of them (ALSA's plugins, a JACK client without a server) print their
// own diagnostics on the console. Tovra reports audio failures itself, through
// the errors PortAudio returns, so those prints are only noise. They are kept
// instead: when PortAudio reports a host error without saying what it was
// (ALSA failing to read its configuration, say), the back-end's own message is
// the only text that does.

#include <string>

namespace tovra {

// Silences the back-ends' own console messages, collecting them for
// backend_messages(), and keeps JACK from trying to start a server. Call
// before PortAudio starts; later calls do nothing.
void quiet_audio_backends() noexcept;

// Forgets the messages collected so far: call before a PortAudio call whose
// failure may need them.
void clear_backend_messages() noexcept;

// The first error messages the back-ends gave since the last clear, ALSA's
// before JACK's, joined by "; "; empty when there were none.
std::string backend_messages();

// Whether the JACK server a client of this process would reach answers now:
// a client can be opened on it. False at once when none runs; blocks while it
// is frozen (call it where a wait is bounded). It may reach a server that was
// started after PortAudio's, under the same name.
bool jack_server_answers() noexcept;

// True once the JACK server has shut down the client that PortAudio made of
// itself when it started: that server died, stopped or was restarted since,
// whether or not a server of its name runs now. The client is then dead for
// good, and libjack deletes it as soon as any other client is opened in the
// process (a probe, say), so PortAudio must never touch it again: a stream on
// it is let go (stopping it would also wait ten minutes for a reply that
// cannot come), no new stream is opened on it, and PortAudio is never shut
// down. Unlike a probe (jack_server_answers), this cannot take a client that
// could not be made (no descriptors left, say) for a server that has gone.
// False while PortAudio's last JACK client lives, or when it made none.
bool portaudio_jack_client_lost() noexcept;

// Held around a PortAudio call that may wait for PortAudio's JACK thread
// (starting, stopping, aborting or closing a stream on a JACK device); take
// it before asking portaudio_jack_client_lost. PortAudio wakes such a wait
// when the server shuts its client down, but only a wait already begun: a
// call that read the client as alive just before the shutdown, and began to
// wait just after, would wait ten minutes. While such a call is held, the
// shutdown wakes PortAudio again, every few milliseconds, until it returns.
class JackWaitingCall {
public:
    explicit JackWaitingCall(bool on_jack) noexcept;
    ~JackWaitingCall();
    JackWaitingCall(const JackWaitingCall&) = delete;
    JackWaitingCall& operator=(const JackWaitingCall&) = delete;

private:
    bool counted_;
};

// PortAudio's JACK back-end asserts that unregistering a port, deactivating
// its client and closing it succeed. They fail whenever the server has just
// died (before or after the library has noticed), and the assertion would end
// the whole process. This file therefore defines those three JACK functions
// itself: an executable's own definitions come before a shared library's, so
// PortAudio calls these, which call JACK's own and report success. What the
// call was for (letting go of a port or client) holds either way once the
// server is gone. It defines jack_on_shutdown too, so as to hear when
// PortAudio's client is shut down (portaudio_jack_client_lost) before
// PortAudio does, and to wake PortAudio's waits (JackWaitingCall).

}  // namespace tovra
