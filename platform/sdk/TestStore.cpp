/*
 * Runs a purchase from the confirmation sheet to the listener across two threads.
 * InitiatePurchase() opens the sheet, a confirmed answer queues a job, worker() turns it into a
 * ledger entry and an outcome, and Pump() hands outcomes to the listener. The mutex guards the
 * jobs, the outcomes, the ledger and the stop flag; products, listener and sheet state are used
 * without it and belong to the main thread. Results of Initialize() and refused purchases take the
 * same outcome queue, so the listener hears them from Pump() too.
 */
#include "platform/sdk/TestStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "core/Log.h"
#include "engine/storage/Storage.h"

namespace Tesra::Sdk {
namespace fs = std::filesystem;

// Unknown leaves the switch for the last return, which also gives a text for a value outside the
// enum.
const char* ToString(PurchaseFailureReason r) {
    switch (r) {
    case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid: return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled: return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
    case PurchaseFailureReason::DuplicateTransaction: return "DuplicateTransaction";
    case PurchaseFailureReason::Unknown: break;
    }
    return "Unknown";
}

const char* ToString(InitializationFailureReason r) {
    switch (r) {
    case InitializationFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
    case InitializationFailureReason::NoProductsAvailable: return "NoProductsAvailable";
    case InitializationFailureReason::AppNotKnown: break;
    }
    return "AppNotKnown";
}

// The thread is the last member declared, so the mutex, queues and flags exist before worker()
// touches them.
TestStore::TestStore() : _thread([this] { worker(); }) {}

// Clearing the alive flag turns a late answer from the sheet into a no-op. The stop flag is set
// under the lock so the worker cannot miss it between its test and its wait. Jobs not yet
// processed are dropped without reaching the ledger.
TestStore::~TestStore() {
    *_alive = false;
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

std::string TestStore::PriceText(double price) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "$%.2f", price);
    return buf;
}

void TestStore::AddListing(const std::string& id, const std::string& title, double price) {
    _listings[id] = {title, price};
}

void TestStore::loadLedger() {
    std::lock_guard lock(_mutex);
    if (_ledgerLoaded) return;
    // Set before reading, so a second Initialize() does not append the same entries again, nor
    // retry a file that failed.
    _ledgerLoaded = true;
    const fs::path file = engine::Storage::dataDir() / LEDGER_FILENAME;
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    try {
        std::string text;
        if (FILE* f = std::fopen(file.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
            std::fclose(f);
        }
        const nlohmann::json j = nlohmann::json::parse(text);
        for (const auto& e : j.at("pending"))
            _ledger.push_back({e.at("transaction").get<std::string>(), e.at("product").get<std::string>()});
    } catch (const std::exception& e) {
        Pellix::Log::Warning(std::string("TestStore: the ledger could not be read: ") + e.what());
    }
}

// The caller must hold the mutex: this walks the ledger without locking. The whole ledger is
// written each time, so an emptied one leaves an empty "pending" list.
void TestStore::saveLedgerLocked() const {
    nlohmann::json pending = nlohmann::json::array();
    for (const Pending& p : _ledger) pending.push_back({{"transaction", p.transactionID}, {"product", p.productId}});
    const nlohmann::json doc = {{"pending", pending}};
    engine::AtomicFile::write(engine::Storage::dataDir() / LEDGER_FILENAME, doc.dump());
}

std::string TestStore::newTransactionID() {
    static std::mt19937_64 rng{std::random_device{}()};
    char buf[40];
    std::snprintf(buf, sizeof buf, "TEST-%016llx", static_cast<unsigned long long>(rng()));
    return buf;
}

void TestStore::Initialize(const std::vector<ProductDefinition>& products, IPurchaseListener* listener) {
    loadLedger();
    _listener = listener;
    _products.clear();
    for (const ProductDefinition& d : products) {
        // Listings are looked up by the store's id when there is one, but the product is filed
        // under the game's id, which later calls use. A product without a listing is skipped; a
        // disabled one stays known but cannot be bought.
        auto l = _listings.find(d.storeSpecificId.empty() ? d.id : d.storeSpecificId);
        if (l == _listings.end()) continue;
        Product p;
        p.definition = d;
        p.metadata.localizedTitle = l->second.first;
        p.metadata.localizedDescription = l->second.first;
        p.metadata.localizedPrice = l->second.second;
        p.metadata.localizedPriceString = PriceText(l->second.second);
        p.metadata.isoCurrencyCode = "USD";
        p.availableToPurchase = d.enabled;
        _products[d.id] = std::move(p);
    }
    if (_products.empty()) {
        post({Outcome::InitFailed, {}, {}, PurchaseFailureReason::Unknown});
        return;
    }
    // Queued ahead of the ledger's purchases so the listener hears OnInitialized first. post()
    // takes the mutex itself, so the lock below may only come after it.
    post({Outcome::Initialized, {}, {}, PurchaseFailureReason::Unknown});
    std::lock_guard lock(_mutex);
    for (const Pending& p : _ledger) _done.push_back({Outcome::Purchased, p.transactionID, p.productId, {}});
}

// The pointer refers into the product map, which the next Initialize() clears.
const Product* TestStore::GetProduct(const std::string& id) const {
    if (!_initialized) return nullptr;
    auto it = _products.find(id);
    return it == _products.end() ? nullptr : &it->second;
}

void TestStore::InitiatePurchase(const std::string& productId) {
    // Failures are queued, so the listener is never called from inside InitiatePurchase().
    auto fail = [&](PurchaseFailureReason r) { post({Outcome::Failed, {}, productId, r}); };
    const Product* product = GetProduct(productId);
    if (!_listener || !_initialized) return fail(PurchaseFailureReason::PurchasingUnavailable);
    if (!product || !product->availableToPurchase) return fail(PurchaseFailureReason::ProductUnavailable);
    if (_sheetOpen) return fail(PurchaseFailureReason::ExistingPurchasePending);
    if (!sheet) return fail(PurchaseFailureReason::PurchasingUnavailable);
    // Set before the call because the sheet may answer at once, and the answer is ignored unless
    // this is true.
    _sheetOpen = true;
    std::weak_ptr<bool> alive = _alive;
    sheet(*product, [this, alive, productId](bool confirmed) {
        if (alive.expired() || !*alive.lock()) return;
        if (!_sheetOpen) return;  // answered already
        _sheetOpen = false;
        if (!confirmed) {
            post({Outcome::Failed, {}, productId, PurchaseFailureReason::UserCancelled});
            return;
        }
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back({productId, _declineNext});
        }
        // Used up by a confirmed payment only; a cancelled sheet leaves it set for the next one.
        _declineNext = false;
        _wake.notify_all();
    });
}

