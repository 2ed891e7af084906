#include "app/audio_backends.hpp"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tovra {

namespace {

// The back-ends call their handlers on whatever thread fails, so the messages
// are kept under a lock, a few of them and each cut short.
constexpr std::size_t kKeep = 4;
constexpr std::size_t kLength = 300;

struct Messages {
    std::mutex mutex;
    std::vector<std::string> alsa;
    std::vector<std::string> jack;
};

Messages& messages() {
    static Messages m;
    return m;
}

void keep(std::vector<std::string> Messages::*list, std::string text) noexcept {
    try {
        if (text.size() > kLength) text.resize(kLength);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (text.empty()) return;
        Messages& m = messages();
        std::lock_guard lock(m.mutex);
        if ((m.*list).size() < kKeep) (m.*list).push_back(std::move(text));
    } catch (...) {
        // A message that cannot be kept is dropped, as the back-end's print would be.
    }
}

void alsa_message(const char* /*file*/, int /*line*/, const char* /*function*/, int err, const char* fmt, ...) {
    char buf[kLength + 1];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    std::string text(buf);
    if (err != 0) text += std::string(": ") + snd_strerror(err);
    keep(&Messages::alsa, std::move(text));
}

void jack_message(const char* text) { keep(&Messages::jack, text != nullptr ? text : ""); }
void jack_quiet(const char*) {}

}  // namespace

void quiet_audio_backends() noexcept {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(alsa_message);
        jack_set_error_function(jack_message);
        jack_set_info_function(jack_quiet);
        // A user who wants a server started can still ask for it.
        ::setenv("JACK_NO_START_SERVER", "1", 0);
    });
}

void clear_backend_messages() noexcept {
    Messages& m = messages();
    std::lock_guard lock(m.mutex);
    m.alsa.clear();
    m.jack.clear();
}

std::string backend_messages() {
    Messages& m = messages();
    std::lock_guard lock(m.mutex);
    const std::vector<std::string>& list = !m.alsa.empty() ? m.alsa : m.jack;
    std::string text;
    for (std::size_t i = 0; i < list.size() && i < 2; ++i) {
        if (!text.empty()) text += "; ";
        text += list[i];
    }
    return text;
}

bool jack_server_answers() noexcept {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("tovra-probe", JackNoStartServer, &status);
    if (probe == nullptr) return false;
    jack_client_close(probe);
    return true;
}

bool jack_server_lost() noexcept {
    // PortAudio lists JACK only when it could reach a server as it started.
    return Pa_HostApiTypeIdToHostApiIndex(paJACK) >= 0 && !jack_server_answers();
}

}  // namespace tovra

// ---------------------------------------------------------------- JACK calls PortAudio asserts on

namespace {

// JACK's own definition of `name`, found past this executable's.
template <class Fn>
Fn* jack_own(const char* name) noexcept {
    return reinterpret_cast<Fn*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int jack_port_unregister(jack_client_t* client, jack_port_t* port) {
    static auto* const own = jack_own<int(jack_client_t*, jack_port_t*)>("jack_port_unregister");
    if (own != nullptr) own(client, port);
    return 0;
}

extern "C" int jack_deactivate(jack_client_t* client) {
    static auto* const own = jack_own<int(jack_client_t*)>("jack_deactivate");
    if (own != nullptr) own(client);
    return 0;
}

extern "C" int jack_client_close(jack_client_t* client) {
    static auto* const own = jack_own<int(jack_client_t*)>("jack_client_close");
    if (own != nullptr) own(client);
    return 0;
}
