/*
 * Converts the decibel level to a linear gain and picks a source; null or unloaded requests are
 * dropped.
 */
#include "audio/SfxPlayer.h"

#include "audio/SourcePool.h"
#include "audio/Util.h"

namespace Pellix::Audio {

void SfxPlayer::Play(const Res& res, int volume, std::optional<float> pitch, bool playAsMusic) {
    if (!_pool || !IsLoaded(res)) return;
    float gain = Util::DecibelsToPercentage(static_cast<float>(volume));
    // A pitched sound needs a pooled source to set the pitch on; playAsMusic has no effect then.
    if (pitch) {
        _pool->Play(res, gain, *pitch);
        return;
    }
    auto* src = playAsMusic ? _pool->SfxAsMusic() : _pool->Sfx();
    if (src) src->playOneShot(res->clip(), gain);
}

} // namespace Pellix::Audio
