#pragma once
// One subscription to a button's onClick, removed again when the owner goes
// away (or binds another button). Binding the same button twice keeps the
// first subscription.

#include "engine/scene/Ref.h"
#include "engine/scene/ui/Button.h"

#include <functional>
#include <utility>

class ButtonBinding {
public:
    ButtonBinding() = default;
    ButtonBinding(const ButtonBinding&) = delete;
    ButtonBinding& operator=(const ButtonBinding&) = delete;
    ~ButtonBinding() { unbind(); }

    void bind(engine::Button* button, std::function<void()> onClick) {
        if (button && _button.get() == button) return;
        unbind();
        if (!button) return;
        _button = button;
        _id = button->onClick.add(std::move(onClick));
    }
    void unbind() {
        if (auto* b = _button.get()) b->onClick.remove(_id);
        _button.reset();
        _id = 0;
    }
    engine::Button* button() const { return _button.get(); }

private:
    engine::Ref<engine::Button> _button;
    int _id = 0;
};
