#pragma once
// The output side of the engine: an interface for opening one output-only
// stream that pulls blocks from a source, with PortAudio behind it in the
// program and a fake in the tests.
//
// Every stream is SAMPLE_RATE Hz, BLOCK_SIZE frames per block, CHANNELS
// interleaved channels of 32-bit floats, on a chosen device or the default one.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tovra {

// An error of the audio layer; what() is the text the window shows.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One device of the audio layer, as the device menu lists it.
struct OutputDevice {
    int index = 0;                // the layer's device index, handed back to open()
    std::string name;
    int max_output_channels = 0;  // 0 for an input-only device
    bool is_default = false;      // the default output device
};

// What a stream pulls its blocks from. render_block runs on the stream's own
// thread; it must fill all `frames` x 2 values of `out` and must not throw.
class BlockSource {
public:
    virtual void render_block(float* out, std::size_t frames) noexcept = 0;

protected:
    ~BlockSource() = default;
};

// An open stream. Closing (or destroying) a stream that still runs aborts it.
// Once its server or device has gone, stop, abort and close may block for
// good: the engine calls them on its audio worker and gives up waiting.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void start() = 0;  // throws AudioError
    virtual void stop() = 0;   // lets the block in progress finish; throws AudioError
    virtual void abort() = 0;  // stops at once; throws AudioError
    virtual void close() = 0;  // throws AudioError; the stream is unusable afterwards
    // For a started stream: why it no longer runs, when the audio layer says
    // it does not (its server or device gone, a failure of its own thread);
    // nullopt while it runs or when the layer cannot tell. Never blocks.
    virtual std::optional<std::string> lost() noexcept { return std::nullopt; }
    // True when the layer asks for blocks steadily while the stream runs, so
    // that a long pause in its calls means the stream is gone.
    virtual bool paced() const noexcept { return false; }
};

// The audio layer. An output and its streams are called by one thread at a
// time (the engine's audio worker), and destroyed there too.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Every device of the audio layer with its output channel count.
    virtual std::vector<OutputDevice> devices() const = 0;
    // Opens, without starting, an output stream on `device` (nullopt: the
    // default output device) that pulls its blocks from `source`. The stream
    // keeps `source` alive for as long as it may call it: until it is closed,
    // or to the end of the process for a stream that is let go unclosed.
    // Throws AudioError for a device index that names no usable output
    // device and for every failure of the layer.
    virtual std::unique_ptr<OutputStream> open(std::optional<int> device, std::shared_ptr<BlockSource> source) = 0;
};

// Stands in for an output that could not be set up: it lists no device, and
// every open throws the AudioError that setting the output up gave.
class UnavailableOutput final : public AudioOutput {
public:
    explicit UnavailableOutput(std::string reason) : reason_(std::move(reason)) {}
    std::vector<OutputDevice> devices() const override { return {}; }
    std::unique_ptr<OutputStream> open(std::optional<int> /*device*/, std::shared_ptr<BlockSource> /*source*/) override {
        throw AudioError(reason_);
    }

private:
    std::string reason_;
};

// PortAudio. Constructing it initialises the library (throws AudioError on
// failure) and destroying it terminates it; the library counts these, so
// several may live at once. Destroy every stream before its output.
// Once the JACK server that PortAudio found as it started has shut its client
// down (portaudio_jack_client_lost: the server died, stopped or restarted),
// that client is dead for good: a stream on it is let go instead of being
// stopped or closed, a new one is refused with an error that says whether a
// server answers now ("has restarted since Tovra started") or not ("does not
// answer"), and destroying the output leaves the library as it is to the end
// of the process, since shutting it down would go through the dead client.
// An unanticipated host error carries the host's own text (host_error_detail).
class PortAudioOutput final : public AudioOutput {
public:
    PortAudioOutput();
    ~PortAudioOutput() override;
    PortAudioOutput(const PortAudioOutput&) = delete;
    PortAudioOutput& operator=(const PortAudioOutput&) = delete;

    std::vector<OutputDevice> devices() const override;
    std::unique_ptr<OutputStream> open(std::optional<int> device, std::shared_ptr<BlockSource> source) override;
};

// What PortAudio held as its last host error after a call failed with one.
struct HostErrorReport {
    std::string text;
    long code = 0;
    bool fresh = false;  // set by the failing call (not left from an earlier one)
};

// What follows "Unanticipated host error: " in an AudioError: the host's own
// text when the failing call set one, with the messages the audio back-ends
// gave during the call in brackets after it (ALSA's, say, naming the line of
// a configuration it cannot read); those messages alone when the host set no
// text; else a host text left from an earlier failure, else the host's error
// code; empty when there is nothing at all.
std::string host_error_detail(const HostErrorReport& host, const std::string& backend_text);

}  // namespace tovra
