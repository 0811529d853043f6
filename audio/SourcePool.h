#pragma once
// Every sound source the game uses, made once: two one-shot sources (effects
// bus and music bus), the two music decks, the voice source, and a pool of
// sources for pitched effects.

#include "audio/Res.h"
#include "engine/audio/AudioDevice.h"

#include <memory>
#include <vector>

namespace Pellix::Audio {

class Mixer;

class SourcePool {
public:
    // Makes, in this order: Sfx (sfx bus), SfxAsMusic, Music0, Music1 (music
    // bus), Vo (sfx bus), then numSources pooled sources (sfx bus).
    void Initialize(engine::AudioDevice& device, const Mixer& mixer, int numSources);

    // Plays res on the first pooled source that is free, at a linear volume
    // and pitch. Logs "no sources." and drops the sound when all are busy.
    void Play(const Res& res, float volume, float pitch);

    engine::AudioSource* Sfx() const { return _sfx.get(); }
    engine::AudioSource* SfxAsMusic() const { return _sfxAsMusic.get(); }
    engine::AudioSource* Music0() const { return _music0.get(); }
    engine::AudioSource* Music1() const { return _music1.get(); }
    engine::AudioSource* Vo() const { return _vo.get(); }
    const std::vector<std::unique_ptr<engine::AudioSource>>& Pooled() const { return _sources; }

private:
    std::unique_ptr<engine::AudioSource> _sfx, _sfxAsMusic, _music0, _music1, _vo;
    std::vector<std::unique_ptr<engine::AudioSource>> _sources;
};

} // namespace Pellix::Audio
