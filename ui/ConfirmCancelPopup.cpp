/*
 * Shows a question from the Config given to Initialize and runs the matching callback before
 * closing. Initialize has to come before start, which copies the texts once, whereas the callbacks
 * are looked up at the moment of the press.
 */
#include "ui/ConfirmCancelPopup.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"

void ConfirmCancelPopup::Initialize(engine::Canvas* parentCanvas, Config config) {
    PopupWindow::Initialize(parentCanvas);
    cfg = std::move(config);
}

// Called from both awake and start, so buttons assigned between the two are still bound. Binding
// the same button again changes nothing.
void ConfirmCancelPopup::bindButtons() {
    _confirmBinding.bind(buttonConfirm.get(), [this] { OnConfirm(); });
    _cancelBinding.bind(buttonCancel.get(), [this] { OnCancel(); });
}

void ConfirmCancelPopup::awake() {
    PopupWindow::awake();
    bindButtons();
}

void ConfirmCancelPopup::start() {
    PopupWindow::start();
    bindButtons();
    if (auto* t = textTitle.get()) t->setText(cfg.title);
    if (auto* t = textBody.get()) t->setText(cfg.body);
    // Without a text of its own, the button keeps the wording of its template.
    if (cfg.confirm)
        if (auto* t = textConfirmButton.get()) t->setText(*cfg.confirm);
    if (cfg.cancel)
        if (auto* t = textCancelButton.get()) t->setText(*cfg.cancel);
    if (cfg.hideCancel)
        if (auto* b = buttonCancel.get()) b->gameObject().setActive(false);
}

void ConfirmCancelPopup::OnConfirm() {
    // A second press while the popup leaves must not confirm twice.
    if (IsClosing()) return;
    if (cfg.onConfirm) cfg.onConfirm();
    closePopup();
}

void ConfirmCancelPopup::OnCancel() {
    if (IsClosing()) return;
    if (cfg.onCancel) cfg.onCancel();
    closePopup();
}
