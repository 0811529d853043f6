/*
 * Keeps a settings toggle in step with the notification manager: start shows the current state and
 * then listens, OnToggled passes a flip on and takes it back when the system forbids
 * notifications, and onDestroy stops listening.
 */
#include "platform/NotificationsToggle.h"

#include "audio/content/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Toggle.h"
#include "platform/NotificationMgr.h"
#include "ui/PopupManager.h"

void NotificationsToggle::start() {
    if (!toggle) toggle = getComponent<engine::Toggle>();
    engine::Toggle* t = toggle.get();
    if (!t) return;
    NotificationMgr* mgr = NotificationMgr::Instance();
    t->setIsOn(mgr && mgr->NotificationsEnabled(), false);
    // Added after the initial setIsOn, so showing the state does not count as a flip.
    _listener = t->onValueChanged.add([this](bool on) { OnToggled(on); });
}

void NotificationsToggle::OnToggled(bool on) {
    NotificationMgr* mgr = NotificationMgr::Instance();
    if (!mgr) return;
    mgr->ToggleNotifications(on);
    if (on && !mgr->AllowedInSystemSettings()) {
        if (PopupManager* popups = PopupManager::Find(world())) {
            ConfirmCancelPopup::Config cfg;
            cfg.title = "Notifications Disabled";
            cfg.body = std::string("Notifications have been disallowed for this application in your system settings.") +
                       "\n\nYou must go to the system settings on your device to turn them back on.";
            cfg.confirm = "OK";
            cfg.hideCancel = true;
            popups->ShowConfirmCancelPopup(std::move(cfg));
        }
        // Outside the popup check, so the switch goes back even without a PopupManager; the return
        // skips the click sound.
        if (engine::Toggle* t = toggle.get()) t->setIsOn(false, false);
        return;
    }
    Audio::Events::Play(Audio::Event::BUTTON_DOWN);
}

void NotificationsToggle::onDestroy() {
    // The listener captures `this`, so it must not stay on a toggle that outlives this component.
    if (engine::Toggle* t = toggle.get()) t->onValueChanged.remove(_listener);
}
