#pragma once
// ShopButton — the gold counter of the headers: a press opens the store.
// Its number (the GoldCounter on "GoldText") counts up when gold arrives;
// while it counts and a popup is open, the button is raised above the popups
// so the player sees the gold land (and cannot press it there), and it goes
// back under them 2 seconds after the count, or as soon as no popup is open. While a sale runs in the store,
// every SALE_TEXT_ANIMATION_PERIOD frames the number gives way to the sale
// label ("SaleText") for a moment: over 1 second the number fades out and
// the label in, the label pulses three times in 4 seconds, and over 1 second
// the number comes back. A count cuts the label short.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"

namespace engine {
class Canvas;
class CanvasGroup;
class Text;
} // namespace engine
class GoldCounter;

class ShopButton : public engine::Component {
public:
    static constexpr int SALE_TEXT_ANIMATION_PERIOD = 1800;  // frames
    static constexpr float SALE_FADE_SECONDS = 1, SALE_PULSE_SECONDS = 4, SALE_PULSE_SCALE = 1.12f;
    static constexpr int SALE_PULSES = 3;
    static constexpr double LOWER_AFTER_SECONDS = 2;
    // Where the raised button draws: above the popup layer, under the ads.
    static constexpr int RAISED_SORTING_ORDER = 105;

    engine::Ref<engine::Text> goldText;  // "GoldText" unless set
    engine::Ref<engine::Text> saleText;  // "SaleText" unless set
    int updateCount = 0;

    void onClicked();
    bool Raised() const { return _raised; }
    // Seconds into the sale label's show; -1 while none runs.
    double SaleAnimationTime() const { return _saleTime; }
    const char* typeName() const override { return "ShopButton"; }

protected:
    void awake() override;
    void update() override;

private:
    void findTexts();
    GoldCounter* counter();
    void raise(bool on);
    void startSaleLabel();
    void stepSaleLabel(double dt);
    // The number shown, the label gone, its scale back to 1.
    void resetSaleLabel();

    ButtonBinding _click;
    engine::Ref<GoldCounter> _counter;
    engine::Ref<engine::Canvas> _canvas;
    engine::Ref<engine::CanvasGroup> _group;
    bool _counting = false;
    bool _raised = false;
    double _lowerIn = -1;  // seconds until the raised button goes back; -1: no pending hide
    double _saleTime = -1;
};
