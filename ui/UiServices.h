#pragma once
// UiServices — what the UI layer reaches outside itself: the player's
// account and the client version. The application installs them once at
// start-up and a test installs its own:
//
//   UiServices::Install({&app.Account(), app.CLIENT_VERSION()});
//
// Components read them through UiServices::Get(), which is nullptr while
// none are installed (the UI then shows defaults and stores nothing).

namespace Pellix {
class AccountManager;
}

struct UiServices {
    Pellix::AccountManager* account = nullptr;
    int clientVersion = 0;

    static void Install(UiServices services);
    static void Uninstall();
    static UiServices* Get();

    // The account once its document is loaded, else nullptr.
    static Pellix::AccountManager* LoadedAccount();
};
