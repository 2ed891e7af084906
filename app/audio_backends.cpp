#include "app/audio_backends.hpp"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdlib>
#include <mutex>

namespace tovra {

namespace {
void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}
void jack_quiet(const char*) {}
}  // namespace

void quiet_audio_backends() noexcept {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(alsa_quiet);
        jack_set_error_function(jack_quiet);
        jack_set_info_function(jack_quiet);
        // A user who wants a server started can still ask for it.
        ::setenv("JACK_NO_START_SERVER", "1", 0);
    });
}

}  // namespace tovra
