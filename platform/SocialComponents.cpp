/*
 * Teaches the layout system to build the social components, then loads the layouts that use them.
 * Each factory adds its component to the object being built, copies plain settings from the props
 * and uses link to fill references to other objects. RegisterSocialComponents has to run before
 * any layout naming these components is built, which includes the ones InstallSocial loads.
 * InstallSocial also attaches the version check to the title screen.
 */
#include "platform/SocialComponents.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/Props.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "platform/FacebookConnectBtn.h"
#include "platform/InviteFriends.h"
#include "platform/ProfileNameText.h"
#include "platform/TesraIdSheet.h"
#include "platform/TextField.h"
#include "platform/UpdateController.h"
#include "ui/LayoutLink.h"

namespace {

using engine::BuildContext;
using engine::GameObject;
using engine::Props;
using ui::link;

// The names here are the ones layouts use, so renaming one means changing the layouts too. Each
// setter passed to link captures the component by reference; that refers to the component itself
// and not to the factory's local name, so it does not dangle when the factory returns.
void registerAll() {
    using engine::ComponentRegistry;
    ComponentRegistry::add("FacebookConnectBtn", [](GameObject& o, Props& p, BuildContext&) {
        auto& b = o.addComponent<FacebookConnectBtn>();
        // Defaults to false when the layout does not set it.
        b.onlyHandleLoggingIn = p.boolean("onlyHandleLoggingIn", false);
    });
    ComponentRegistry::add("ProfileNameText", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& t = o.addComponent<ProfileNameText>();
        // The picture is an optional part of the label: ProfileNameText checks the reference
        // before using it.
        link<engine::Image>(p, ctx, o, "ProfileNameText", "picture", false, [&t](engine::Image& x) { t.picture = &x; });
    });
    ComponentRegistry::add("TextField", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& f = o.addComponent<TextField>();
        f.placeholder = p.string("placeholder", "");
        // A layout may leave this out for the sign-in sheet's password field, because
        // TesraIdSheet::start turns it on anyway.
        f.password = p.boolean("password", false);
        link<engine::Text>(p, ctx, o, "TextField", "label", true, [&f](engine::Text& x) { f.label = &x; });
    });
    ComponentRegistry::add("TesraIdSheet", [](GameObject& o, Props& p, BuildContext& ctx) {
        // TesraIdSheet::awake binds the four action buttons and start sets up the two text fields,
        // so these references must be filled before those run.
        auto& w = o.addComponent<TesraIdSheet>();
        const char* n = "TesraIdSheet";
        link<TextField>(p, ctx, o, n, "nameField", true, [&w](TextField& x) { w.nameField = &x; });
        link<TextField>(p, ctx, o, n, "passwordField", true, [&w](TextField& x) { w.passwordField = &x; });
        link<engine::Text>(p, ctx, o, n, "problem", true, [&w](engine::Text& x) { w.problemText = &x; });
        link<engine::Image>(p, ctx, o, n, "avatar", true, [&w](engine::Image& x) { w.avatarImage = &x; });
        link<engine::Button>(p, ctx, o, n, "signInButton", true, [&w](engine::Button& x) { w.signInButton = &x; });
        link<engine::Button>(p, ctx, o, n, "createButton", true, [&w](engine::Button& x) { w.createButton = &x; });
        link<engine::Button>(p, ctx, o, n, "previousAvatar", true, [&w](engine::Button& x) { w.previousAvatarButton = &x; });
        link<engine::Button>(p, ctx, o, n, "nextAvatar", true, [&w](engine::Button& x) { w.nextAvatarButton = &x; });
        link<engine::Button>(p, ctx, o, n, "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
    ComponentRegistry::add("UpdateButton", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& b = o.addComponent<UpdateButton>();
        // One component serves both kinds of update button; a layout that does not set "hard" gets
        // the soft one.
        b._isHardUpdate = p.boolean("hard", false);
        link<engine::Button>(p, ctx, o, "UpdateButton", "button", false, [&b](engine::Button& x) { b.button = &x; });
        link<engine::Button>(p, ctx, o, "UpdateButton", "dismiss", false, [&b](engine::Button& x) { b.dismissButton = &x; });
    });
    ComponentRegistry::add("AddFriendsButton", [](GameObject& o, Props& p, BuildContext&) {
        auto& b = o.addComponent<AddFriendsButton>();
        // The name of the popup template to use, with the standard invitation popup as the
        // default.
        b.popupTemplate = p.string("popup", "InviteFriendsPopup");
    });
    ComponentRegistry::add("InviteFriendsPopupWindow", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& w = o.addComponent<InviteFriendsPopupWindow>();
        const char* n = "InviteFriendsPopupWindow";
        // The body and the email button are linked with true, the remaining parts with false.
        link<engine::Text>(p, ctx, o, n, "body", true, [&w](engine::Text& x) { w._bodyText = &x; });
        link<engine::Button>(p, ctx, o, n, "emailButton", true, [&w](engine::Button& x) { w.emailButton = &x; });
        link<engine::Button>(p, ctx, o, n, "smsButton", false, [&w](engine::Button& x) { w.smsButton = &x; });
        link<engine::Button>(p, ctx, o, n, "otherButton", false, [&w](engine::Button& x) { w.otherButton = &x; });
        link<engine::Text>(p, ctx, o, n, "codeText", false, [&w](engine::Text& x) { w.codeText = &x; });
        link<TextField>(p, ctx, o, n, "codeField", false, [&w](TextField& x) { w.codeField = &x; });
        link<engine::Button>(p, ctx, o, n, "acceptButton", false, [&w](engine::Button& x) { w.acceptButton = &x; });
        link<engine::Text>(p, ctx, o, n, "codeStatus", false, [&w](engine::Text& x) { w.codeStatus = &x; });
        link<engine::Button>(p, ctx, o, n, "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
    ComponentRegistry::add("UpdatePopupWindow", [](GameObject& o, Props&, BuildContext&) { o.addComponent<UpdatePopupWindow>(); });
}

} // namespace

void RegisterSocialComponents() {
    // A function-level flag keeps registerAll to one run per process, however many scenes call
    // this.
    static bool done = false;
    if (done) return;
    done = true;
    registerAll();
}

void InstallSocial(engine::World& world) {
    // Done before the title screen is looked up, so worlds without one still get the social
    // popups.
    world.loadTemplates("social");
    // The version check lives on the title screen, with its soft prompt.
    GameObject* title = world.find("TitleScreen");
    if (!title) return;
    GameObject* safe = title->find("ImageSafeScreen");
    // The update layout goes under the title's "ImageSafeScreen" child when there is one,
    // otherwise directly under the title.
    world.loadLayout("update", safe ? safe : title);
    auto& controller = title->ensureComponent<UpdateController>();
    // Searched for only after the update layout is loaded, so that a prompt built by that layout
    // can be found. If there is none, the controller's button reference is left as it was.
    if (GameObject* soft = title->findInDescendants("SoftUpdate")) controller._updateButton = soft->getComponent<UpdateButton>();
}
