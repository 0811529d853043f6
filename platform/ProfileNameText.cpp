/*
 * Shows the profile name and picture, once at start and again on each authentication change.
 */
#include "platform/ProfileNameText.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "platform/PellixFB.h"

void ProfileNameText::start() {
    PellixFB* fb = PellixFB::Instance();
    Refresh(fb && fb->IsLoggedIn());
    if (fb) {
        fb->authenticationChanged.on(Pellix::EventBus<bool>::Cb(this, &ProfileNameText::Refresh));
        // Remembered so that onDestroy unsubscribes only after a real subscription. The same
        // object and method pair is passed to off, and the wrapper is looked up again because it
        // may be gone by then.
        _subscribed = true;
    }
}

void ProfileNameText::onDestroy() {
    if (_subscribed)
        if (PellixFB* fb = PellixFB::Instance()) fb->authenticationChanged.off(Pellix::EventBus<bool>::Cb(this, &ProfileNameText::Refresh));
}

// The argument is ignored; the state is read from the wrapper itself. The lambdas write to locals
// by reference, which works because both fetches call back before they return.
void ProfileNameText::Refresh(const bool&) {
    PellixFB* fb = PellixFB::Instance();
    std::string name = SIGNED_OUT_TEXT;
    std::string art;
    if (fb) {
        fb->FetchUserName([&name](const std::string* n) {
            if (n) name = *n;
        });
        fb->FetchUserPic([&art](const std::string* a) {
            if (a) art = *a;
        });
    }
    if (auto* t = gameObject().getComponent<engine::Text>()) t->setText(name);
    if (engine::Image* img = picture.get()) {
        // Without artwork the picture's object is hidden, so a signed-out player does not see the
        // previous avatar.
        img->gameObject().setActive(!art.empty());
        if (!art.empty()) img->setSpritePath(art);
    }
}
