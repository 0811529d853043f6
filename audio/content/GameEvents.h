#pragma once
// The sounds bound to notifications of the rest of the game: music at start,
// the level intro on every puzzle load, and the ad ducking around
// advertisements. The application subscribes the handlers below to the
// level manager's and the ad manager's notifications.

namespace Audio {

class Events;

class GameEvents {
public:
    // Fires MAIN_MUSIC.
    void Initialize(Events& events);
    void Update(float) {}

    // The level manager's puzzle-load notification: LEVEL_INTRO after 0.25 s.
    void OnPuzzleLoaded();
    // The ad SDK's notifications: the game's sound fades out under an ad and back after it.
    void OnBannerScreenPresented();
    void OnRewardedVideoOpened();
    void OnInterstitialOpened();
    void OnBannerScreenDismissed();
    void OnRewardedVideoClosed();
    void OnInterstitialClosed();

private:
    Events* _events = nullptr;
};

} // namespace Audio
