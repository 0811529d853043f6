#pragma once
// Letter — one slot of the letter wheel (a child of "Radial"). While the
// wheel is pressed it polls the pointer once per frame against its hit area
// and reports through its signals (set by the wheel, InterfaceMgr) when the
// pointer enters or leaves it, and when the press ends.
//
// Children: "HitBox/Text" (the letter), "Highlight" (the bubble shown while
// selected). Animator triggers: "Wiggle", "Pop", "Shuffle".

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/input/PointerEvents.h"

namespace engine {
class HitArea;
}

class Letter : public engine::Component {
public:
    std::string _type;      // the letter shown (one upper-case letter)
    int _slot = 0;          // the slot it occupies (changes on shuffle)
    bool _wasDown = false;  // input was enabled during the current press
    bool _inside = false;   // the pointer is inside the hit area

    // What the letter reports. Each may be empty.
    struct Signals {
        std::function<void(Letter&)> entered, exited;
        std::function<void()> released;  // the press ended
    };
    void Bind(Signals signals) { _signals = std::move(signals); }

    bool inputEnabled() const { return _inputEnabled; }
    void setInputEnabled(bool on) { _inputEnabled = on; }

    void Initialize(const std::string& type, int slot, bool darkMode);
    const std::string& GetLetterType() const { return _type; }
    int GetLetterSlot() const { return _slot; }
    void UpdateSlot(int slot) { _slot = slot; }

    // The selection look: the highlight and the letter's colour.
    void SetHighlighted(bool on, engine::Color themeColor);
    void SetTrigger(const char* trigger);
    // The letter's centre in window pixels.
    engine::Vec2 WorldCenter() const;
    // Whether a window point lies in the hit area.
    bool Contains(engine::Vec2 windowPoint) const;

    const char* typeName() const override { return "Letter"; }

protected:
    void update() override;

private:
    bool _inputEnabled = false;
    bool _darkMode = false;
    Signals _signals;
};

// Letters — on the wheel: a press anywhere on it enables input on every
// letter; the release disables it.
class Letters : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    void onPointerDown(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override;
    void SetInputEnabled(bool on);
    const char* typeName() const override { return "Letters"; }
};
