#pragma once
// The advertisements' screens and buttons: the house ads' full-screen ad
// (interstitial or rewarded video) and bottom banner strip, made from the
// game's own art and promoting its own features; the puzzle screen's
// rewarded-video button; the rewarded-video popup.
//
// A full-screen house ad shows a countdown and a close button. An
// interstitial can be closed once its countdown has run out; a rewarded
// video can be closed at any time, and pays only when its countdown ran out
// first (it was "watched to the end").

#include <string>

#include "account/AccountWatcher.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "platform/sdk/HouseAds.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

namespace engine {
class GameObject;
class Text;
class World;
} // namespace engine

class HouseAdScreen : public engine::Component {
public:
    static constexpr const char* TEMPLATE = "HouseAdScreen";
    static constexpr const char* CANVAS = "AdsCanvas";
    static constexpr const char* CLOSE_BUTTON = "CloseButton";

    float interstitialSeconds = 5;
    float rewardedSeconds = 15;

    // Shows the ad above the game and its popups; `done` hears how it ended,
    // once, when the player closes it.
    static HouseAdScreen* Open(engine::World& world, const Tesra::Sdk::HouseAds::Show& show,
                               Tesra::Sdk::HouseAds::Finished done);
    // The close button.
    void Close();
    // What the screen says about a creative: its headline, tagline and art.
    struct Copy {
        const char* headline;
        const char* tagline;
        const char* icon;
    };
    static Copy CopyFor(Tesra::Sdk::HouseAds::Creative c);

    double Remaining() const { return _remaining; }
    bool Rewarded() const { return _show.unit == Tesra::Sdk::AdUnit::RewardedVideo; }
    const char* typeName() const override { return "HouseAdScreen"; }

protected:
    void start() override;
    void update() override;

private:
    void refresh();
    Tesra::Sdk::HouseAds::Show _show{Tesra::Sdk::AdUnit::Interstitial, "", Tesra::Sdk::HouseAds::Creative::DailyPuzzle};
    Tesra::Sdk::HouseAds::Finished _done;
    double _remaining = 0;
    ButtonBinding _close;
};

// The bottom strip: shown while the house ads have a banner to be seen.
// While it shows (or is hidden only for a moment, under a popup), the
// screens keep above it (World::reserveBottom), so it never covers a button.
class HouseAdBanner : public engine::Component {
public:
    const char* typeName() const override { return "HouseAdBanner"; }

protected:
    void update() override;
    void onDestroy() override;

private:
    int _creative = -1;
};

// The puzzle screen's video button: 40 gold times the multiplier.
class RewardedVideoButton : public engine::Component {
public:
    static constexpr const char* UNABLE_BODY = "Unable to show video at this time.  Please try again later.";
    static constexpr const char* UNABLE_TITLE = "Unable to show video";

    engine::Ref<engine::GameObject> multiplierParent;
    engine::Ref<engine::Text> multiplierText;
    int updateCount = 0;

    void Refresh();
    void onClicked();
    // Tints the multiplier badge (the theme colour of the puzzle).
    void updateColor(const engine::Color& color);
    bool Shown() const { return _shown; }
    const char* typeName() const override { return "RewardedVideoButton"; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void onAvailability(const bool&);
    void show(bool on);
    Pellix::AccountWatcher _watcher;
    bool _watching = false;
    bool _listening = false;
    bool _shown = false;
    ButtonBinding _click;
};

// The rewarded-video popup: watch a video for gold, or the free offers.
class RewardedVideoPopupWindow : public PopupWindow {
public:
    static constexpr const char* UNABLE_OFFERS_BODY = "Unable to show free offers at this time.  Please try again later.";
    static constexpr const char* UNABLE_OFFERS_TITLE = "Unable to show free offers";

    engine::Ref<engine::GameObject> offerwallButton;
    engine::Ref<engine::Button> videoButton;

    void OnVideoClicked();
    void OnOfferwallClicked();
    const char* typeName() const override { return "RewardedVideoPopupWindow"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    void refresh(const bool& = false);
    bool _listening = false;
    ButtonBinding _video, _offers;
};

// Opens the rewarded-video popup from a button.
void ShowRewardedVideoPopup(engine::World& world);
