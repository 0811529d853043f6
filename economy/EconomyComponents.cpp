/*
 * Connects the economy's components to the layout system and adds its buttons to the screens. Each
 * registered builder creates one component on an object, then fills its fields from the layout's
 * properties or links it to other objects. RegisterEconomyComponents puts the builders in the
 * registry, and InstallEconomy then works on a world, adding shop and video buttons where they are
 * absent. Registration belongs first, since a template can only get these components through their
 * builders.
 */
#include "economy/EconomyComponents.h"

#include "economy/AdScreens.h"
#include "economy/EconomyPopups.h"
#include "economy/OfferPopups.h"
#include "economy/ShopButton.h"
#include "economy/StoreScreen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/Props.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/ScrollRect.h"
#include "engine/scene/ui/Text.h"
#include "ui/LayoutLink.h"
#include "ui/ScreenSpace.h"

#include <vector>

namespace {

using engine::BuildContext;
using engine::GameObject;
using engine::Props;
using ui::link;

void registerAll() {
    using engine::ComponentRegistry;
    ComponentRegistry::add("StoreContentsManager", [](GameObject& o, Props& p, BuildContext& ctx) {
        // The link setters below capture a reference to the component itself, which belongs to the
        // object, so they don't depend on a local copy.
        auto& m = o.addComponent<StoreContentsManager>();
        const char* n = "StoreContentsManager";
        link<engine::ScrollRect>(p, ctx, o, n, "scrollable", false, [&m](engine::ScrollRect& x) { m.scrollable = &x; });
        link<GameObject>(p, ctx, o, n, "scrollableContents", true, [&m](GameObject& x) { m.scrollableContents = &x; });
        link<GameObject>(p, ctx, o, n, "destroyOnLoad", false, [&m](GameObject& x) { m.destroyOnLoad = &x; });
    });
    ComponentRegistry::add("StoreItem", [](GameObject& o, Props& p, BuildContext&) {
        auto& s = o.addComponent<StoreItem>();
        // The field's own initial value is passed as the fallback, so the default is kept in the
        // class and not repeated here.
        s.rewardTemplate = p.string("rewardTemplate", s.rewardTemplate);
    });
    ComponentRegistry::add("StoreRewardItem", [](GameObject& o, Props&, BuildContext&) { o.addComponent<StoreRewardItem>(); });
    ComponentRegistry::add("StorePopupWindow", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& w = o.addComponent<StorePopupWindow>();
        link<engine::Button>(p, ctx, o, "StorePopupWindow", "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
    ComponentRegistry::add("SubscriptionItem", [](GameObject& o, Props&, BuildContext&) { o.addComponent<SubscriptionItem>(); });
    ComponentRegistry::add("SubscriptionReward", [](GameObject& o, Props&, BuildContext&) { o.addComponent<SubscriptionReward>(); });
    ComponentRegistry::add("SubscriptionDetails", [](GameObject& o, Props&, BuildContext&) { o.addComponent<SubscriptionDetails>(); });
    ComponentRegistry::add("RestorePurchases", [](GameObject& o, Props&, BuildContext&) { o.addComponent<RestorePurchases>(); });
    ComponentRegistry::add("DailyRewardPopup", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& w = o.addComponent<DailyRewardPopup>();
        const char* n = "DailyRewardPopup";
        link<engine::Text>(p, ctx, o, n, "rewardText", true, [&w](engine::Text& x) { w.dailyRewardText = &x; });
        link<engine::Button>(p, ctx, o, n, "okButton", true, [&w](engine::Button& x) { w.okButton = &x; });
        link<engine::Button>(p, ctx, o, n, "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
    ComponentRegistry::add("TestStoreSheet", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& s = o.addComponent<TestStoreSheet>();
        const char* n = "TestStoreSheet";
        link<engine::Text>(p, ctx, o, n, "title", true, [&s](engine::Text& x) { s.titleText = &x; });
        link<engine::Text>(p, ctx, o, n, "price", true, [&s](engine::Text& x) { s.priceText = &x; });
        link<engine::Text>(p, ctx, o, n, "notice", true, [&s](engine::Text& x) { s.noticeText = &x; });
        link<engine::Button>(p, ctx, o, n, "confirmButton", true, [&s](engine::Button& x) { s.confirmButton = &x; });
        link<engine::Button>(p, ctx, o, n, "cancelButton", true, [&s](engine::Button& x) { s.cancelButton = &x; });
    });
    ComponentRegistry::add("ShopButton", [](GameObject& o, Props&, BuildContext&) { o.addComponent<ShopButton>(); });
    ComponentRegistry::add("HouseAdScreen", [](GameObject& o, Props& p, BuildContext&) {
        auto& s = o.addComponent<HouseAdScreen>();
        // These two lengths are what HouseAdScreen::Open reads after instantiating the template.
        // The class values, 5 and 15 seconds, serve as fallbacks.
        s.interstitialSeconds = p.number("interstitialSeconds", s.interstitialSeconds);
        s.rewardedSeconds = p.number("rewardedSeconds", s.rewardedSeconds);
    });
    // Makes a builder for popups whose only link is the close button. `add` creates the concrete
    // popup and returns it as a PopupWindow&, and typeName(), being virtual, still names the
    // concrete class for link. `add` is captured by copy because the builder outlives this call.
    auto popupWith = [](auto add) {
        return [add](GameObject& o, Props& p, BuildContext& ctx) {
            PopupWindow& w = add(o);
            link<engine::Button>(p, ctx, o, w.typeName(), "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
        };
    };
    // The explicit PopupWindow& return type is needed: without it the lambda would deduce a plain
    // value and try to return a copy of the component.
    ComponentRegistry::add("SalePopupWindow", popupWith([](GameObject& o) -> PopupWindow& { return o.addComponent<SalePopupWindow>(); }));
    ComponentRegistry::add("BuySubscriptionPopupWindow",
                           popupWith([](GameObject& o) -> PopupWindow& { return o.addComponent<BuySubscriptionPopupWindow>(); }));
    ComponentRegistry::add("AdSalePopupWindow", popupWith([](GameObject& o) -> PopupWindow& { return o.addComponent<AdSalePopupWindow>(); }));
    ComponentRegistry::add("RateGamePopup", popupWith([](GameObject& o) -> PopupWindow& { return o.addComponent<RateGamePopup>(); }));
    ComponentRegistry::add("RateGameStar", [](GameObject& o, Props& p, BuildContext&) {
        // The layout's number is cut to a whole one; a star without the property counts as star 1.
        o.addComponent<RateGameStar>().starNumber = static_cast<int>(p.number("starNumber", 1));
    });
    ComponentRegistry::add("HouseAdBanner", [](GameObject& o, Props&, BuildContext&) { o.addComponent<HouseAdBanner>(); });
    // Nothing is linked here: the button's start looks up its multiplier badge and text by child
    // name.
    ComponentRegistry::add("RewardedVideoButton", [](GameObject& o, Props&, BuildContext&) { o.addComponent<RewardedVideoButton>(); });
    ComponentRegistry::add("RewardedVideoPopupWindow", [](GameObject& o, Props& p, BuildContext& ctx) {
        // Only the close button is linked. The video and offerwall buttons stay unset, and the
        // window's start finds them by path and name.
        auto& w = o.addComponent<RewardedVideoPopupWindow>();
        link<engine::Button>(p, ctx, o, "RewardedVideoPopupWindow", "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
}

} // namespace

void RegisterEconomyComponents() {
    // One flag for the whole process, so further calls, for instance for a second world, don't add
    // the builders again.
    static bool done = false;
    if (done) return;
    done = true;
    registerAll();
}


// Returns how many shop button components and video buttons were added. Both steps look for an
// existing one first, so running it again on the same world adds no duplicates.
int InstallEconomy(engine::World& world) {
    int added = 0;
    std::vector<GameObject*> buttons;
    // The title screen's header and the puzzle screen's.
    for (const char* parent : {"Header", "Header_Right"}) ScreenSpace::FindAll(world, parent, "ButtonShop", buttons);
    // An object named ButtonShop but without a Button component is left alone. ensureComponent
    // gets the counter so that the shop buttons it adds enter the total.
    for (GameObject* o : buttons)
        if (o->getComponent<engine::Button>()) o->ensureComponent<ShopButton>(&added);
    // The rewarded-video button sits on the puzzle screen's play area, across
    // from the bonus words.
    if (GameObject* area = world.find("Puzzle/ImageSafeScreen/PanelPlayArea"); area && !area->find("RewardedVideoButton")) {
        // Reached only when the play area exists and has no child of this name, so a world without
        // the puzzle screen is passed over and a button already in the layout is kept.
        world.instantiate("RewardedVideoButton", area);
        ++added;
    }
    return added;
}
