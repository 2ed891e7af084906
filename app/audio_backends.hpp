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
// a client can be opened on it. False at once when it has gone; blocks while
// it is frozen (call it where a wait is bounded).
bool jack_server_answers() noexcept;

// True when PortAudio found a JACK server when it started and that server no
// longer answers. Shutting PortAudio down would then wait on a server that
// never replies, so it is skipped. Call only while PortAudio runs.
bool jack_server_lost() noexcept;

// PortAudio's JACK back-end asserts that unregistering a port, deactivating
// its client and closing it succeed. They fail whenever the server has just
// died (before or after the library has noticed), and the assertion would end
// the whole process. This file therefore defines those three JACK functions
// itself: an executable's own definitions come before a shared library's, so
// PortAudio calls these, which call JACK's own and report success. What the
// call was for (letting go of a port or client) holds either way once the
// server is gone.

}  // namespace tovra
