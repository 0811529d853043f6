#pragma once
// The game's mixer: its sound-effect and music buses, and three volume
// controls ("MasterVolume", "SfxVolume", "MusicVolume", in decibels), read and
// written either in decibels or as linear gains.

#include "engine/audio/AudioMixer.h"

#include <memory>
#include <string>

namespace Pellix::Audio {

class Mixer {
public:
    // Loads the mixer description named `mixer` from the packaged sounds
    // ("sounds/<mixer>.json") and finds its two buses. Warns and leaves things
    // unset when the mixer or a bus is missing.
    void Initialize(const std::string& mixer, const std::string& sfxBus, const std::string& musicBus);

    engine::AudioMixerGroup* SfxGroup = nullptr;
    engine::AudioMixerGroup* MusicGroup = nullptr;

    float MasterVolume() const { return linear("MasterVolume"); }
    void SetMasterVolume(float v) { setLinear("MasterVolume", v); }
    float SfxVolume() const { return linear("SfxVolume"); }
    void SetSfxVolume(float v) { setLinear("SfxVolume", v); }
    float MusicVolume() const { return linear("MusicVolume"); }
    void SetMusicVolume(float v) { setLinear("MusicVolume", v); }

    float MasterVolumeDb() const { return db("MasterVolume"); }
    void SetMasterVolumeDb(float v) { setDb("MasterVolume", v); }
    float SfxVolumeDb() const { return db("SfxVolume"); }
    void SetSfxVolumeDb(float v) { setDb("SfxVolume", v); }
    float MusicVolumeDb() const { return db("MusicVolume"); }
    void SetMusicVolumeDb(float v) { setDb("MusicVolume", v); }

    engine::AudioMixer* Engine() const { return _masterMixer.get(); }

private:
    float linear(const char* param) const;
    void setLinear(const char* param, float v);
    float db(const char* param) const;
    void setDb(const char* param, float v);

    std::unique_ptr<engine::AudioMixer> _masterMixer;
};

} // namespace Pellix::Audio
