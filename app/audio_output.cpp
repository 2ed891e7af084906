#include "app/audio_output.hpp"

#include <portaudio.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "app/audio_backends.hpp"
#include "app/config.hpp"

namespace tovra {

std::string host_error_detail(const HostErrorReport& host, const std::string& backend_text) {
    if (host.fresh && !host.text.empty()) {
        return backend_text.empty() ? host.text : host.text + " (" + backend_text + ")";
    }
    if (!backend_text.empty()) return backend_text;
    if (!host.text.empty()) return host.text;
    if (host.code != 0) return "host error code " + std::to_string(host.code);
    return "";
}

namespace {

// PortAudio keeps the last host error until the next one, for the whole
// process: what it held before a call tells whether the call set it.
struct HostErrorMark {
    long code = 0;
    std::string text;
    bool operator==(const HostErrorMark&) const = default;
};

HostErrorMark host_error_mark() {
    HostErrorMark m;
    if (const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo(); info != nullptr) {
        m.code = info->errorCode;  // its host API is left alone: before any error it holds no valid value
        m.text = info->errorText != nullptr ? info->errorText : "";
    }
    return m;
}

// PortAudio's text for `err`; for a host error, followed by what the host
// itself said (see host_error_detail). `before` is the mark taken before the
// failing call.
std::string pa_error_text(PaError err, const HostErrorMark& before) {
    std::string text = Pa_GetErrorText(err);
    if (err == paUnanticipatedHostError) {
        const HostErrorMark now = host_error_mark();
        const std::string detail = host_error_detail({now.text, now.code, !(now == before)}, backend_messages());
        if (!detail.empty()) text += ": " + detail;
    }
    return text;
}

// Runs one PortAudio call and throws its failure as an AudioError "<what>: <text>".
template <class Call>
PaError checked(const char* what, Call call) {
    clear_backend_messages();
    const HostErrorMark before = host_error_mark();
    const PaError err = call();
    if (err < paNoError) throw AudioError(std::string(what) + ": " + pa_error_text(err, before));
    return err;
}

// The C callback: hands the block to the source and always lets the stream go on.
int pa_callback(const void* /*input*/, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* /*time*/,
                PaStreamCallbackFlags /*status*/, void* user) {
    auto* out = static_cast<float*>(output);
    static_cast<BlockSource*>(user)->render_block(out, static_cast<std::size_t>(frames));
    return paContinue;
}

// A stream that may still call its source keeps it to the end of the
// process: one let go unclosed, or one whose close failed.
void keep_until_exit(std::shared_ptr<BlockSource> source) noexcept {
    static std::mutex mutex;
    static auto* const kept = new (std::nothrow) std::vector<std::shared_ptr<BlockSource>>();
    try {
        if (kept == nullptr) throw std::bad_alloc();
        std::lock_guard lock(mutex);
        kept->push_back(std::move(source));
    } catch (...) {
        // No memory for the list: the reference is given up on purpose.
        static_cast<void>(new (std::nothrow) std::shared_ptr<BlockSource>(std::move(source)));
    }
}

// The error of a call on a JACK device once PortAudio's client has been shut
// down (`said`: PortAudio's own words, if it was asked), or of a failed call
// while no server answers: says which, in plain words.
AudioError jack_gone(const char* what, const std::string& said) {
    const std::string head = std::string(what) + ": the JACK audio server ";
    if (portaudio_jack_client_lost() && jack_server_answers()) {
        return AudioError(head + "has restarted since Tovra started");
    }
    return AudioError(head + "does not answer" + (said.empty() ? "" : " (" + said + ")"));
}

// A failed call on a JACK device: says so when the server is the cause.
AudioError jack_failure(const char* what, const AudioError& failure) {
    if (!portaudio_jack_client_lost() && jack_server_answers()) return failure;
    std::string said = failure.what();
    if (const std::string prefix = std::string(what) + ": "; said.starts_with(prefix)) said.erase(0, prefix.size());
    return jack_gone(what, said);
}

class PortAudioStream final : public OutputStream {
public:
    PortAudioStream(PaStream* s, bool jack, std::shared_ptr<BlockSource> source)
        : stream_(s), jack_(jack), source_(std::move(source)) {}
    ~PortAudioStream() override {
        if (stream_ == nullptr) return;
        const JackWaitingCall waiting(jack_);
        if (let_go_if_server_gone()) return;
        if (Pa_CloseStream(stream_) != paNoError) keep_until_exit(std::move(source_));  // aborts a running stream
    }
    PortAudioStream(const PortAudioStream&) = delete;
    PortAudioStream& operator=(const PortAudioStream&) = delete;

