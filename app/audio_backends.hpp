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

// True when PortAudio found a JACK server when it started and that server no
// longer answers. PortAudio's own shutdown then fails an internal check and
// ends the process, so it must be skipped. Call only while PortAudio runs.
bool jack_server_lost() noexcept;

}  // namespace tovra
