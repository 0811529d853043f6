#pragma once
// The real game for the economy's tests: a returning player's data folder,
// the way into the store, the test store's sheet, and what the account and
// the telemetry files say afterwards.

#include "../app/AppTestSupport.h"

#include <filesystem>
#include <string>

#include "account/AccountManager.h"
#include "core/LocalStorage.h"
#include "economy/IAPManager.h"
#include "economy/PurchaseManager.h"
#include "platform/sdk/TestStore.h"
#include "puzzle/BoardMgr.h"
#include "ui/FlyingGold.h"
#include "ui/PopupManager.h"

namespace econtest {

namespace fs = std::filesystem;

constexpr const char* TITLE_SHOP = "TitleScreen/ImageSafeScreen/GameLayout/Header/ButtonShop";
constexpr const char* STORE = "PopupsCanvas/StorePopup";
constexpr const char* ROWS = "PopupsCanvas/StorePopup/Panel/StoreContentsManager/Viewport/Content";
constexpr const char* SHEET = "TestStoreCanvas/TestStoreSheet";
constexpr const char* CONFIRM = "TestStoreCanvas/TestStoreSheet/Sheet/Buttons/ConfirmButton";
constexpr const char* CANCEL = "TestStoreCanvas/TestStoreSheet/Sheet/Buttons/CancelButton";
// The first row a level-2 player sees: 1380 gold and two of each tip for $5.99.
constexpr const char* BUNDLE = "tesra_large_06";
constexpr int BUNDLE_GOLD = 1380;

// A returning player's account, last changed at `lut` (Unix seconds).
inline void writePlayer(const fs::path& data, int level, int gold, const std::string& extra = "", double lut = 1767225600) {
    std::ofstream(data / "Account") << R"({"_aid":"AAAAAAAAAAAAAAAAAAAAAA","_pid":"BBBBBBBBBBBBBBBBBBBBBB","_dob":1767225600,"_lut":)"
                                    << static_cast<long long>(lut) << R"(,"funds":{"gold":)" << gold
                                    << R"(,"random_tip":0,"target_tip":0,"multi_tip":0},"progression":{"level":)" << level
                                    << R"(,"apex":)" << level << "}" << extra << "}";
}

// Every telemetry line the game wrote into the data folder's event chunks.
inline std::string telemetry(const fs::path& data) {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(data))
        if (e.is_regular_file() && fs::relative(e.path(), data).string().find("events") != std::string::npos)
            all += apptest::readAll(e.path());
    return all;
}

class EconomyGame : public apptest::Game {
public:
    explicit EconomyGame(const fs::path& data, double wallClock = 1767268800 /* 2026-01-01 12:00 UTC */,
                         engine::testing::Driver::Options window = {})
        : Game(data, window, Tutorials::None) {
        driver->clock().setWallClock(wallClock);
    }
    Pellix::AccountManager& account() { return app().Account(); }
    Tesra::Sdk::TestStore& store() { return app().TestStore(); }
    PurchaseManager& purchases() { return app().PurchaseManager(); }
    long long gold() { return account().GetValue<long long>("funds.gold", 0); }
    bool inProgress() { return Pellix::LocalStorage::FileExists(Pellix::IAPManager::IN_PROGRESS_FILENAME); }

    // The game up to the title screen with the purchase service ready.
    void start() {
        load();
        waitFor("Title");
        d().waitUntil("the purchase service", [&] { return purchases().Initialized(); });
    }
    void openStore() {
        d().click(TITLE_SHOP);
        d().seconds(0.5);
    }
    std::string row(const std::string& sku) { return std::string(ROWS) + "/" + sku; }
    // Row click to the confirmation sheet.
    void chooseRow(const std::string& sku) {
        d().click(row(sku));
        d().frame();
    }
    // From the title screen into the campaign's puzzle, and every word spelled.
    void toPuzzle() {
        d().click(apptest::Game::TITLE_PLAY);
        waitFor("Puzzle");
        d().seconds(1);
    }
    BoardMgr& board() { return d().world().require("Board").requireComponent<BoardMgr>(); }
    void solve() {
        std::vector<std::string> words;
        for (const Word& w : board().GetLevelWords()) words.push_back(w.Text());
        for (const std::string& w : words) {
            spell(w);
            d().seconds(0.3);
        }
        d().waitUntil("the board to complete", [&] { return board().Completed(); });
    }
    void waitForDeliveries(size_t n) {
        d().waitUntil("the test store's worker", [&] { return store().DeliveriesWaiting() >= n; });
    }
};

} // namespace econtest