// Works by product, so two unconfirmed purchases of the same product both leave the ledger. The
// file is written only when something was removed.
void TestStore::ConfirmPendingPurchase(const std::string& productId) {
    std::lock_guard lock(_mutex);
    const size_t before = _ledger.size();
    std::erase_if(_ledger, [&](const Pending& p) { return p.productId == productId; });
    if (_ledger.size() != before) saveLedgerLocked();
}

void TestStore::post(Outcome o) {
    std::lock_guard lock(_mutex);
    _done.push_back(std::move(o));
}

// Counts all queued outcomes, including initialisation results and failures, not just purchases.
size_t TestStore::DeliveriesWaiting() const {
    std::lock_guard lock(_mutex);
    return _done.size();
}

std::vector<std::string> TestStore::PendingTransactions() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const Pending& p : _ledger) out.push_back(p.transactionID);
    return out;
}

void TestStore::worker() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
        if (_stop) return;
        // Jobs run one at a time: at 0.25 seconds each, two take about half a second. The wait
        // below releases the mutex, so the main thread can go on queuing, and only the stop flag
        // ends it early.
        Job job = _jobs.front();
        _jobs.pop_front();
        // The payment takes a moment, as a store's server would.
        if (_wake.wait_for(lock, std::chrono::duration<double>(processingSeconds), [this] { return _stop; })) return;
        if (job.decline) {
            _done.push_back({Outcome::Failed, {}, job.productId, PurchaseFailureReason::PaymentDeclined});
            continue;
        }
        Pending paid{newTransactionID(), job.productId};
        // Recorded before the outcome is queued, so a purchase the listener sees is already in the
        // ledger.
        _ledger.push_back(paid);
        try {
            saveLedgerLocked();
        } catch (const std::exception& e) {
            // The payment went through; the hand-over below still grants it in this run.
            Pellix::Log::Warning(std::string("TestStore: the ledger could not be written: ") + e.what());
        }
        _done.push_back({Outcome::Purchased, paid.transactionID, paid.productId, {}});
    }
}

void TestStore::Pump() {
    std::deque<Outcome> ready;
    {
        std::lock_guard lock(_mutex);
        if (_hold || _done.empty()) return;
        // Taking the whole queue lets the listener run without the mutex, which it needs free to
        // call InitiatePurchase() or ConfirmPendingPurchase(). What those calls queue waits for
        // the next Pump().
        ready.swap(_done);
    }
    for (Outcome& o : ready) {
        IPurchaseListener* l = _listener;
        if (!l) continue;
        switch (o.kind) {
        case Outcome::Initialized:
            _initialized = true;
            l->OnInitialized();
            break;
        case Outcome::InitFailed:
            _initialized = false;
            l->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable);
            break;
        case Outcome::Failed: {
            auto it = _products.find(o.productId);
            l->OnPurchaseFailed(it == _products.end() ? nullptr : &it->second, o.reason);
            break;
        }
        case Outcome::Purchased: {
            auto it = _products.find(o.productId);
            if (it == _products.end()) break;  // stays in the ledger for a store that knows it
            // The arguments hold a copy of the product, so they outlast a change to the product
            // map during the call.
            PurchaseEventArgs args{it->second, o.transactionID, true};
            // Complete removes just this transaction, unlike ConfirmPendingPurchase(). Pending
            // leaves the entry in place, and the next Initialize() queues it again with the same
            // transaction id.
            if (l->ProcessPurchase(args) == ProcessingResult::Complete) {
                std::lock_guard lock(_mutex);
                std::erase_if(_ledger, [&](const Pending& p) { return p.transactionID == o.transactionID; });
                saveLedgerLocked();
            }
            break;
        }
        }
    }
}

} // namespace Tesra::Sdk
