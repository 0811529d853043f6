/*
 * Starts a line at once when the voice source is idle; otherwise keeps it in _playNext while
 * Update fades the running line, then swaps it in.
 */
#include "audio/VoPlayer.h"

#include "audio/SourcePool.h"
#include "audio/Util.h"

namespace Pellix::Audio {

void VoPlayer::playLine(const Line& line) {
    auto* vo = _pool->Vo();
    vo->setClip(line.res->clip());
    vo->setVolume(Util::DecibelsToPercentage(static_cast<float>(line.volume)));
    vo->setPitch(line.pitch);
    vo->play();
}

void VoPlayer::Play(const Res& res, int volume, float pitch) {
    if (!_pool || !IsLoaded(res)) return;
    Line line{res, volume, pitch};
    if (!_pool->Vo()->isPlaying()) {
        playLine(line);
        return;
    }
    // Overwrites a line still waiting, which is then never heard.
    _playNext = line;
    _fadeOut.SetToFadeOut(1.0f);
    _fadeOut.End = 0.05f;
}

void VoPlayer::Update(float dt) {
    if (!_playNext || !_pool) return;
    _fadeOut.Update(dt);
    _pool->Vo()->setVolume(_fadeOut.Value);
    if (_fadeOut.Done()) {
        // playLine sets the volume anew, undoing the fade.
        playLine(*_playNext);
        _fadeOut.Reset();
        _playNext.reset();
    }
}

} // namespace Pellix::Audio
