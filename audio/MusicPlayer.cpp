/*
 * Runs two music decks from a single pending request. Play only stores the request; Update
 * advances the tracks, retires finished ones, promotes next to current and then tries to place the
 * request on a free deck. A request that cannot start yet stays pending for a later Update.
 */
#include "audio/MusicPlayer.h"

#include "audio/SourcePool.h"

namespace Pellix::Audio {

void MusicPlayer::Initialize(SourcePool& pool) {
    _tracks.clear();
    _tracks[0] = std::make_unique<Track>(pool.Music0());
    _tracks[1] = std::make_unique<Track>(pool.Music1());
    // Both pointed into the tracks just destroyed.
    _current = _next = nullptr;
    _playReq.reset();
}

void MusicPlayer::Stop(std::optional<float> time) {
    const float t = time.value_or(1.0f);
    for (Track* tr : {_current, _next})
        if (tr && !tr->IsFadingOut()) tr->StartFadeOut(t);
}

Track* MusicPlayer::freeTrack() const {
    // A deck still held as current or next is never free, even when its clip
    // ran out before its fade-out window ended.
    for (const auto& [key, tr] : _tracks)
        if (!tr->source->isPlaying() && tr.get() != _current && tr.get() != _next) return tr.get();
    return nullptr;
}

void MusicPlayer::Update(float dt) {
    for (auto& [key, tr] : _tracks) tr->Update(dt);

    // Done before the promotion below, so a finished next never becomes current.
    if (_next && _next->HasFinished()) _next = nullptr;

    if (_current) {
        if (_current->IsFadingOut() && !_current->fadeOutNotified) {
            _current->fadeOutNotified = true;
            onCurrentFadeOut.Fire();
        }
        if (_current->HasFinished()) {
            _current = _next;
            _next = nullptr;
            onCurrentFinished.Fire();
        }
    }

    // Checked after the notifications, so a request made by a handler is considered in this same
    // Update.
    if (!_playReq) return;
    if (!_current) {
        Track* tr = freeTrack();
        if (!tr) return;
        _current = tr;
        tr->Reset(*_playReq);
        tr->Play();
        _playReq.reset();
        return;
    }
    // Without playNow, a request waits until the current track begins fading out.
    if (!_playReq->playNow && !_current->IsFadingOut()) return;
    // Both decks are taken: next is faded out over half a second, and the request waits for a free
    // one.
    if (_next) {
        if (!_next->IsFadingOut()) _next->StartFadeOut(0.5f);
        return;
    }
    Track* tr = freeTrack();
    if (!tr) return;
    // Keeps the track's own fade length: a window from 10 to 12 gives a fade of 2.
    if (!_current->IsFadingOut()) _current->StartFadeOut(_current->fadeOut.End - _current->fadeOut.Start);
    _next = tr;
    tr->Reset(*_playReq);
    tr->Play();
    _playReq.reset();
}

} // namespace Pellix::Audio
