#pragma once
// UiServices — what the UI layer reaches outside itself: the player's
// account and the client version. The application installs them once at
// start-up and a test installs its own:
//
//   UiServices::Install({&app.Account(), app.CLIENT_VERSION()});
//
// Components read them through UiServices::Get(), which is nullptr while
// none are installed (the UI then shows defaults and stores nothing).

#include <functional>

namespace Pellix {
class AccountManager;
}

struct UiServices {
    Pellix::AccountManager* account = nullptr;
    int clientVersion = 0;
    // Starts a new account with the game's defaults and shows the title
    // screen (after the old data was set aside); empty: not offered.
    std::function<void()> startNewAccount{};

    static void Install(UiServices services);
    static void Uninstall();
    static UiServices* Get();

    // The account once its document is loaded, else nullptr.
    static Pellix::AccountManager* LoadedAccount();
};
