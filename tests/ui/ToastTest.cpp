// The toast queue at the top of the screen.

#include "UiFixture.h"

#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Text.h"
#include "ui/Toast.h"

namespace uitest {
namespace {

using Toasts = UiTest;
using State = ToastMgr::State;

const std::string kTitle = "PopupsCanvas/Toast/Panel/Texts/Title";
const std::string kBody = "PopupsCanvas/Toast/Panel/Texts/Body";
const std::string kPanel = "PopupsCanvas/Toast/Panel";

TEST_F(Toasts, TheViewIsMadeOnThePopupCanvasAndStartsHidden) {
    ASSERT_NE(toasts().View(), nullptr);
    EXPECT_EQ(&toasts().View()->gameObject(), &d().object("PopupsCanvas/Toast"));
    EXPECT_FLOAT_EQ(toasts().View()->Alpha(), 0.0f);
    EXPECT_FALSE(toasts().IsToastActive());
    EXPECT_EQ(d().text(kBody), "");
}

TEST_F(Toasts, TitleAndBodyAlignment) {
    using engine::HAlign;
    using engine::VAlign;
    Toast& view = *toasts().View();
    view.SetText("NOTE pays 10 gold", "Bonus word!");
    EXPECT_TRUE(d().activeSelf(kTitle));
    EXPECT_EQ(d().text(kTitle), "Bonus word!");
    EXPECT_EQ(view._title->alignment(), (engine::Alignment{HAlign::Center, VAlign::Bottom}));
    EXPECT_EQ(view._body->alignment(), (engine::Alignment{HAlign::Center, VAlign::Top}));
    // An empty title hides the title and centres the body.
    view.SetText("Saved!", "");
    EXPECT_FALSE(d().activeSelf(kTitle));
    EXPECT_EQ(d().text(kBody), "Saved!");
    EXPECT_EQ(view._body->alignment(), (engine::Alignment{HAlign::Center, VAlign::Middle}));
}

TEST_F(Toasts, QueuedToastsShowOneAfterTheOtherOnTheirTimeline) {
    toasts().ShowToast("first body", "First");
    toasts().ShowToast("second body", "Second");
    EXPECT_EQ(toasts().QueuedCount(), 2u);
    d().frame();  // takes the oldest entry
    EXPECT_TRUE(toasts().IsToastActive());
    EXPECT_EQ(d().text(kTitle), "First");
    EXPECT_EQ(toasts().QueuedCount(), 1u);

    // Seconds since the first toast became active → its alpha and state.
    struct Step {
        double at;
        float alpha;
        State state;
        bool active;
    };
    const Step steps[] = {
        {0.25, 0.5f, State::SLIDE_IN, true},
        {0.55, 1.0f, State::IDLE, true},     // fully shown
        {15.4, 1.0f, State::IDLE, true},     // 15 s idle
        {15.75, 0.5f, State::SLIDE_OUT, true},
        {16.0, 0.0f, State::SLIDE_OUT, true},  // faded out after half a second ...
        {16.4, 0.0f, State::SLIDE_OUT, true},  // ... and still leaving
    };
    double now = 0;
    for (const Step& s : steps) {
        d().seconds(s.at - now);
        now = s.at;
        SCOPED_TRACE("at " + std::to_string(s.at));
        EXPECT_NEAR(toasts().View()->Alpha(), s.alpha, 0.05);
        EXPECT_EQ(toasts().GetState(), s.state);
        EXPECT_EQ(toasts().IsToastActive(), s.active);
        EXPECT_EQ(d().text(kTitle), "First");
    }
    // Its full second of leaving over, the second one starts fading in.
    d().seconds(16.6 - now);
    EXPECT_EQ(d().text(kTitle), "Second");
    EXPECT_EQ(toasts().GetState(), State::SLIDE_IN);
    EXPECT_LT(toasts().View()->Alpha(), 0.5f);
    EXPECT_EQ(toasts().QueuedCount(), 0u);
}

TEST_F(Toasts, TapAndDismissOnlyEndAFullyShownToast) {
    toasts().ShowToast("Tap me", "");
    d().frame(3);
    ASSERT_EQ(toasts().GetState(), State::SLIDE_IN);
    // While it fades in the panel takes no touch and dismissing does nothing.
    EXPECT_THROW(d().click(kPanel), std::runtime_error);
    toasts().DismissToast();
    EXPECT_EQ(toasts().GetState(), State::SLIDE_IN);

    d().seconds(0.6);
    ASSERT_EQ(toasts().GetState(), State::IDLE);
    d().click(kPanel);
    EXPECT_EQ(toasts().GetState(), State::SLIDE_OUT);
    d().seconds(1.05);
    EXPECT_FALSE(toasts().IsToastActive());

    // DismissToast does the same as a tap.
    toasts().ShowToast("Again", "");
    d().seconds(0.6);
    toasts().DismissToast();
    EXPECT_EQ(toasts().GetState(), State::SLIDE_OUT);
}

TEST_F(Toasts, ShowingAToastBringsItAboveOpenPopups) {
    pm().ShowConfirmCancelPopup({.title = "Popup", .body = "Body"});
    EXPECT_EQ(canvasChildren().back(), "ConfirmCancelPopup");
    toasts().ShowToast("Over the popup", "");
    EXPECT_EQ(canvasChildren().back(), "Toast");
}

} // namespace
} // namespace uitest
