// Pictures of the store, the daily reward popup and the daily puzzle's star
// slider on the real game, left in the build's test artefacts for people to
// look at, and every text on them readable against what lies behind it.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "engine/scene/ui/Text.h"
#include "puzzle/StarSlider.h"
#include "tests/support/Artefacts.h"
#include "tests/support/TextContrast.h"

using econtest::EconomyGame;
using econtest::writePlayer;

namespace {

// Every text shown under `root` stands out from what is behind it (4.5:1).
void textsStandOut(engine::testing::Driver& d, const std::string& root) {
    int measured = 0;
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
        if (!o.activeInHierarchy()) return;
        if (auto* t = o.getComponent<engine::Text>(); t && t->enabled() && !t->text().empty()) {
            const float c = engine::testing::textContrast(d, o.path());
            std::printf("contrast %5.2f  %s\n", c, o.path().c_str());
            EXPECT_GE(c, 4.5f) << o.path();
            ++measured;
        }
        for (auto& c : o.children()) walk(*c);
    };
    walk(d.object(root));
    EXPECT_GE(measured, 1) << root;
}

TEST(EconomyShots, StoreSheetDailyRewardAndStarSlider) {
    const auto dir = engine::testing::artefactDir("economy");
    const auto data = apptest::freshDir("shots");
    writePlayer(data, 15, 40, R"(,"meta":{"last_daily_reward_day":365,"last_daily_reward_year":2025})");
    EconomyGame g(data);
    g.start();
    g.d().seconds(0.6);
    ASSERT_TRUE(g.d().exists("PopupsCanvas/DailyRewardPopup"));
    g.d().screenshot(dir / "daily_reward.png");
    textsStandOut(g.d(), "PopupsCanvas/DailyRewardPopup");
    g.d().click("PopupsCanvas/DailyRewardPopup/BackgroundDarken/PopupContents/LayoutPopup/LayoutVerticalContent/LayoutButtonOk");
    g.d().seconds(1.5);
    // Where the desktop shows no notifications, the game asks to enable the
    // daily reminder next: turned down (or acknowledged).
    if (g.d().active("PopupsCanvas/ConfirmCancelPopup")) {
        const std::string buttons = "PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/";
        g.d().click(buttons + (g.d().active(buttons + "CancelButton") ? "CancelButton" : "ConfirmButton"));
        g.d().seconds(0.5);
    }

    g.openStore();
    g.d().seconds(0.3);
    g.d().screenshot(dir / "store.png");
    // The popup's own texts and the rows in view.
    textsStandOut(g.d(), std::string(econtest::STORE) + "/Panel/Ribbon");
    textsStandOut(g.d(), std::string(econtest::STORE) + "/Panel/RestoreButton");
    for (const char* sku : {"tesra_sub_01", "tesra_large_06", "tesra_large_13"}) textsStandOut(g.d(), g.row(sku));
    g.chooseRow("tesra_sub_01");
    g.d().seconds(0.2);
    g.d().screenshot(dir / "test_store_sheet.png");
    textsStandOut(g.d(), econtest::SHEET);
    g.d().click(econtest::CANCEL);
    g.d().seconds(0.5);
    g.d().click(std::string(econtest::STORE) + "/Panel/CloseButton");
    g.d().seconds(0.5);

    g.d().click("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout/DailyButton");
    g.waitFor("Puzzle");
    g.d().seconds(1);
    StarSlider* slider = StarSlider::Find(g.d().world());
    ASSERT_NE(slider, nullptr);
    for (int i = 0; i < 3; ++i) {
        slider->SetWaitingOnStar(true);
        slider->IncrementCount();
    }
    g.d().seconds(1.5);
    g.d().screenshot(dir / "star_slider.png");
}

} // namespace
