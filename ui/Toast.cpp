/*
 * Presents one toast panel whose text, fade and touch handling are set from outside. Transition
 * turns a single alpha into the group's opacity, its readiness for touches and the panel's slide,
 * so the caller animates a toast just by calling it with changing values. A tap goes to the tapped
 * callback, if one is set.
 */
#include "ui/Toast.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Text.h"

#include <cmath>

namespace {
// How far the panel slides down while it fades in (canvas units).
constexpr float kSlideDistance = 40;
} // namespace

void Toast::awake() {
    if (!_canvasGroup) _canvasGroup = getComponent<engine::CanvasGroup>();
    bind();
}

void Toast::start() { bind(); }

void Toast::bind() {
    _tap.bind(tapButton.get(), [this] { OnClicked(); });
}

void Toast::Initialize(engine::Canvas* parentCanvas) {
    if (parentCanvas) gameObject().setParent(&parentCanvas->gameObject(), false);
    gameObject().setAsLastSibling();
}

void Toast::PopToTop() { gameObject().setAsLastSibling(); }

void Toast::SetText(const std::string& body, const std::string& title) {
    using engine::Alignment;
    using engine::HAlign;
    using engine::VAlign;
    if (auto* b = _body.get()) b->setText(body);
    engine::Text* t = _title.get();
    if (!title.empty()) {
        if (t) {
            t->setText(title);
            t->setAlignment({HAlign::Center, VAlign::Bottom});
            t->gameObject().setActive(true);
        }
        if (auto* b = _body.get()) b->setAlignment({HAlign::Center, VAlign::Top});
    } else {
        // The title object is switched off, not just emptied, and the body moves to the middle;
        // the branch above undoes both, so one view can show toasts with and without a title in
        // turn.
        if (t) t->gameObject().setActive(false);
        if (auto* b = _body.get()) b->setAlignment({HAlign::Center, VAlign::Middle});
    }
}

void Toast::Transition(float alpha) {
    if (auto* g = _canvasGroup.get()) {
        g->setAlpha(alpha);
        // The tolerance lets a fade that ends at 0.9995 count as fully shown, while at 0.99 the
        // toast still takes no touches.
        bool shown = std::fabs(alpha - 1.0f) < 1e-3f;
        g->setBlocksRaycasts(shown);
        g->setInteractable(shown);
    }
    // The panel drops into place as it appears.
    if (auto* b = tapButton.get()) {
        auto& rt = b->gameObject().rect();
        // The rest height is read once, before the first shift. Reading it again later would take
        // a shifted position for the resting one, and the panel would drift with every call.
        if (!_restKnown) {
            _restY = rt.anchoredPosition.y;
            _restKnown = true;
        }
        float a = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
        // Eases out, fast at first and slow near the end: alpha 0.5 gives 1 - 0.25 = 0.75, leaving
        // the panel 40 * 0.25 = 10 units from rest. Alpha 0 gives the full 40 and alpha 1 exactly
        // the rest height; clamping keeps values outside that range from overshooting.
        float eased = 1 - (1 - a) * (1 - a);
        rt.anchoredPosition.y = _restY - kSlideDistance * (1 - eased);
    }
}

float Toast::Alpha() const { return _canvasGroup ? _canvasGroup->alpha() : 1.0f; }

void Toast::Reset() {
    if (auto* t = _title.get()) t->setText("");
    if (auto* b = _body.get()) b->setText("");
    Transition(0);
}

void Toast::OnClicked() {
    if (tapped) tapped();
}
