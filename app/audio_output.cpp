#include "app/audio_output.hpp"

#include <portaudio.h>

#include <algorithm>

#include "app/audio_backends.hpp"
#include "app/config.hpp"

namespace tovra {
namespace {

std::string pa_error_text(PaError err) {
    std::string text = Pa_GetErrorText(err);
    if (err == paUnanticipatedHostError) {
        if (const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo(); info != nullptr && info->errorText != nullptr) {
            text += ": ";
            text += info->errorText;
        }
    }
    return text;
}

void check(PaError err, const char* what) {
    if (err < paNoError) throw AudioError(std::string(what) + ": " + pa_error_text(err));
}

// The C callback: hands the block to the source and always lets the stream go on.
int pa_callback(const void* /*input*/, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* /*time*/,
                PaStreamCallbackFlags /*status*/, void* user) {
    auto* out = static_cast<float*>(output);
    static_cast<BlockSource*>(user)->render_block(out, static_cast<std::size_t>(frames));
    return paContinue;
}

class PortAudioStream final : public OutputStream {
public:
    explicit PortAudioStream(PaStream* s) : stream_(s) {}
    ~PortAudioStream() override {
        if (stream_ != nullptr) Pa_CloseStream(stream_);  // aborts a stream that still runs
    }
    PortAudioStream(const PortAudioStream&) = delete;
    PortAudioStream& operator=(const PortAudioStream&) = delete;

    void start() override { check(Pa_StartStream(handle()), "start"); }
    void stop() override { check(Pa_StopStream(handle()), "stop"); }
    void abort() override { check(Pa_AbortStream(handle()), "abort"); }
    void close() override {
        PaStream* s = handle();
        stream_ = nullptr;  // closed or not, the handle is spent
        check(Pa_CloseStream(s), "close");
    }

private:
    PaStream* handle() const {
        if (stream_ == nullptr) throw AudioError("stream already closed");
        return stream_;
    }
    PaStream* stream_;
};

}  // namespace

PortAudioOutput::PortAudioOutput() {
    quiet_audio_backends();
    check(Pa_Initialize(), "PortAudio initialisation");
}

PortAudioOutput::~PortAudioOutput() { Pa_Terminate(); }

std::vector<OutputDevice> PortAudioOutput::devices() const {
    const PaDeviceIndex count = Pa_GetDeviceCount();
    check(count, "device list");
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

std::unique_ptr<OutputStream> PortAudioOutput::open(std::optional<int> device, BlockSource& source) {
    PaDeviceIndex idx = paNoDevice;
    if (device) {
        const PaDeviceIndex count = Pa_GetDeviceCount();
        check(count, "device list");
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

    PaStream* stream = nullptr;
    check(Pa_OpenStream(&stream, nullptr, &params, SAMPLE_RATE, BLOCK_SIZE, paNoFlag, &pa_callback, &source), "open");
    return std::make_unique<PortAudioStream>(stream);
}

}  // namespace tovra
