#pragma once
// The economy's popups and buttons: the daily reward popup, the test store's
// confirmation sheet and the shop button that opens the store.

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

namespace engine {
class Text;
class World;
} // namespace engine
namespace Pellix {
class AccountManager;
}

// Pays the daily login reward when the player closes it. An account reset
// while it is open closes it without paying.
class DailyRewardPopup : public PopupWindow {
public:
    static constexpr const char* OK_BUTTON = "BackgroundDarken/PopupContents/LayoutPopup/LayoutVerticalContent/LayoutButtonOk";
    engine::Ref<engine::Text> dailyRewardText;
    engine::Ref<engine::Button> okButton;

    void Initialize(engine::Canvas* parentCanvas) override;
    void closePopup() override;
    const char* typeName() const override { return "DailyRewardPopup"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void onAccountReset(Pellix::AccountManager* const&);
    void unsubscribe();
    ButtonBinding _ok;
    bool _subscribed = false;
    bool _resetting = false;
};

// The test store's confirmation sheet, drawn above the game and its popups.
class TestStoreSheet : public engine::Component {
public:
    static constexpr const char* TEMPLATE = "TestStoreSheet";
    static constexpr const char* CANVAS = "TestStoreCanvas";
    static constexpr const char* NOTICE = "Test purchase \u2014 no money is taken";

    engine::Ref<engine::Text> titleText, priceText, noticeText;
    engine::Ref<engine::Button> confirmButton, cancelButton;

    // Shows the sheet for a product; `answer` hears true (buy) or false (cancel) once.
    static TestStoreSheet* Open(engine::World& world, const std::string& title, const std::string& price,
                                std::function<void(bool)> answer);
    void Answer(bool confirmed);

    const char* typeName() const override { return "TestStoreSheet"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    std::function<void(bool)> _answer;
    ButtonBinding _confirm, _cancel;
};

