// The settings popup: music and sound switches stored in the account, the
// account id and the client version.

#include "UiFixture.h"

#include "ui/UiComponents.h"

#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Toggle.h"
#include "ui/PopupButton.h"
#include "ui/SettingsPopupWindow.h"

namespace uitest {
namespace {

// Opens the settings popup from a small title screen built by hand and checks it against the
// account in both directions. Stored values must show in the switches, and clicks on the switches
// must be written back and outlast a restart. The tests call addTitleScreen() before open(), since
// open() clicks the button made there. The membership test instead builds a bare
// SettingsPopupWindow and initialises it directly.
const std::string kPanel = "PopupsCanvas/SettingsPopup/Panel/";

class Settings : public UiTest {
protected:
    // A title screen with its settings button, wired by the UI installer.
    void addTitleScreen() {
        engine::GameObject* title = world().create("TitleScreen");
        title->addComponent<engine::Canvas>();
        engine::GameObject* b = title->createChild("SettingsButton");
        b->rect().setAnchor({1, 0});
        b->rect().anchoredPosition = {-100, 100};
        b->addComponent<engine::Image>();
        b->addComponent<engine::Button>();
        // The settings button is the one object to wire, so the first call returns 1. A repeated
        // call must leave it alone and return 0.
        ASSERT_EQ(InstallUi(world()), 1);
        EXPECT_EQ(InstallUi(world()), 0);  // once is enough
        d().frame();
    }
    void open() {
        d().click("TitleScreen/SettingsButton");
        d().seconds(0.4);
        ASSERT_EQ(pm().PopupCount, 1);
    }
    engine::Toggle& toggle(const char* row) {
        return d().object(kPanel + "Rows/" + row).requireComponent<engine::Toggle>();
    }
    // The switch as the player sees it: its "on" or its "off" picture.
    bool shownOn(const char* row) {
        bool on = d().activeSelf(kPanel + "Rows/" + row + "/On");
        bool off = d().activeSelf(kPanel + "Rows/" + row + "/Off");
        // Catches a row with both pictures showing or with neither, which reading "On" alone would
        // miss.
        EXPECT_NE(on, off) << row;
        return on;
    }
};

TEST_F(Settings, SwitchesShowTheStoredChoices) {
    // Stored before the popup exists, so the switch has to pick the value up on opening.
    account().SetValue("settings.music", 0, nullptr);
    addTitleScreen();
    open();
    EXPECT_FALSE(toggle("Music").isOn());
    EXPECT_FALSE(shownOn("Music"));
    EXPECT_TRUE(toggle("Sound").isOn());  // absent means on
    EXPECT_TRUE(shownOn("Sound"));
}

TEST_F(Settings, AccountIdAndClientVersion) {
    addTitleScreen();
    open();
    std::string id = account().AccountID().value();
    ASSERT_EQ(id.size(), 22u);
    // The popup shows only the first 10 of the id's 22 characters.
    EXPECT_EQ(d().text(kPanel + "Info/AccountID/Value"), id.substr(0, 10));
    EXPECT_EQ(d().text(kPanel + "Info/Version/Value"), "53");
}

TEST_F(Settings, SwitchingWritesTheAccountAndSurvivesARestart) {
    addTitleScreen();
    open();
    d().click(kPanel + "Rows/Music");
    d().click(kPanel + "Rows/Sound");
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(account().GetValue<int>("settings.music", -1), 0);
    EXPECT_EQ(account().GetValue<int>("settings.sound", -1), 0);
    EXPECT_FALSE(shownOn("Music"));
    EXPECT_FALSE(shownOn("Sound"));
    // Sound goes from on to 0 and back to 1 while Music stays at 0, so the restart below has one
    // switch of each kind to bring back.
    d().click(kPanel + "Rows/Sound");
    EXPECT_EQ(account().GetValue<int>("settings.sound", -1), 1);
    EXPECT_TRUE(shownOn("Sound"));
    d().click(kPanel + "CloseButton");
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);

    restart();
    EXPECT_EQ(account().GetValue<int>("settings.music", -1), 0);
    EXPECT_EQ(account().GetValue<int>("settings.sound", -1), 1);
    addTitleScreen();
    open();
    EXPECT_FALSE(toggle("Music").isOn());
    EXPECT_TRUE(toggle("Sound").isOn());
}

TEST_F(Settings, MembershipLabelsFollowTheAccount) {
    engine::GameObject* o = world().create("Popup");
    auto& w = o->addComponent<SettingsPopupWindow>();
    engine::GameObject* on = o->createChild("On");
    engine::GameObject* off = o->createChild("Off");
    // The labels are assigned before Initialize(), which leaves them matching the account: with no
    // subscription stored, "Off" shows.
    w.subscriptionOn = on;
    w.subscriptionOff = off;
    w.Initialize(pm().PopupCanvas());
    d().frame();
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    account().SetValue("meta.subscription_active", 1, nullptr);
    // No frame has run since SetValue, so the labels must switch within that call.
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    // Gone with the popup, the watch no longer runs.
    w.closePopup();
    d().frame();
    EXPECT_EQ(pm().PopupCount, 0);
    // Both labels were destroyed with the popup, so there is nothing left to compare. A watch
    // still registered would run here against destroyed objects.
    account().SetValue("meta.subscription_active", 0, nullptr);
}

} // namespace
} // namespace uitest
