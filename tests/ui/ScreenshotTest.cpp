// Headless pictures of the popup layer over the title screen, for review:
// a popup, a toast, coins in flight and the settings popup. Written to the
// build's test-artefacts/ui/; each is also checked at a few pixels so a layer
// that draws nothing fails.

#include "GameScreens.h"

#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Image.h"
#include "ui/ConfirmCancelPopup.h"
#include "tests/support/Artefacts.h"
#include "ui/FlyingGold.h"
#include "tests/support/TextContrast.h"

#include <cstdio>
#include <functional>

namespace uitest {
namespace {

class Shots : public GameScreens {
protected:
    void SetUp() override {
        GameScreens::SetUp();
        dir = engine::testing::artefactDir("ui");
        setAccountValue(account(), "funds.gold", 1250);
        showTitle();
        d().seconds(0.5);  // the gold counter counts up to the account's gold
    }
    fs::path shot(const std::string& name) {
        fs::path p = dir / (name + ".png");
        d().screenshot(p);
        EXPECT_TRUE(fs::exists(p));
        return p;
    }
    // Close to a colour, per channel.
    static bool near(engine::Color c, engine::Color want, float tol = 0.12f) {
        return std::fabs(c.r - want.r) < tol && std::fabs(c.g - want.g) < tol && std::fabs(c.b - want.b) < tol;
    }
    fs::path dir;
};

TEST_F(Shots, ConfirmPopupOverTheTitleScreen) {
    ConfirmCancelPopup::Config cfg;
    cfg.title = "Leave Tesra?";
    cfg.body = "Your progress is saved.\nSee you soon!";
    cfg.confirm = "Quit";
    cfg.cancel = "Stay";
    pm().ShowConfirmCancelPopup(cfg);
    d().seconds(0.5);
    shot("popup");
    // The panel's cream body in the middle of the screen.
    EXPECT_TRUE(near(d().pixelAt({540, 820}), {1.0f, 0.97f, 0.91f})) ;
}

TEST_F(Shots, ToastAtTheTop) {
    toasts().ShowToast("NOTE pays 10 gold", "Bonus word!");
    d().seconds(0.7);
    shot("toast");
    // The plum panel at the top, below the header.
    EXPECT_TRUE(near(d().pixelAt({140, 300}), {0.18f, 0.145f, 0.32f}));
}

TEST_F(Shots, CoinsInFlight) {
    // The coins' gold, on the way from the spawn point up to the counter.
    auto gold = [](engine::Color c) { return c.r > 0.85f && c.g > 0.6f && c.g < 0.88f && c.b < 0.4f; };
    const engine::Vec2 pathFrom{0, 850}, pathTo{540, 1600};
    const int before = d().countPixels(pathFrom, pathTo, gold);
    engine::Vec2 from = d().toWindow({300, 1500});
    FlyingGold::Find(world())->SpawnCoins(60, FlyingGold::Vec3{from.x, from.y, 0});
    d().seconds(0.55);
    shot("coins");
    const int during = d().countPixels(pathFrom, pathTo, gold);
    EXPECT_EQ(before, 0) << "nothing gold there on the title screen alone";
    EXPECT_GT(during, 3000) << "sixty coins cover a good part of their way";
}

TEST_F(Shots, SettingsPopup) {
    setAccountValue(account(), "settings.sound", 0);
    pm().CreatePopup("SettingsPopup");
    d().seconds(0.5);
    shot("settings");
    EXPECT_TRUE(near(d().pixelAt({540, 580}), {1.0f, 0.96f, 0.88f})) << "the cream panel between the two switches";
}

// Every text shown on a popup stands out from what is behind it (4.5:1).
TEST_F(Shots, PopupTextsStandOut) {
    auto checkAll = [&](const std::string& root) {
        int measured = 0;
        std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
            if (!o.activeInHierarchy()) return;
            if (auto* t = o.getComponent<engine::Text>(); t && t->enabled() && !t->text().empty()) {
                float c = engine::testing::textContrast(d(), o.path());
                std::printf("contrast %5.2f  %s\n", c, o.path().c_str());
                EXPECT_GE(c, 4.5f) << o.path();
                ++measured;
            }
            for (auto& c : o.children()) walk(*c);
        };
        walk(d().object(root));
        EXPECT_GE(measured, 2) << root;
    };
    pm().CreatePopup("SettingsPopup");
    d().seconds(0.6);
    checkAll("PopupsCanvas/SettingsPopup");
    d().back();
    d().seconds(0.5);
    ConfirmCancelPopup::Config cfg;
    cfg.title = "Leave Tesra?";
    cfg.body = "Your progress is saved.";
    cfg.confirm = "Quit";
    cfg.cancel = "Stay";
    pm().ShowConfirmCancelPopup(cfg);
    d().seconds(0.6);
    checkAll("PopupsCanvas/ConfirmCancelPopup");
    d().back();
    d().seconds(0.5);
    toasts().ShowToast("NOTE pays 10 gold", "Bonus word!");
    d().seconds(0.7);
    checkAll("PopupsCanvas/Toast");
}

} // namespace
} // namespace uitest
