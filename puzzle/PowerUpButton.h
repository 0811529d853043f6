#pragma once
// The three hint power-ups on the puzzle screen, and the target mode's
// cancel button. A use is paid with a token of the button's own kind while
// the player holds one ("funds.random_tip", "funds.target_tip",
// "funds.multi_tip"), otherwise with gold ("funds.gold").
//
// Children the button drives:
//   Counter          shown while tokens are held (its child Text: "3", "99+")
//   Counter/Panel    tinted with the region's theme colour
//   Cost             shown with no tokens (its child Text: the gold price)
// The button is hidden while the account has no token key at all.

#include <string>

#include "account/AccountWatcher.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace engine {
class Button;
}

class PowerUpButton : public engine::Component {
public:
    int count = -1;        // tokens held; -1 when the account has no such key
    int cost = 0;          // gold price of one use without a token
    std::string fundKey;   // the account key of the token count

    // Whether one use can be paid; unless validateOnly, pays it.
    bool validate(bool validateOnly);
    virtual void onClicked();
    void updateUI();
    void updateColor(engine::Color color);
    virtual void doAction() = 0;
    // Opens the store for a player who cannot pay for a use.
    static void OpenStore();

    // "99+" from 100 on.
    static std::string CounterText(int count);

protected:
    PowerUpButton(int cost_, std::string fundKey_) : cost(cost_), fundKey(std::move(fundKey_)) {}
    void awake() override;
    void onDestroy() override;

private:
    void onFundChanged(const Pellix::AccountModification<int>& mod);
    Pellix::AccountWatcher _watcher;
    int _clickId = 0;
    bool _watching = false;
};

// Random tip: uncovers one random hidden letter.
class PowerUp1Button : public PowerUpButton {
public:
    PowerUp1Button() : PowerUpButton(100, "funds.random_tip") {}
    void doAction() override;
    const char* typeName() const override { return "PowerUp1Button"; }
};

// Target tip: the player taps the tile to uncover.
class PowerUp2Button : public PowerUpButton {
public:
    PowerUp2Button() : PowerUpButton(200, "funds.target_tip") {}
    void onClicked() override;
    void doAction() override {}
    const char* typeName() const override { return "PowerUp2Button"; }
};

// Multi tip: uncovers five random hidden letters.
class PowerUp3Button : public PowerUpButton {
public:
    PowerUp3Button() : PowerUpButton(300, "funds.multi_tip") {}
    void doAction() override;
    const char* typeName() const override { return "PowerUp3Button"; }
};

// Leaves target mode.
class PowerUp2CancelButton : public engine::Component {
public:
    void onClicked();
    const char* typeName() const override { return "PowerUp2CancelButton"; }

protected:
    void awake() override;
};
