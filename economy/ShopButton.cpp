/*
 * Drives the header's gold button from one per-frame update that compares the counter's shown and
 * target numbers. The start of a count cancels the sale label and may raise the button over an
 * open popup; the end of a count starts the timer that lowers it. The sale label runs on its own
 * clock, _saleTime, and starts only while no count is running. Both timers use -1 for idle.
 */
#include "economy/ShopButton.h"

#include <cmath>
#include <numbers>

#include "audio/content/Events.h"
#include "economy/EconomyServices.h"
#include "economy/StoreItemData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Text.h"
#include "engine/time/Time.h"
#include "ui/GoldCounter.h"
#include "ui/PopupManager.h"

namespace {
engine::Text* childText(engine::GameObject& o, const char* name) {
    engine::GameObject* c = o.find(name);
    return c ? c->getComponent<engine::Text>() : nullptr;
}
} // namespace

void ShopButton::awake() {
    _click.bind(gameObject().getComponent<engine::Button>(), [this] { onClicked(); });
    findTexts();
    // Raising draws the button in a sorting order of its own; off until then.
    engine::Canvas& canvas = gameObject().ensureComponent<engine::Canvas>();
    canvas.setOverrideSorting(false);
    _canvas = &canvas;
    _group = &gameObject().ensureComponent<engine::CanvasGroup>();
    resetSaleLabel();
}

// Runs in awake and again every frame, so texts that are added later are still picked up.
// References already set are kept.
void ShopButton::findTexts() {
    if (!goldText) goldText = childText(gameObject(), "GoldText");
    if (!saleText) {
        saleText = childText(gameObject(), "SaleText");
        // Hidden as soon as it is found, so the label never shows beside the number before its
        // first run.
        if (engine::Text* sale = saleText.get()) sale->setAlpha(0);
    }
}

void ShopButton::onClicked() {
    EconomyServices::Sound(Audio::Event::BUTTON_DOWN);
    if (PopupManager* pm = PopupManager::Find(world())) pm->ShowStorePopup();
}

// Looked up through the gold text and cached; null until both the text and its GoldCounter exist.
GoldCounter* ShopButton::counter() {
    if (!_counter)
        if (engine::Text* t = goldText.get()) _counter = t->gameObject().getComponent<GoldCounter>();
    return _counter.get();
}

void ShopButton::raise(bool on) {
    _raised = on;
    if (engine::Canvas* c = _canvas.get()) {
        c->setOverrideSorting(on);
        c->setSortingOrder(on ? RAISED_SORTING_ORDER : 0);
    }
    // Above the popups the button only shows the gold; the popup keeps the pointer.
    if (engine::CanvasGroup* g = _group.get()) {
        g->setInteractable(!on);
        g->setBlocksRaycasts(!on);
    }
}

void ShopButton::update() {
    findTexts();
    const double dt = engine::Time::deltaTime;
    GoldCounter* gc = counter();
    const bool counting = gc && gc->Shown() != gc->Target();
    PopupManager* pm = PopupManager::Find(world());
    const bool popupOpen = pm && pm->PopupCount > 0;
    // Compares with the previous frame's state, so this runs once per count and not on every frame
    // of it.
    if (counting && !_counting) {
        // A count starts: a pending hide is off, the number shows.
        _lowerIn = -1;
        resetSaleLabel();
        if (!_raised && popupOpen) raise(true);
    }
    // With the popups gone there is nothing to show above: the button takes
    // presses again at once.
    if (_raised && !popupOpen) {
        raise(false);
        _lowerIn = -1;
    }
    // Only the frame in which a count ends sets the timer; a new count within the 2 seconds
    // cancels it above.
    if (!counting && _counting && _raised) _lowerIn = LOWER_AFTER_SECONDS;
    _counting = counting;
    if (_lowerIn >= 0) {
        _lowerIn -= dt;
        if (_lowerIn < 0) raise(false);
    }

    // The first update has updateCount 0 and is therefore already due. After that it is every 1800
    // frames, about 30 seconds at 60 frames per second. A turn missed because of a count waits for
    // the next multiple.
    if (updateCount % SALE_TEXT_ANIMATION_PERIOD == 0 && _saleTime < 0 && !counting && StoreData::SaleExistsInStore())
        startSaleLabel();
    ++updateCount;
    if (_saleTime >= 0) stepSaleLabel(dt);
}

void ShopButton::startSaleLabel() {
    if (!saleText || !goldText) return;
    _saleTime = 0;
    stepSaleLabel(0);
}

// Places the label by elapsed time: fade in from 0 to 1 second, pulses from 1 to 5, fade out from
// 5 to 6, then reset.
void ShopButton::stepSaleLabel(double dt) {
    engine::Text* gold = goldText.get();
    engine::Text* sale = saleText.get();
    if (!gold || !sale) return;
    _saleTime += dt;
    const double t = _saleTime;
    const double pulseEnd = SALE_FADE_SECONDS + SALE_PULSE_SECONDS;
    if (t >= pulseEnd + SALE_FADE_SECONDS) {
        resetSaleLabel();
        return;
    }
    float labelAlpha = 1, scale = 1;
    if (t < SALE_FADE_SECONDS) {
        labelAlpha = static_cast<float>(t / SALE_FADE_SECONDS);
    } else if (t < pulseEnd) {
        const double u = (t - SALE_FADE_SECONDS) / SALE_PULSE_SECONDS;
        // The squared sine gives one bump per half wave, so three pulses, and is 0 at both ends,
        // which lets the scale meet the fades without a jump. At t = 3, u is 0.5, the sine is -1
        // and the scale peaks at 1.12.
        const double s = std::sin(std::numbers::pi * SALE_PULSES * u);
        scale = 1 + (SALE_PULSE_SCALE - 1) * static_cast<float>(s * s);
    } else {
        labelAlpha = 1 - static_cast<float>((t - pulseEnd) / SALE_FADE_SECONDS);
    }
    sale->setAlpha(labelAlpha);
    // The two alphas add up to 1: at t = 0.25 the label has 0.25 and the number 0.75.
    gold->setAlpha(1 - labelAlpha);
    sale->gameObject().rect().scale = {scale, scale};
}

void ShopButton::resetSaleLabel() {
    _saleTime = -1;
    if (engine::Text* gold = goldText.get()) gold->setAlpha(1);
    if (engine::Text* sale = saleText.get()) {
        sale->setAlpha(0);
        sale->gameObject().rect().scale = {1, 1};
    }
}
