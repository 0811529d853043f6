// The popup layer: popups made from templates on "PopupsCanvas", their count,
// their closing animation, the confirm/cancel popup and popup buttons.

#include "UiFixture.h"

#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "ui/ConfirmCancelPopup.h"
#include "ui/PopupButton.h"
#include "ui/PopupWindow.h"

namespace uitest {
namespace {

using PopupLayer = UiTest;

// Builds the confirm/cancel popups used below and follows popups from opening to destruction on
// the shared popup canvas. PopupCount rises when a popup is initialised and falls when its object
// is destroyed, so a popup that is still animating out counts as open although TopmostPopup()
// already skips it. Tests therefore let a frame or some seconds pass between closing and checking
// the count. The counters handed to question() record which callback ran.
ConfirmCancelPopup::Config question(std::string title, int* confirms = nullptr, int* cancels = nullptr) {
    ConfirmCancelPopup::Config cfg;
    cfg.title = std::move(title);
    cfg.body = "Are you sure?";
    // The lambda holds the caller's pointer, so the counter must outlive the popup. With a null
    // pointer the callback stays empty, and the button then just closes the popup.
    if (confirms) cfg.onConfirm = [confirms] { ++*confirms; };
    if (cancels) cfg.onCancel = [cancels] { ++*cancels; };
    return cfg;
}

TEST_F(PopupLayer, CountFollowsPopupsFromInitializeToDestruction) {
    auto* first = pm().ShowConfirmCancelPopup(question("First"));
    auto* second = pm().ShowConfirmCancelPopup(question("Second"));
    // Checked before a frame has run: the popups are counted inside the Show call itself.
    EXPECT_EQ(pm().PopupCount, 2);
    // Both live on the popup canvas, the newer one drawn on top.
    EXPECT_EQ(&first->gameObject().parent()->requireComponent<engine::Canvas>(), pm().PopupCanvas());
    EXPECT_EQ(pm().TopmostPopup(), second);
    d().frame();

    second->closePopup();
    d().frame();
    // Closing plays "PoppingOut"; the popup is counted until its end.
    EXPECT_EQ(second->popupAnimator->currentState(), "PoppingOut");
    EXPECT_EQ(pm().PopupCount, 2);
    EXPECT_EQ(pm().TopmostPopup(), first);  // the leaving one is passed over
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 1);
    EXPECT_EQ(canvasChildren(), (std::vector<std::string>{"ToastMgr", "Toast", "ConfirmCancelPopup"}));
    // Both popups had the same object name, so the list above cannot tell which one is left; the
    // title can.
    EXPECT_EQ(d().text("PopupsCanvas/ConfirmCancelPopup/Panel/Ribbon/Title"), "First");

    first->closePopup();
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);
    EXPECT_EQ(pm().TopmostPopup(), nullptr);
}

TEST_F(PopupLayer, PopupWithoutAnimatorIsDestroyedAtOnce) {
    engine::GameObject* o = world().create("Bare");
    auto& popup = o->addComponent<PopupWindow>();
    // A popup assembled by hand has to be initialised by hand, and this is the call that counts
    // it.
    popup.Initialize(pm().PopupCanvas());
    EXPECT_EQ(pm().PopupCount, 1);
    EXPECT_FALSE(popup.popupAnimator);
    // Taken before closing, because the raw pointer cannot tell whether its object still exists.
    // The Ref turns false once the object is gone.
    engine::Ref<engine::GameObject> ref(o);
    popup.closePopup();
    // With no animator there is no "PoppingOut" to wait for, so one frame is enough here, where
    // the animated popups above need 0.3 seconds.
    d().frame();  // destroyed at the end of the frame of the call
    EXPECT_FALSE(ref);
    EXPECT_EQ(pm().PopupCount, 0);
}

TEST_F(PopupLayer, DestroyingAPopupAnyOtherWayCountsItOut) {
    auto* p = pm().ShowConfirmCancelPopup(question("Gone"));
    EXPECT_EQ(pm().PopupCount, 1);
    // Goes past closePopup() on purpose: the count has to come down with the object itself, not
    // only along the closing path.
    world().destroy(&p->gameObject());
    d().frame();
    EXPECT_EQ(pm().PopupCount, 0);
    // A popup object destroyed before it was ever initialised does not count.
    engine::GameObject* o = world().instantiate("ConfirmCancelPopup");
    // instantiate() alone does not initialise the popup. If destruction subtracted one regardless,
    // the count would go from 0 to -1 here.
    world().destroy(o);
    d().frame();
    EXPECT_EQ(pm().PopupCount, 0);
}

