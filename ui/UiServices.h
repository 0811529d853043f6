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
#include <string>

namespace Pellix {
class AccountManager;
class Document;
class TesraAccount;
} // namespace Pellix

struct UiServices {
    Pellix::AccountManager* account = nullptr;
    int clientVersion = 0;
    // Starts a new account with the game's defaults and shows the title
    // screen (after the old data was set aside); empty: not offered.
    std::function<void()> startNewAccount{};
    // The game's account rules (the conflict popup syncs through them).
    Pellix::TesraAccount* tesraAccount = nullptr;
    // Telemetry: a "clientLog" record, an event, and sending what is written.
    std::function<void(const std::string& message, const Pellix::Document& fields)> writeLog{};
    std::function<void(const std::string& name, const Pellix::Document& fields)> writeEvent{};
    std::function<void()> flushLog{};
    // Whether the title screen is fully shown, and the way back to it from
    // a puzzle (the board on screen is dropped).
    std::function<bool()> isTitleScreenVisible{};
    std::function<void()> leavePuzzleForTitle{};
    // Ends the tutorial step showing, if any.
    std::function<void()> endTutorial{};

    static void Install(UiServices services);
    static void Uninstall();
    static UiServices* Get();

    // The account once its document is loaded, else nullptr.
    static Pellix::AccountManager* LoadedAccount();
};
