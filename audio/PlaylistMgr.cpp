/*
 * Holds at most one waiting request: a fade-out or Reset cues it, and each Update tries again
 * until its clip has loaded.
 */
#include "audio/PlaylistMgr.h"

#include "audio/ClockSeed.h"
#include "audio/MusicPlayer.h"

namespace Pellix::Audio {

PlaylistMgr::PlaylistMgr() : _rand(ClockSeed()) {}

void PlaylistMgr::Initialize(MusicPlayer& player) {
    Player = &player;
    player.onCurrentFadeOut.Add([this] { _CueNext(); });
}

void PlaylistMgr::Reset() {
    if (Player) Player->Stop();
    _CueNext();
}

void PlaylistMgr::Update(float) {
    if (_next) _TryPlayNext();
}

void PlaylistMgr::_CueNext() {
    if (!Requests || Requests->empty()) return;
    std::uniform_int_distribution<size_t> pick(0, Requests->size() - 1);
    // Replaces a request still waiting for its clip; the same track may be drawn twice in a row.
    _next = (*Requests)[pick(_rand)];
    _TryPlayNext();
}

void PlaylistMgr::_TryPlayNext() {
    if (!_next || !IsLoaded(_next->res) || !Player) return;
    Player->Play(*_next);
    _next.reset();
}

} // namespace Pellix::Audio
