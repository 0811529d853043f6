/*
 * Creates the named sources, each routed to its mixer group, and lends the pooled ones to pitched
 * effects in list order. Until Initialize has run, the getters return null.
 */
#include "audio/SourcePool.h"

#include "audio/Mixer.h"
#include "core/Log.h"

#include <string>

namespace Pellix::Audio {

void SourcePool::Initialize(engine::AudioDevice& device, const Mixer& mixer, int numSources) {
    auto make = [&](std::string name, engine::AudioMixerGroup* group) {
        auto s = device.createSource("AudioSourcePool/" + name);
        s->setOutput(group);
        return s;
    };
    _sfx = make("Sfx", mixer.SfxGroup);
    _sfxAsMusic = make("SfxAsMusic", mixer.MusicGroup);
    _music0 = make("Music0", mixer.MusicGroup);
    _music1 = make("Music1", mixer.MusicGroup);
    _vo = make("Vo", mixer.SfxGroup);
    // A second Initialize would otherwise append to the old pool.
    _sources.clear();
    for (int i = 0; i < numSources; ++i) _sources.push_back(make("Pooled" + std::to_string(i), mixer.SfxGroup));
}

void SourcePool::Play(const Res& res, float volume, float pitch) {
    if (!IsLoaded(res)) return;
    for (auto& s : _sources) {
        // A playing source that is virtual also counts as free, so its clip gets replaced.
        if (s->isPlaying() && !s->isVirtual()) continue;
        s->setClip(res->clip());
        s->setVolume(volume);
        s->setPitch(pitch);
        s->play();
        return;
    }
    Pellix::Log::Debug("no sources.");
}

} // namespace Pellix::Audio
