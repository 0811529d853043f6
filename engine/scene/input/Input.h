#pragma once
// Input as the frame sees it. Window events (mouse, touch, keys, text) and
// the test driver's synthetic input both go into one queue; the engine's
// input step hands the queue to the EventSystem, which dispatches it and
// updates the state read here. One pointer: the mouse, or the first finger on
// a touch screen (further fingers are ignored).

#include "engine/scene/Math.h"
#include "engine/scene/Signal.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Key { Back, Enter, Backspace, Left, Right, Up, Down, Space, Tab };

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, Scroll, KeyDown, Text };
    Type type = Type::PointerMove;
    Vec2 position;     // window pixels (pointer events)
    Vec2 scroll;       // wheel steps (scroll)
    bool touch = false;
    Key key = Key::Back;
    std::string text;  // UTF-8 (text)
};

class Input {
public:
    void push(InputEvent e) { _queue.push_back(std::move(e)); }
    void pointerDown(Vec2 p, bool touch = false) { push({InputEvent::Type::PointerDown, p, {}, touch, Key::Back, {}}); }
    void pointerMove(Vec2 p, bool touch = false) { push({InputEvent::Type::PointerMove, p, {}, touch, Key::Back, {}}); }
    void pointerUp(Vec2 p, bool touch = false) { push({InputEvent::Type::PointerUp, p, {}, touch, Key::Back, {}}); }
    void scroll(Vec2 p, Vec2 steps) { push({InputEvent::Type::Scroll, p, steps, false, Key::Back, {}}); }
    void keyDown(Key k) { push({InputEvent::Type::KeyDown, {}, {}, false, k, {}}); }
    void text(std::string_view utf8) { push({InputEvent::Type::Text, {}, {}, false, Key::Back, std::string(utf8)}); }

    // --- state, after the frame's input step ---
    Vec2 pointerPosition() const { return _pointer; }
    bool pointerHeld() const { return _held; }
    bool pointerWentDown() const { return _wentDown; }  // this frame
    bool pointerWentUp() const { return _wentUp; }      // this frame
    bool backPressed() const { return _back; }          // this frame

    // Keys and typed text, delivered during the input step. The game
    // registers its handlers here (letters typed spell words on the wheel).
    Signal<Key> onKey;
    Signal<std::string_view> onText;

    bool hasPending() const { return !_queue.empty(); }

private:
    friend class EventSystem;
    std::vector<InputEvent> _queue, _work;
    Vec2 _pointer;
    bool _held = false, _wentDown = false, _wentUp = false, _back = false;
    bool _touchActive = false;
};

} // namespace engine
