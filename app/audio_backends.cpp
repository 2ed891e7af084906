#include "app/audio_backends.hpp"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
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

// ---------------------------------------------------------------- PortAudio's JACK client

namespace {

// PortAudio's shutdown callback for one client of its own, and whether the
// server has called it.
struct ShutdownHook {
    JackShutdownCallback portaudio_callback = nullptr;
    void* portaudio_arg = nullptr;
    std::atomic<bool> down{false};
};

// The hook of the client PortAudio holds now, if any.
std::atomic<ShutdownHook*> current_hook{nullptr};
// PortAudio calls that may wait for its JACK thread, in progress.
std::atomic<int> waiting_calls{0};

// A hook stays for the life of the process: libjack may call it at any moment
// until its client is closed, and a client whose server has gone is never
// closed. Kept in a list, so that leak checkers see them held.
ShutdownHook* new_hook() noexcept {
    static std::mutex mutex;
    static auto* const hooks = new (std::nothrow) std::vector<std::unique_ptr<ShutdownHook>>();
    if (hooks == nullptr) return nullptr;
    try {
        std::lock_guard lock(mutex);
        hooks->push_back(std::make_unique<ShutdownHook>());
        return hooks->back().get();
    } catch (...) {
        return nullptr;
    }
}

// A call that began to wait just after PortAudio's callback woke PortAudio is
// woken again, every few milliseconds, until every such call has returned;
// PortAudio's callback only marks its streams inactive and signals, so
// repeating it is harmless, and its state is never freed once the client is
// down (PortAudio is not shut down then). A thread of the program's own does
// it: libjack may cancel the thread it calls back on.
void wake_waiting_calls(ShutdownHook* hook) {
    for (int k = 0; k < 1000 && waiting_calls.load() > 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        hook->portaudio_callback(hook->portaudio_arg);
    }
}

// libjack's thread, once, when the server shuts the client down. Not
// noexcept: libjack may cancel this thread, and the unwinding must pass.
void on_client_shutdown(void* arg) {
    auto* hook = static_cast<ShutdownHook*>(arg);
    hook->down.store(true);
    hook->portaudio_callback(hook->portaudio_arg);
    if (waiting_calls.load() == 0) return;
    try {
        std::thread(wake_waiting_calls, hook).detach();
    } catch (const std::exception&) {
        // No thread to be had: a call that began to wait just now waits
        // PortAudio's own time, on the worker, and the window says so.
    }
}

}  // namespace

bool portaudio_jack_client_lost() noexcept {
    const ShutdownHook* hook = current_hook.load();
    return hook != nullptr && hook->down.load();
}

JackWaitingCall::JackWaitingCall(bool on_jack) noexcept : counted_(on_jack) {
    if (counted_) waiting_calls.fetch_add(1);
}

JackWaitingCall::~JackWaitingCall() {
    if (counted_) waiting_calls.fetch_sub(1);
}

}  // namespace tovra

// ---------------------------------------------------------------- JACK calls PortAudio makes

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

// PortAudio registers its shutdown callback once, right after making its
// client: the callback is wrapped so that the program hears of the shutdown
// first.
extern "C" void jack_on_shutdown(jack_client_t* client, JackShutdownCallback function, void* arg) {
    static auto* const own = jack_own<void(jack_client_t*, JackShutdownCallback, void*)>("jack_on_shutdown");
    if (own == nullptr) return;
    tovra::ShutdownHook* hook = function != nullptr ? tovra::new_hook() : nullptr;
    if (hook == nullptr) {
        own(client, function, arg);
        return;
    }
    hook->portaudio_callback = function;
    hook->portaudio_arg = arg;
    tovra::current_hook.store(hook);
    own(client, &tovra::on_client_shutdown, hook);
}
