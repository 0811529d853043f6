#pragma once
// EconomyServices — what the store, the purchase flow and the daily rewards
// reach outside themselves: the account, the gold award and the server
// synchronisation of the account rules, the telemetry stream, the purchase
// manager and the sound events. The application installs them once at
// start-up (GameApp::InstallServices) and a test may install its own:
//
//   EconomyServices::Install({.account = &app.Account(), .awardGold = ..., ...});
//
// Components built from layouts read them through EconomyServices::Get(),
// which is nullptr while none are installed.

#include <functional>
#include <string>

#include "audio/EventParams.h"
#include "audio/content/Event.h"

namespace Pellix {
class AccountManager;
class Document;
namespace LogStream {
class Stream;
}
} // namespace Pellix
class PurchaseManager;
class DailyRewardMgr;
class IronsourceManager;
namespace Tesra::Sdk {
class HouseAds;
}

struct EconomyServices {
    // What the game server records of a granted purchase.
    struct PurchaseRecord {
        std::string transaction, sku, store;
        double price = 0;
    };
    using RecordDone = std::function<void(bool held)>;
    Pellix::AccountManager* account = nullptr;
    // The account rules' gold award (amount, context, doubleIfSubscribed).
    std::function<void(int, const std::string&, bool)> awardGold;
    // The account rules' synchronisation with the server (afterResolve false).
    std::function<void()> syncWithServer;
    // The cohort of the named experiment; empty when there is none.
    std::function<std::string(const std::string&)> experimentCohort;
    Pellix::LogStream::Stream* logStream = nullptr;
    ::PurchaseManager* purchaseManager = nullptr;
    // Reports a granted purchase to the game server; `done(true)` once the
    // server holds its record (also when it held it already). Empty while
    // no game server is configured.
    std::function<void(const PurchaseRecord&, RecordDone done)> recordPurchase;
    ::DailyRewardMgr* dailyRewardMgr = nullptr;
    // The ad manager, and the house ads behind it (their banner strip reads
    // whether a banner is to be seen).
    ::IronsourceManager* ads = nullptr;
    Tesra::Sdk::HouseAds* houseAds = nullptr;
    // Sees every sound event the economy plays (tests, diagnostics).
    std::function<void(Audio::Event, const Pellix::Audio::EventParams&)> soundObserver;

    static void Install(EconomyServices services);
    static void Uninstall();
    static EconomyServices* Get();

    // Shorthands; each does nothing (or gives null) while its piece is missing.
    static Pellix::AccountManager* Account();
    static void AwardGold(int amount, const std::string& context, bool doubleIfSubscribed);
    static void SyncWithServer();
    static void WriteEvent(const std::string& name, const Pellix::Document& fields);
    static void Sound(Audio::Event e, const Pellix::Audio::EventParams& params = {});
};
