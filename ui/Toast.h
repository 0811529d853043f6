#pragma once
// Toast — the toast view: a panel with a title and a body text, faded as a
// whole. ToastMgr drives it; a tap on the panel is reported through
// `tapped` (the manager dismisses the toast).

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"

#include <functional>
#include <string>

namespace engine {
class Canvas;
class CanvasGroup;
class Text;
} // namespace engine

class Toast : public engine::Component {
public:
    engine::Ref<engine::Text> _title;
    engine::Ref<engine::Text> _body;
    engine::Ref<engine::CanvasGroup> _canvasGroup;
    // The part that takes the tap (the panel).
    engine::Ref<engine::Button> tapButton;
    // Set by whoever shows the toast: called on a tap on the panel.
    std::function<void()> tapped;

    // Last among the canvas's children, under it, keeping its local layout.
    void Initialize(engine::Canvas* parentCanvas);
    void SetText(const std::string& body, const std::string& title);
    // The view's alpha; it takes touches only while fully shown.
    void Transition(float alpha);
    // Draws the view above everything else on its canvas.
    void PopToTop();
    // Empty texts, alpha 0.
    void Reset();
    void OnClicked();

    float Alpha() const;

    const char* typeName() const override { return "Toast"; }

protected:
    void awake() override;
    void start() override;

private:
    void bind();
    ButtonBinding _tap;
    float _restY = 0;
    bool _restKnown = false;
};
