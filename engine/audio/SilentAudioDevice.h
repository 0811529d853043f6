#pragma once
// A device without output: voices keep their position, advanced by the frame
// time × pitch, and end (or wrap, when looped) at the clip's end, so the game
// sees sources play and finish exactly as with sound. Records every start.

#include "engine/audio/AudioDevice.h"

#include <vector>

namespace engine {

class SilentAudioDevice final : public AudioDevice {
public:
    SilentAudioDevice() { setRecording(true); }
    ~SilentAudioDevice() override { closeAllVoices(); }
    const char* backendName() const override { return "silent"; }

protected:
    int backendOpen(const std::shared_ptr<const AudioClip>& clip) override;
    void backendSet(int voice, float gain, float pitch, bool loop) override;
    void backendPlay(int voice) override;
    void backendClose(int voice) override;
    bool backendPlaying(int voice) const override;
    double backendTime(int voice) const override;
    void backendAdvance(double dt) override;

private:
    struct Slot {
        bool used = false;
        bool playing = false;
        double length = 0;
        double pos = 0;
        float gain = 0;
        float pitch = 1;
        bool loop = false;
    };
    std::vector<Slot> _slots;
};

} // namespace engine
