/*
 * Asks ContactSupport to open a support contact on a click and, when that returns false, shows the
 * support address in a toast instead, provided the world has a toast manager to show it.
 */
#include "ui/SupportButton.h"

#include "account/ContactSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Button.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"

void SupportButton::awake() { _binding.bind(gameObject().getComponent<engine::Button>(), [this] { OnClicked(); }); }

void SupportButton::OnClicked() {
    if (ContactSupport::Contact()) return;
    if (PopupManager* popups = PopupManager::Find(world()))
        if (ToastMgr* toasts = popups->GetToastMgr())
            toasts->ShowToast("Write to us at " + ContactSupport::SupportAddress(), "No mail program found");
}
