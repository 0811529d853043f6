/*
 * Keeps the text of a one-line field as UTF-8 bytes and draws it into a label. Each field listens
 * to the engine's text and key input, but acts only while the shared _focused reference points to
 * it. Typed and set text both go through Type, which filters and limits them. Refresh then builds
 * the shown string, and update repeats that each frame to catch outside changes, such as the focus
 * moving to another field.
 */
#include "platform/TextField.h"

#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "ui/PopupWindow.h"

namespace {

// UTF-8 bytes after a character's first have the form 10xxxxxx: in é (C3 A9) that holds for A9 and
// not for C3.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The popup (or the root) the field belongs to: Tab stays inside it.
engine::GameObject& scopeOf(engine::GameObject& o) {
    engine::GameObject* p = &o;
    while (p->parent() && !p->getComponent<PopupWindow>()) p = p->parent();
    return *p;
}

// Depth first, parent before children, so Tab follows the order of the object tree.
void collectFields(engine::GameObject& o, std::vector<TextField*>& out) {
    if (auto* f = o.getComponent<TextField>(); f && o.activeInHierarchy()) out.push_back(f);
    for (auto& c : o.children()) collectFields(*c, out);
}

} // namespace

void TextField::awake() {
    _click.bind(gameObject().getComponent<engine::Button>(), [this] { Focus(); });
    if (engine::Engine* eng = world().engine()) {
        // The handlers hold a Ref, not this, and test it before use, in case the field is gone
        // when input arrives.
        engine::Ref<TextField> self(this);
        _textId = eng->input().onText.add([self](std::string_view t) {
            if (TextField* f = self.get(); f && f->Focused()) f->Type(t);
        });
        _keyId = eng->input().onKey.add([self](engine::Key k) {
            TextField* f = self.get();
            if (!f || !f->Focused()) return;
            if (k == engine::Key::Backspace) f->Backspace();
            else if (k == engine::Key::Tab) f->FocusNext();
            else if (k == engine::Key::Enter && f->onSubmit) f->onSubmit();
        });
    }
    Refresh();
}

void TextField::onDestroy() {
    if (Focused()) _focused.reset();
    if (engine::Engine* eng = world().engine()) {
        if (_textId >= 0) eng->input().onText.remove(_textId);
        if (_keyId >= 0) eng->input().onKey.remove(_keyId);
    }
}

void TextField::SetValue(std::string value) {
    _value.clear();
    Type(value);
}

void TextField::Focus() {
    _focused = engine::Ref<TextField>(this);
    Refresh();
}

void TextField::Type(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        // n becomes the character's whole length, so one that would pass maxBytes is left out
        // entirely. With 127 bytes kept and a limit of 128, é would make 129 and is dropped.
        std::size_t n = 1;
        while (i + n < utf8.size() && isContinuation(utf8[i + n])) ++n;
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool control = c < 0x20 || c == 0x7f;
        if (!control && _value.size() + n <= maxBytes) _value.append(utf8.substr(i, n));
        i += n;
    }
    Refresh();
}

void TextField::Backspace() {
    while (!_value.empty() && isContinuation(_value.back())) _value.pop_back();
    if (!_value.empty()) _value.pop_back();
    Refresh();
}

void TextField::FocusNext() {
    std::vector<TextField*> fields;
    collectFields(scopeOf(gameObject()), fields);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == this) {
            // Wraps round: with two fields, index 1 leads to (1 + 1) % 2 = 0.
            fields[(i + 1) % fields.size()]->Focus();
            return;
        }
}

void TextField::update() { Refresh(); }

void TextField::Refresh() {
    engine::Text* t = label.get();
    if (!t) return;
    std::string shown;
    if (_value.empty() && !Focused()) {
        shown = placeholder;
    } else if (password) {
        for (char c : _value)
            if (!isContinuation(c)) shown += "\xE2\x80\xA2";  // •
    } else {
        shown = _value;
    }
    if (Focused()) shown += "|";
    // This runs every frame, so the label is touched only when its string changes. Gaining or
    // losing the focus changes it too, through the caret.
    if (shown == _shown) return;
    _shown = shown;
    t->setText(shown);
    engine::Color c = t->color();
    c.a = _value.empty() && !Focused() ? 0.45f : 1.0f;
    t->setColor(c);
}
