#pragma once
// TestStore — the game's own purchase store for the desktop: a real store
// behind IPurchaseService in which no money changes hands. Buying shows the
// store's confirmation sheet ("Test purchase — no money is taken", the
// price, confirm or cancel); a confirmed purchase is processed on the
// store's worker thread, recorded in the store's ledger (the file "TestStore"
// in the data folder, replaced atomically) and handed to the main thread
// through a locked queue that Pump() drains once per frame.
//
// A purchase stays in the ledger until the game confirms it
// (ConfirmPendingPurchase): one that was paid but not confirmed when the game
// was killed is handed over again after the next Initialize, in this run or
// a later one. Every hand-over carries the purchase's transaction id, so the
// game can tell a repeated delivery from a new purchase.
//
//   TestStore store;
//   store.AddListing("tesra_small_01", "250 Gold", 0.99);
//   store.sheet = [](const Product& p, std::function<void(bool)> answer) { ...; answer(true); };
//   store.Initialize(products, &listener);
//   store.InitiatePurchase("tesra_small_01");
//   ... each frame: store.Pump();

#include "platform/sdk/PurchaseService.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Tesra::Sdk {

class TestStore : public IPurchaseService {
public:
    static constexpr const char* LEDGER_FILENAME = "TestStore";

    // Shows the confirmation sheet for a product; `answer(true)` buys it,
    // `answer(false)` cancels. Without a sheet nothing can be bought.
    using Sheet = std::function<void(const Product&, std::function<void(bool)> answer)>;
    Sheet sheet;

    // How long the worker takes to process a payment (wall-clock seconds).
    double processingSeconds = 0.25;

    TestStore();
    ~TestStore() override;
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    // What the store's console lists for a product: its title and US dollar
    // price. A product without a listing is unknown to the store.
    void AddListing(const std::string& id, const std::string& title, double price);

    void Initialize(const std::vector<ProductDefinition>& products, IPurchaseListener* listener) override;
    bool IsInitialized() const override { return _initialized; }
    const Product* GetProduct(const std::string& id) const override;
    void InitiatePurchase(const std::string& productId) override;
    void ConfirmPendingPurchase(const std::string& productId) override;
    void Pump() override;

    // ---- test hooks ----
    // While held, finished work waits in the queue instead of being handed over.
    void HoldDeliveries(bool hold) { _hold = hold; }
    // The next confirmed payment is declined by the worker.
    void DeclineNextPayment() { _declineNext = true; }
    // Hand-overs finished by the worker and waiting for Pump().
    size_t DeliveriesWaiting() const;
    // Purchases in the ledger (paid, not confirmed by the game).
    std::vector<std::string> PendingTransactions() const;
    // True while a confirmation sheet is waiting for its answer.
    bool SheetOpen() const { return _sheetOpen; }

    // "$0.99"
    static std::string PriceText(double price);

private:
    struct Pending {
        std::string transactionID;
        std::string productId;
    };
    struct Outcome {
        enum Kind { Initialized, InitFailed, Purchased, Failed } kind;
        std::string transactionID;
        std::string productId;
        PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
    };
    struct Job {
        std::string productId;
        bool decline = false;
    };

    void worker();
    void post(Outcome o);
    void loadLedger();
    void saveLedgerLocked() const;
    std::string newTransactionID();

    std::map<std::string, std::pair<std::string, double>> _listings;
    std::map<std::string, Product> _products;
    IPurchaseListener* _listener = nullptr;
    bool _initialized = false;
    bool _sheetOpen = false;
    bool _hold = false;
    bool _declineNext = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // for answers of a sheet that outlives the store

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::deque<Outcome> _done;
    std::vector<Pending> _ledger;
    bool _ledgerLoaded = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace Tesra::Sdk
