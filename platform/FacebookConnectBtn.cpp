/*
 * Drives a button that links the player's account to Facebook or unlinks it, and keeps its label
 * in step with the login state. start() sets the label and subscribes to login changes, and
 * onDestroy() takes the subscription back. OnClick() picks the direction; the login's answer
 * arrives in a callback that may outlive the button.
 */
#include "platform/FacebookConnectBtn.h"

#include "account/TesraAccount.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "platform/PellixFB.h"
#include "platform/SocialServices.h"
#include "ui/PopupWindow.h"

void FacebookConnectBtn::awake() { _binding.bind(gameObject().getComponent<engine::Button>(), [this] { OnClick(); }); }

void FacebookConnectBtn::start() {
    UpdateText(SocialServices::Authenticated());
    if (SocialServices* s = SocialServices::Get(); s && s->fb) {
        s->fb->authenticationChanged.on(Pellix::EventBus<bool>::Cb(this, &FacebookConnectBtn::UpdateText));
        _subscribed = true;
    }
}

void FacebookConnectBtn::onDestroy() {
    if (!_subscribed) return;
    // The instance is fetched again because it may be gone by now. The Cb is built from the same
    // object and method as in start(), so that off() can match it.
    if (PellixFB* fb = PellixFB::Instance()) fb->authenticationChanged.off(Pellix::EventBus<bool>::Cb(this, &FacebookConnectBtn::UpdateText));
}

void FacebookConnectBtn::UpdateText(const bool& isLoggedIn) {
    if (onlyHandleLoggingIn) return;
    // An event saying false does not change the label to "connect" while SocialServices still
    // reports a login.
    const bool linked = isLoggedIn || SocialServices::Authenticated();
    // The button's "Label" child, else its first text.
    engine::GameObject* label = gameObject().find("Label");
    engine::Text* t = label ? label->getComponent<engine::Text>() : gameObject().getComponentInChildren<engine::Text>();
    if (t) t->setText(linked ? DISCONNECT_TEXT : CONNECT_TEXT);
}

void FacebookConnectBtn::OnClick() {
    SocialServices* s = SocialServices::Get();
    if (!s || !s->fb || !s->tesraAccount) return;
    Pellix::TesraAccount* account = s->tesraAccount;
    PellixFB* fb = s->fb;
    if (SocialServices::Authenticated() && !onlyHandleLoggingIn) {
        // LogOut() waits for the unlink's answer, while the popup closes at once. The lambda
        // captures nothing, so it does not depend on the button.
        account->UnlinkAccount([](bool) {
            if (PellixFB* f = PellixFB::Instance()) f->LogOut();
        });
        ClosePopup();
        return;
    }
    // Set before the login starts and cleared first thing in its callback, on success and failure
    // alike.
    account->awaitingLinkID = true;
    // Copied now, since the button may no longer exist when the login answers.
    const engine::Vec2 p = gameObject().rect().worldPosition();
    const Pellix::TesraAccountServices::Position pos{p.x, p.y, 0};
    engine::Ref<FacebookConnectBtn> self(this);
    fb->Authenticate([self, account, fb, pos](bool success, const std::string& result) {
        Pellix::Log::Debug(std::string("Facebook Login Result: [") + (success ? "True" : "False") + "] " + result);
        account->awaitingLinkID = false;
        if (!success) {
            // On this path the popup stays open.
            account->ResolveAccount(true);
            return;
        }
        account->UpdateAccountLinkID(fb->UserID(), pos);
        if (FacebookConnectBtn* b = self.get()) b->ClosePopup();
    });
}

void FacebookConnectBtn::ClosePopup() {
    // Starts at the parent and closes only the nearest popup; without one, nothing happens.
    for (engine::GameObject* o = gameObject().parent(); o; o = o->parent())
        if (auto* popup = o->getComponent<PopupWindow>()) {
            popup->closePopup();
            return;
        }
}
