/*
 * Turns notifications from the level manager and the ad SDK into plays on the event table that
 * Initialize stores; before that the handlers do nothing, so an early notification is dropped, not
 * queued.
 */
#include "audio/content/GameEvents.h"

#include "audio/content/Events.h"

namespace Audio {

void GameEvents::Initialize(Events& events) {
    _events = &events;
    _events->PlayEvent(Event::MAIN_MUSIC, nullptr);
}

void GameEvents::OnPuzzleLoaded() {
    if (_events) _events->PlayEvent(Event::LEVEL_INTRO, Params{}.Set("wait", 0.25f));
}

void GameEvents::OnBannerScreenPresented() {
    // The three kinds of ad share ENTER_AD, and each has a closing handler that plays LEAVE_AD.
    if (_events) _events->PlayEvent(Event::ENTER_AD, nullptr);
}
void GameEvents::OnRewardedVideoOpened() {
    if (_events) _events->PlayEvent(Event::ENTER_AD, nullptr);
}
void GameEvents::OnInterstitialOpened() {
    if (_events) _events->PlayEvent(Event::ENTER_AD, nullptr);
}
void GameEvents::OnBannerScreenDismissed() {
    if (_events) _events->PlayEvent(Event::LEAVE_AD, nullptr);
}
void GameEvents::OnRewardedVideoClosed() {
    if (_events) _events->PlayEvent(Event::LEAVE_AD, nullptr);
}
void GameEvents::OnInterstitialClosed() {
    if (_events) _events->PlayEvent(Event::LEAVE_AD, nullptr);
}

} // namespace Audio
