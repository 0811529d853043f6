#pragma once
// ResultsPresenter — the results screen ("PanelResultsArea"): what it shows
// for a first completion (brain power counting up, the region's gift bar,
// the region gift), a replay, or the daily puzzle, driven by the states of
// the main canvas's animation:
//   ResultsFull  → brain power counts up over 0.5 s → "AnimateGiftBar"
//   GiftBar      → the bar fills; at its end "OpenGift" on a region's last
//                  level, else "GiveBonusGold"
//   OpenGift     → the gift opens → "GiveBonusGold"
//   BonusGold    → the bonus-word gold (while the bonus button shows)
//
// Children it fills (below "Body"): "Ribbon/Text", "BrainPower" (its "Count"),
// "GiftBar" ("Title", a Slider "Bar", "Gift", "GiftText"), "DailyInfo"
// (its "Text").

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Animator;
class GameObject;
}

class ResultsPresenter : public engine::Component {
public:
    static constexpr float BRAIN_POWER_SECONDS = 0.5f;

    void OnResultsLoad(const std::string& puzzleType);
    // The gift bar's value t seconds into its state.
    float GiftBarValue(double seconds) const;
    int BrainPowerShown() const { return _brainShown; }
    // A region's gold gift, when the gift presentation ends: coins from the
    // gift picture and the gold, doubled for members.
    void PayGoldGift();

    const char* typeName() const override { return "ResultsPresenter"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void hook();
    void setText(const char* path, const std::string& text);
    void setActive(const char* path, bool on);
    void setBrainPower(int value);
    engine::Animator* canvas() const;
    void trigger(const char* name);

    std::vector<int> _listeners;
    bool _hooked = false, _subscribed = false;
    float _barFrom = 0, _barTo = 0;
    bool _counting = false;  // the brain power is counting up
    int _brainShown = 0;
};