TEST_F(PopupLayer, ConfirmCancelTextsAndButtons) {
    const std::string root = "PopupsCanvas/ConfirmCancelPopup/Panel/";
    struct Case {
        std::optional<std::string> confirm, cancel;
        bool hideCancel;
        std::string wantConfirm, wantCancel;
        bool cancelShown;
    };
    // The template's button texts stay unless the config names others.
    std::string tplConfirm, tplCancel;
    {
        // The expected defaults are read from a throwaway copy of the template, so rewording the
        // template does not break the test.
        engine::GameObject* probe = world().instantiate("ConfirmCancelPopup");
        tplConfirm = probe->find("Panel/Buttons/ConfirmButton/Text")->requireComponent<engine::Text>().text();
        tplCancel = probe->find("Panel/Buttons/CancelButton/Text")->requireComponent<engine::Text>().text();
        world().destroy(probe);
        d().frame();
    }
    // In the last row the cancel button is hidden but no text is given for it, so its label still
    // holds the template's text while the button itself is inactive.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, tplConfirm, tplCancel, true},
        {"Quit", "Stay", false, "Quit", "Stay", true},
        {"OK", std::nullopt, true, "OK", tplCancel, false},
    };
    for (const Case& c : cases) {
        auto cfg = question("Leave?");
        cfg.confirm = c.confirm;
        cfg.cancel = c.cancel;
        cfg.hideCancel = c.hideCancel;
        auto* p = pm().ShowConfirmCancelPopup(cfg);
        d().frame();
        EXPECT_EQ(d().text(root + "Ribbon/Title"), "Leave?");
        EXPECT_EQ(d().text(root + "Body"), "Are you sure?");
        EXPECT_EQ(d().text(root + "Buttons/ConfirmButton/Text"), c.wantConfirm);
        EXPECT_EQ(d().text(root + "Buttons/CancelButton/Text"), c.wantCancel);
        EXPECT_EQ(d().activeSelf(root + "Buttons/CancelButton"), c.cancelShown);
        // The cases look their popup up by the same path, so the old one must be gone, and the
        // frame after this must have run, before the next is created.
        world().destroy(&p->gameObject());
        d().frame();
    }
    EXPECT_EQ(pm().PopupCount, 0);
}

TEST_F(PopupLayer, ButtonsRunTheirCallbackOnceAndClose) {
    const std::string buttons = "PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/";
    int confirms = 0, cancels = 0;
    pm().ShowConfirmCancelPopup(question("Buy?", &confirms, &cancels));
    d().seconds(0.4);  // fully shown
    d().click(buttons + "ConfirmButton");
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(cancels, 0);
    // A second press while it leaves does not confirm again.
    world().find(buttons + "ConfirmButton")->requireComponent<engine::Button>().click();
    // That press went straight to the Button component, so it did not depend on the pointer
    // reaching a popup that is leaving. The count stays at 1 instead of reaching 2.
    EXPECT_EQ(confirms, 1);
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);

    // The counters carry on from the first popup: confirms is already 1 and cancels still 0, so
    // this round should move only cancels.
    pm().ShowConfirmCancelPopup(question("Buy?", &confirms, &cancels));
    d().seconds(0.4);
    d().click(buttons + "CancelButton");
    EXPECT_EQ(cancels, 1);
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);

    // Without callbacks it simply closes.
    pm().ShowConfirmCancelPopup(question("Nothing"));
    d().seconds(0.4);
    d().click(buttons + "ConfirmButton");
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);
    // Confirm, cancel and confirm again make three. The repeated press on the leaving popup adds
    // no sound.
    EXPECT_EQ(audio->started("button_down"), 3);  // one click sound per closing
}

TEST_F(PopupLayer, ThePopupTakesThePointerFromTheScreenBelow) {
    // A button on a screen below the popup canvas.
    engine::GameObject* screen = world().create("Screen");
    screen->addComponent<engine::Canvas>();
    engine::GameObject* b = screen->createChild("Below");
    // Zero insets make the button fill its screen, so the popup is bound to cover the point that
    // gets clicked.
    b->rect().setInsets(0, 0, 0, 0);
    b->addComponent<engine::Image>();
    int clicks = 0;
    b->addComponent<engine::Button>().onClick.add([&] { ++clicks; });
    d().frame();
    d().click("Screen/Below");
    // This first click proves that the button can be reached, so the failure further down can only
    // come from the popup.
    EXPECT_EQ(clicks, 1);
    pm().ShowConfirmCancelPopup(question("Modal"));
    d().seconds(0.4);
    // The driver's click throws when the pointer cannot reach the named object, and the button's
    // own counter confirms that nothing got through.
    EXPECT_THROW(d().click("Screen/Below"), std::runtime_error);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PopupLayer, PopupButtonOpensItsTemplate) {
    engine::GameObject* screen = world().create("Screen");
    screen->addComponent<engine::Canvas>();
    engine::GameObject* b = screen->createChild("OpenSettings");
    b->addComponent<engine::Image>();
    b->addComponent<engine::Button>();
    // The template's name is also the name of the created object, which is how the path below
    // finds it on the popup canvas.
    b->addComponent<PopupButton>().popupTemplate = "SettingsPopup";
    d().frame();
    d().click("Screen/OpenSettings");
    EXPECT_EQ(pm().PopupCount, 1);
    EXPECT_TRUE(d().exists("PopupsCanvas/SettingsPopup"));
    EXPECT_EQ(audio->started("button_down"), 1);
}

} // namespace
} // namespace uitest
