#pragma once
// Sound through OpenAL Soft on the default output device. A fixed set of
// OpenAL sources is made when the device opens and reused as voices; each
// clip becomes one OpenAL buffer the first time it plays, kept until the
// device closes. Sounds are not positioned: every voice plays head-relative
// at the listener, mono clips in the centre. One per process: it makes its
// context the current one.
//
// OpenAL Soft reads its configuration from $ALSOFT_CONF when set: with
// "drivers = wave" and "[wave] file = out.wav" it writes the mix to a file
// instead of a sound card.

#include "engine/audio/AudioDevice.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class OpenAlAudioDevice final : public AudioDevice {
public:
    static constexpr int kVoices = 64;

    // nullptr, with the reason in *error, when no device or context can be made.
    static std::unique_ptr<OpenAlAudioDevice> open(std::string* error = nullptr);
    ~OpenAlAudioDevice() override;
    const char* backendName() const override { return "openal"; }

protected:
    int backendOpen(const std::shared_ptr<const AudioClip>& clip) override;
    void backendSet(int voice, float gain, float pitch, bool loop) override;
    void backendPlay(int voice) override;
    void backendClose(int voice) override;
    bool backendPlaying(int voice) const override;
    double backendTime(int voice) const override;

private:
    OpenAlAudioDevice() = default;
    unsigned bufferFor(const std::shared_ptr<const AudioClip>& clip);

    void* _device = nullptr;   // ALCdevice*
    void* _context = nullptr;  // ALCcontext*
    std::vector<unsigned> _sources;
    std::vector<bool> _inUse;
    struct Buffer {
        std::shared_ptr<const AudioClip> clip;
        unsigned id;
    };
    std::unordered_map<const AudioClip*, Buffer> _buffers;
};

} // namespace engine
