#pragma once
// TextField — a one-line text entry of the sign-in sheet: a click gives it the
// keyboard, typed text is added (control characters are not), Backspace takes
// the last character away, Tab moves to the next field of the same popup,
// Enter submits. A password field shows one dot per character. The label
// shows the placeholder (dimmed) while the field is empty and not focused.

#include <cstddef>
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"

namespace engine {
class Text;
}

class TextField : public engine::Component {
public:
    engine::Ref<engine::Text> label;
    std::string placeholder;
    bool password = false;
    // Longer input is cut here (bytes, at a character boundary).
    std::size_t maxBytes = 128;
    std::function<void()> onSubmit;

    const std::string& Value() const { return _value; }
    void SetValue(std::string value);
    void Focus();
    bool Focused() const { return _focused.get() == this; }
    // The field that has the keyboard, or nullptr.
    static TextField* FocusedField() { return _focused.get(); }

    // What typing does (also from tests): add text, or press a key.
    void Type(std::string_view utf8);

    const char* typeName() const override { return "TextField"; }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void Backspace();
    void FocusNext();
    void Refresh();

    std::string _value;
    std::string _shown;
    ButtonBinding _click;
    int _textId = -1, _keyId = -1;
    static inline engine::Ref<TextField> _focused;
};
