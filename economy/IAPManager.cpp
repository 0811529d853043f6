/*
 * Drives one purchase at a time between the game and the purchase service. AddProduct collects the
 * catalogue, InitializePurchasing stores the four callbacks and hands the catalogue over, and
 * products can be looked up only once OnInitialized has arrived. PurchaseProduct writes the
 * progress file and starts the request. The service then answers through ProcessPurchase or
 * OnPurchaseFailed, and either one deletes the file, which opens the way for the next purchase.
 */
#include "economy/IAPManager.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>

#include "core/LocalStorage.h"
#include "core/Log.h"
#include "engine/time/Clock.h"

namespace Pellix {

namespace {
// The current UTC date and time, "12/25/2026 04:30:00".
std::string utcNowText() {
    const auto t = static_cast<std::time_t>(engine::Clock::current().wallClock());
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The text takes 19 characters and its terminator, so 32 bytes are enough.
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &tm);
    return buf;
}

const char* typeName(Tesra::Sdk::ProductType t) {
    switch (t) {
    case Tesra::Sdk::ProductType::Consumable: return "Consumable";
    case Tesra::Sdk::ProductType::NonConsumable: return "NonConsumable";
    case Tesra::Sdk::ProductType::Subscription: return "Subscription";
    }
    // Reached for a value outside the enum, which AddProduct's cast from int can produce.
    return "Consumable";
}
} // namespace

void IAPManager::Log(const std::string& s) { Pellix::Log::Debug(s); }

void IAPManager::InitializePurchasing(InitSuccess initSuccess, InitFailure initFail, PurchaseSuccess purchaseSuccess,
                                      PurchaseFailure purchaseFail) {
    _initSuccess = std::move(initSuccess);
    _initFail = std::move(initFail);
    _purchaseSuccess = std::move(purchaseSuccess);
    _purchaseFail = std::move(purchaseFail);
    // The callbacks are in place before this call, since the service may answer from inside it.
    // With no products added it gets an empty list.
    _service.Initialize(_configuration.value_or(std::vector<Tesra::Sdk::ProductDefinition>{}), this);
}

void IAPManager::AddProduct(const std::string& ID, int type) {
    if (!_configuration) _configuration.emplace();
    // One identifier for every platform's store.
    _configuration->push_back({ID, ID, static_cast<Tesra::Sdk::ProductType>(type), true});
}

const Tesra::Sdk::Product* IAPManager::GetProduct(const std::string& ID) const {
    return _initialized ? _service.GetProduct(ID) : nullptr;
}

bool IAPManager::IAPProgressFileExists() const { return LocalStorage::FileExists(IN_PROGRESS_FILENAME); }

void IAPManager::PurchaseProduct(const std::string& productID) {
    const Tesra::Sdk::Product* product = GetProduct(productID);
    if (!product) {
        Log("IAPManager: " + productID + " was not found.");
        return;
    }
    if (!product->availableToPurchase) {
        Log("IAPManager: " + productID + " is not available for purchase.");
        return;
    }
    // A leftover file blocks new purchases until a success or a failure clears it.
    if (IAPProgressFileExists()) {
        Log("IAPManager: Progress file exists -- a purchase is already in progress.");
        return;
    }
    const nlohmann::json file = {{"product_id", productID}, {"timestamp", utcNowText()}};
    // Saved before the request, because an answer from inside InitiatePurchase deletes the file;
    // saved afterwards, it would stay and block the next purchase.
    LocalStorage::SaveFileData(IN_PROGRESS_FILENAME, file.dump());
    const auto& d = product->definition;
    Log("IAPManager: Initiating purchase for " + d.id + " " + (d.enabled ? "True" : "False") + " " + typeName(d.type) + " " +
        d.storeSpecificId + "  ");
    _service.InitiatePurchase(productID);
}

void IAPManager::ResumeIapRequest() {
    // Reuses the products and callbacks from earlier calls.
    _service.Initialize(_configuration.value_or(std::vector<Tesra::Sdk::ProductDefinition>{}), this);
}

void IAPManager::RestoreIAP(const std::function<void(bool)>& restoreCallback) {
    if (restoreCallback) restoreCallback(true);
}

void IAPManager::ClearInProgressPurchase(const Tesra::Sdk::Product& product) {
    Log("IAPManager: Clearing in-progress purchase");
    _service.ConfirmPendingPurchase(product.definition.id);
    LocalStorage::DeleteFile(IN_PROGRESS_FILENAME);
}

void IAPManager::OnInitialized() {
    _initialized = true;
    if (_initSuccess) _initSuccess();
}

void IAPManager::OnInitializeFailed(Tesra::Sdk::InitializationFailureReason reason) {
    if (_initFail) _initFail(Tesra::Sdk::ToString(reason));
}

Tesra::Sdk::ProcessingResult IAPManager::ProcessPurchase(const Tesra::Sdk::PurchaseEventArgs& args) {
    // The grant comes before the confirmation: if the callback throws, the purchase stays
    // unconfirmed and the progress file remains.
    if (_purchaseSuccess) _purchaseSuccess(args);
    ClearInProgressPurchase(args.purchasedProduct);
    return Tesra::Sdk::ProcessingResult::Pending;
}

void IAPManager::OnPurchaseFailed(const Tesra::Sdk::Product* product, Tesra::Sdk::PurchaseFailureReason reason) {
    const std::string why = Tesra::Sdk::ToString(reason);
    Log("IAPManager: OnPurchaseFailed! " + why);
    if (IAPProgressFileExists()) {
        std::string inFile;
        try {
            // A missing file or a missing key gives an empty id, and so does text that does not
            // parse; the id only feeds the log line below.
            inFile = nlohmann::json::parse(LocalStorage::GetFileData(IN_PROGRESS_FILENAME).value_or("{}")).value("product_id", "");
        } catch (const std::exception&) {
            inFile = "";
        }
        if (product)
            Log("IAPManager: Checking that failed product " + product->definition.id + " matches in-progress file " + inFile);
    }
    LocalStorage::DeleteFile(IN_PROGRESS_FILENAME);
    if (_purchaseFail) _purchaseFail(why);
}

} // namespace Pellix
