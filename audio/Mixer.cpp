/*
 * Loads a mixer description, finds its buses and serves the volume controls. Linear reads and
 * writes go through the decibel ones, which alone reach the engine mixer. Until Initialize has
 * loaded a mixer, reads start from 0 dB and writes are dropped.
 */
#include "audio/Mixer.h"

#include "audio/Util.h"
#include "core/Log.h"
#include "engine/storage/Storage.h"

#include <stdexcept>

namespace Pellix::Audio {

void Mixer::Initialize(const std::string& mixer, const std::string& sfxBus, const std::string& musicBus) {
    try {
        _masterMixer = engine::AudioMixer::load(engine::Storage::assetsDir() / "sounds" / (mixer + ".json"));
    } catch (const std::runtime_error& e) {
        // A load that throws warns twice: the cause here, then the mixer's name below.
        Pellix::Log::Warning(e.what());
        _masterMixer.reset();
    }
    if (!_masterMixer) {
        Pellix::Log::Warning("Could not find audio mixer (" + mixer + ")");
        return;
    }
    auto sfx = _masterMixer->findMatchingGroups(sfxBus);
    // Exactly one match is needed; several are ambiguous and get the same warning as none.
    if (sfx.size() == 1)
        SfxGroup = sfx[0];
    else
        Pellix::Log::Warning("Could not find sfx bus (" + sfxBus + ")");
    auto music = _masterMixer->findMatchingGroups(musicBus);
    if (music.size() == 1)
        MusicGroup = music[0];
    else
        Pellix::Log::Warning("Could not find music bus (" + musicBus + ")");
}

float Mixer::db(const char* param) const {
    // The fallback of 0 dB is unity gain, not silence.
    float v = 0;
    if (_masterMixer) _masterMixer->getFloat(param, v);
    return v;
}

void Mixer::setDb(const char* param, float v) {
    if (_masterMixer) _masterMixer->setFloat(param, v);
}

float Mixer::linear(const char* param) const {
    return Util::DecibelsToPercentage(db(param));
}

void Mixer::setLinear(const char* param, float v) {
    setDb(param, Util::PercentageToDecibels(v));
}

} // namespace Pellix::Audio
