/*
 * Connects the UI component classes to layout data and to screens already built. registerAll gives
 * the registry one builder per name; a builder adds its component to the object at hand, then
 * reads plain properties or hands link a callback that stores the part in a field.
 * RegisterUiComponents runs this once per process. InstallUi works from the other end: it searches
 * a world for existing objects and adds behaviour to them, so the screens must be loaded first.
 */
#include "ui/UiComponents.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/Props.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Text.h"
#include "engine/scene/ui/Toggle.h"
#include "ui/CoinFlightState.h"
#include "ui/ConfirmCancelPopup.h"
#include "ui/AccountResolver.h"
#include "ui/FlyingGold.h"
#include "ui/SupportButton.h"
#include "ui/GoldCounter.h"
#include "ui/PopupButton.h"
#include "ui/PopupManager.h"
#include "ui/PrivacyPolicy.h"
#include "ui/ScreenSpace.h"
#include "ui/SettingsPopupWindow.h"
#include "ui/Toast.h"
#include "ui/ToastMgr.h"
#include "ui/TwoStateToggle.h"
#include "ui/LayoutLink.h"

#include <string>

namespace {

using engine::BuildContext;
using engine::GameObject;
using engine::Props;
using ui::link;

// The quoted names are what layouts refer to, independent of the C++ class names: renaming a class
// leaves layouts working, while changing a string here means changing the layouts with it.
void registerAll() {
    using engine::ComponentRegistry;
    ComponentRegistry::add("PopupManager", [](GameObject& o, Props& p, BuildContext&) {
        auto& pm = o.addComponent<PopupManager>();
        // The fallback passed in is the value the new component already holds, so the default name
        // is written only in the class. The toast and coin templates below work the same way.
        pm.confirmCancelTemplate = p.string("confirmCancelTemplate", pm.confirmCancelTemplate);
    });
    ComponentRegistry::add("ToastMgr", [](GameObject& o, Props& p, BuildContext&) {
        auto& tm = o.addComponent<ToastMgr>();
        tm.toastTemplate = p.string("toast", tm.toastTemplate);
    });
    ComponentRegistry::add("Toast", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& t = o.addComponent<Toast>();
        // Capturing t by reference binds to the component itself, not to a local of this builder,
        // so the callback stays usable after the builder returns, for as long as the component
        // exists. The component has to be added before its links for the same reason.
        link<engine::Text>(p, ctx, o, "Toast", "title", true, [&t](engine::Text& x) { t._title = &x; });
        link<engine::Text>(p, ctx, o, "Toast", "body", true, [&t](engine::Text& x) { t._body = &x; });
        link<engine::Button>(p, ctx, o, "Toast", "panel", true, [&t](engine::Button& x) { t.tapButton = &x; });
    });
    ComponentRegistry::add("PopupWindow", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& w = o.addComponent<PopupWindow>();
        link<engine::Button>(p, ctx, o, "PopupWindow", "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
    ComponentRegistry::add("ConfirmCancelPopup", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& w = o.addComponent<ConfirmCancelPopup>();
        const char* n = "ConfirmCancelPopup";
        link<engine::Text>(p, ctx, o, n, "title", true, [&w](engine::Text& x) { w.textTitle = &x; });
        link<engine::Text>(p, ctx, o, n, "body", true, [&w](engine::Text& x) { w.textBody = &x; });
        link<engine::Button>(p, ctx, o, n, "confirmButton", true, [&w](engine::Button& x) { w.buttonConfirm = &x; });
        link<engine::Button>(p, ctx, o, n, "cancelButton", true, [&w](engine::Button& x) { w.buttonCancel = &x; });
        link<engine::Text>(p, ctx, o, n, "confirmText", false, [&w](engine::Text& x) { w.textConfirmButton = &x; });
        link<engine::Text>(p, ctx, o, n, "cancelText", false, [&w](engine::Text& x) { w.textCancelButton = &x; });
        // This builder does not go through the PopupWindow one, so closeButton is linked again
        // here and in SettingsPopupWindow. A property added to PopupWindow has to be repeated in
        // both if they need it.
        link<engine::Button>(p, ctx, o, n, "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
    ComponentRegistry::add("SettingsPopupWindow", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& w = o.addComponent<SettingsPopupWindow>();
        const char* n = "SettingsPopupWindow";
        link<engine::Toggle>(p, ctx, o, n, "musicToggle", true, [&w](engine::Toggle& x) { w.musicToggle = &x; });
        link<engine::Toggle>(p, ctx, o, n, "soundToggle", true, [&w](engine::Toggle& x) { w.soundToggle = &x; });
        link<engine::Text>(p, ctx, o, n, "accountID", true, [&w](engine::Text& x) { w.accountIDText = &x; });
        link<engine::Text>(p, ctx, o, n, "clientVersion", true, [&w](engine::Text& x) { w.clientVersionText = &x; });
        link<GameObject>(p, ctx, o, n, "subscriptionOn", false, [&w](GameObject& x) { w.subscriptionOn = &x; });
        link<GameObject>(p, ctx, o, n, "subscriptionOff", false, [&w](GameObject& x) { w.subscriptionOff = &x; });
        link<engine::Button>(p, ctx, o, n, "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
    ComponentRegistry::add("AccountResolver", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& w = o.addComponent<AccountResolver>();
        const char* n = "AccountResolver";
        // Each row pairs a layout property with the member that receives it, so another label
        // needs only a field and a row. For example, "cloudCoins" ends up in textCloudCoins.
        const struct {
            const char* prop;
            engine::Ref<engine::Text> AccountResolver::*label;
        } labels[] = {
            {"cloudLevel", &AccountResolver::textCloudLevel}, {"cloudBrainPower", &AccountResolver::textCloudBrainPower},
            {"cloudCoins", &AccountResolver::textCloudCoins}, {"cloudDate", &AccountResolver::textCloudDate},
            {"cloudTime", &AccountResolver::textCloudTime},   {"localLevel", &AccountResolver::textLocalLevel},
            {"localBrainPower", &AccountResolver::textLocalBrainPower}, {"localCoins", &AccountResolver::textLocalCoins},
            {"localDate", &AccountResolver::textLocalDate},   {"localTime", &AccountResolver::textLocalTime},
        };
        // The member pointer is copied into the callback as m, because the table and l are locals
        // that end with this builder; w outlives them as part of the object.
        for (const auto& l : labels)
            link<engine::Text>(p, ctx, o, n, l.prop, true, [&w, m = l.label](engine::Text& x) { w.*m = &x; });
        link<engine::Button>(p, ctx, o, n, "localButton", true, [&w](engine::Button& x) { w.buttonLocal = &x; });
        link<engine::Button>(p, ctx, o, n, "cloudButton", true, [&w](engine::Button& x) { w.buttonCloud = &x; });
    });
    ComponentRegistry::add("PopupButton", [](GameObject& o, Props& p, BuildContext&) {
        auto& b = o.addComponent<PopupButton>();
        b.popupTemplate = p.string("popup", "");
        // An empty template name is reported while the layout is built, against the property at
        // fault, instead of surfacing later when the button is used.
        if (b.popupTemplate.empty()) p.fail("popup", "a popup button needs the name of its popup template");
    });
    ComponentRegistry::add("FlyingGold", [](GameObject& o, Props& p, BuildContext&) {
        auto& fg = o.addComponent<FlyingGold>();
        fg.coinTemplate = p.string("coin", fg.coinTemplate);
    });
    ComponentRegistry::add("CoinFlightState", [](GameObject& o, Props&, BuildContext&) { o.addComponent<CoinFlightState>(); });
    ComponentRegistry::add("TwoStateToggle", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& t = o.addComponent<TwoStateToggle>();
        link<GameObject>(p, ctx, o, "TwoStateToggle", "offGraphic", true, [&t](GameObject& x) { t.offGraphic = &x; });
    });
    // The builders with an unnamed Props parameter ignore whatever the layout sets on them; to
    // support a property, name the parameter and read it as the others do. GoldCounter can also
    // arrive through InstallUi, without a layout entry.
    ComponentRegistry::add("GoldCounter", [](GameObject& o, Props&, BuildContext&) { o.addComponent<GoldCounter>(); });
    ComponentRegistry::add("SupportButton", [](GameObject& o, Props&, BuildContext&) { o.addComponent<SupportButton>(); });
    ComponentRegistry::add("PrivacyPolicy", [](GameObject& o, Props&, BuildContext&) { o.addComponent<PrivacyPolicy>(); });
    ComponentRegistry::add("ManageMyData", [](GameObject& o, Props&, BuildContext&) { o.addComponent<ManageMyData>(); });
}


} // namespace

void RegisterUiComponents() {
    static bool done = false;
    if (done) return;
    // Set before registering, so every later call returns above and no name is added a second
    // time.
    done = true;
    registerAll();
}

int InstallUi(engine::World& world) {
    int added = 0;
    // The title screen's settings button opens the settings popup.
    if (GameObject* o = world.find("SettingsButton"); o && o->getComponent<engine::Button>()) {
        // Both steps pass the same counter: a settings button and three gold texts that all lacked
        // their component give 4, and a repeated call on the same world gives 0.
        auto& b = o->ensureComponent<PopupButton>(&added);
        // Fills in only a missing name, so a PopupButton that its layout already pointed at
        // another popup keeps that choice.
        if (b.popupTemplate.empty()) b.popupTemplate = "SettingsPopup";
    }
    // Every shop button's gold counter.
    std::vector<GameObject*> counters;
    ScreenSpace::FindAll(world, FlyingGold::TARGET_OBJECT, "GoldText", counters);
    // Matches without a Text are skipped and do not count towards the result.
    for (GameObject* o : counters)
        if (o->getComponent<engine::Text>()) o->ensureComponent<GoldCounter>(&added);
    return added;
}