    void start() override {
        PaStream* s = handle();
        const JackWaitingCall waiting(jack_);
        if (jack_ && portaudio_jack_client_lost()) throw jack_gone("start", "");
        try {
            checked("start", [s] { return Pa_StartStream(s); });
        } catch (const AudioError& e) {
            if (jack_) throw jack_failure("start", e);
            throw;
        }
    }
    void stop() override {
        const JackWaitingCall waiting(jack_);
        if (let_go_if_server_gone()) return;
        PaStream* s = handle();
        checked("stop", [s] { return Pa_StopStream(s); });
    }
    void abort() override {
        const JackWaitingCall waiting(jack_);
        if (let_go_if_server_gone()) return;
        PaStream* s = handle();
        checked("abort", [s] { return Pa_AbortStream(s); });
    }
    void close() override {
        const JackWaitingCall waiting(jack_);
        if (let_go_if_server_gone()) return;
        PaStream* s = handle();
        stream_ = nullptr;  // closed or not, the handle is spent
        try {
            checked("close", [s] { return Pa_CloseStream(s); });
        } catch (...) {
            // PortAudio leaves a stream it could not abort open: it may go on calling.
            keep_until_exit(std::move(source_));
            throw;
        }
    }
    // PortAudio marks a stream inactive when its host stops it: the JACK
    // server gone, the ALSA device lost. The test reads a flag.
    std::optional<std::string> lost() noexcept override {
        if (stream_ == nullptr) return std::nullopt;
        try {
            const PaError active = Pa_IsStreamActive(stream_);
            if (active == 1) return std::nullopt;
            if (active == 0) return "the audio system stopped it";
            return pa_error_text(active, {});
        } catch (...) {
            return std::nullopt;
        }
    }
    bool paced() const noexcept override { return true; }

private:
    PaStream* handle() const {
        if (stream_ == nullptr) throw AudioError("stream already closed");
        return stream_;
    }
    // A JACK stream whose client PortAudio's server has shut down is let go,
    // never stopped or closed through PortAudio: a stop would wait ten
    // minutes for a reply that cannot come. Its few bytes stay allocated, its
    // source is kept to the end of the process, and every later call does
    // nothing. True when the stream is (now) let go.
    bool let_go_if_server_gone() noexcept {
        if (!let_go_ && stream_ != nullptr && jack_ && portaudio_jack_client_lost()) {
            let_go_ = true;
            stream_ = nullptr;
            keep_until_exit(std::move(source_));
        }
        return let_go_;
    }
    PaStream* stream_;
    bool jack_;  // on a device of PortAudio's JACK host API
    std::shared_ptr<BlockSource> source_;
    bool let_go_ = false;
};

}  // namespace

PortAudioOutput::PortAudioOutput() {
    quiet_audio_backends();
    checked("PortAudio initialisation", [] { return Pa_Initialize(); });
}

PortAudioOutput::~PortAudioOutput() {
    if (portaudio_jack_client_lost()) return;  // see the class comment
    Pa_Terminate();
}

std::vector<OutputDevice> PortAudioOutput::devices() const {
    const PaDeviceIndex count = checked("device list", [] { return Pa_GetDeviceCount(); });
    const PaDeviceIndex def = Pa_GetDefaultOutputDevice();
    std::vector<OutputDevice> list;
    list.reserve(static_cast<std::size_t>(count));
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr) continue;
        list.push_back({i, info->name != nullptr ? info->name : "", std::max(0, info->maxOutputChannels), i == def});
    }
    return list;
}

std::unique_ptr<OutputStream> PortAudioOutput::open(std::optional<int> device, std::shared_ptr<BlockSource> source) {
    PaDeviceIndex idx = paNoDevice;
    if (device) {
        const PaDeviceIndex count = checked("device list", [] { return Pa_GetDeviceCount(); });
        if (*device < 0 || *device >= count) {
            throw AudioError("invalid output device " + std::to_string(*device) + " (the system has " +
                             std::to_string(count) + ")");
        }
        idx = *device;
    } else {
        idx = Pa_GetDefaultOutputDevice();
        if (idx == paNoDevice) throw AudioError("no default output device");
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(idx);
    if (info == nullptr) throw AudioError("invalid output device " + std::to_string(idx));
    if (info->maxOutputChannels < CHANNELS) {
        throw AudioError(std::string("device ") + (info->name != nullptr ? info->name : "?") + " has " +
                         std::to_string(info->maxOutputChannels) + " output channels, needs " +
                         std::to_string(CHANNELS));
    }

    PaStreamParameters params{};
    params.device = idx;
    params.channelCount = CHANNELS;
    params.sampleFormat = paFloat32;
    // The latency the layer opens a default stream with, for every device alike.
    params.suggestedLatency = info->defaultHighOutputLatency;
    params.hostApiSpecificStreamInfo = nullptr;

    const bool jack = info->hostApi == Pa_HostApiTypeIdToHostApiIndex(paJACK);
    if (jack && portaudio_jack_client_lost()) throw jack_gone("open", "");
    PaStream* stream = nullptr;
    try {
        checked("open", [&] {
            return Pa_OpenStream(&stream, nullptr, &params, SAMPLE_RATE, BLOCK_SIZE, paNoFlag, &pa_callback,
                                 source.get());
        });
    } catch (const AudioError& e) {
        if (jack) throw jack_failure("open", e);
        throw;
    }
    try {
        return std::make_unique<PortAudioStream>(stream, jack, std::move(source));
    } catch (...) {
        Pa_CloseStream(stream);  // before its source goes
        throw;
    }
}

}  // namespace tovra
