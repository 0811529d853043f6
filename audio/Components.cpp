/*
 * Carries out what each component does when its event calls it: the setters change that event's
 * timing, the others pass work to the players in MgrState, to further events or to a stored
 * function. A missing player, list or function makes the call do nothing.
 */
#include "audio/Components.h"

#include "audio/ClockSeed.h"
#include "audio/PlaylistMgr.h"
#include "audio/SfxPlayer.h"

namespace Pellix::Audio {

void SetHold::Call(EventParams&, AudioEvent& ae, MgrState&) {
    // A hold already counting down keeps its remaining time; the new length counts from the next
    // sounding.
    ae.Hold.Time = _val;
}

void SetWait::Call(EventParams&, AudioEvent& ae, MgrState&) {
    ae.Wait.Time = _val;
}

void Play::Call(EventParams&, AudioEvent&, MgrState& ms) {
    if (ms.SfxPlayer) ms.SfxPlayer->Play(res, volume, pitch, playAsMusic);
}

PlayRandom::PlayRandom(std::vector<Res> r, int vol, std::optional<float> p)
    : res(std::move(r)), volume(vol), pitch(p), _rand(ClockSeed()) {}

void PlayRandom::Call(EventParams&, AudioEvent&, MgrState& ms) {
    if (res.empty() || !ms.SfxPlayer) return;
    // Both bounds are inclusive, and size() - 1 would wrap around on an empty list, hence the
    // return above.
    std::uniform_int_distribution<size_t> pick(0, res.size() - 1);
    ms.SfxPlayer->Play(res[pick(_rand)], volume, pitch, false);
}

void Playlist::Call(EventParams&, AudioEvent&, MgrState& ms) {
    if (!ms.PlaylistMgr) return;
    ms.PlaylistMgr->Requests = _requests;
    ms.PlaylistMgr->Reset();
}

void AudioEvents::Call(EventParams& ep, AudioEvent&, MgrState& ms) {
    if (!_list) return;
    for (AudioEvent* e : _list->Get())
        if (e) e->PlayEvent(ep, ms);
}

void Func::Call(EventParams& ep, AudioEvent& ae, MgrState& ms) {
    if (_del) _del(ep, ae, ms);
}

} // namespace Pellix::Audio
