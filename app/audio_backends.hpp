#pragma once
// PortAudio probes every audio back-end it was built with when it starts, and
// some of them (ALSA's plugins, a JACK client without a server) print their
// own diagnostics on the console. Tovra reports audio failures itself, through
// the errors PortAudio returns, so those prints are only noise.

namespace tovra {

// Silences the back-ends' own console messages and keeps JACK from trying to
// start a server. Call before PortAudio starts; later calls do nothing.
void quiet_audio_backends() noexcept;

}  // namespace tovra
