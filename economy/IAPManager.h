#pragma once
// Pellix::IAPManager — the wrapper around the purchase service: registers
// the products, starts a purchase, keeps the "IAP_InProgress" file while one
// is outstanding (so an interrupted purchase is finished later), and reports
// success and failure through the callbacks it was initialised with.
//
// A completed purchase is answered "pending" to the service and confirmed
// only after the purchase-succeeded callback has granted it, so a purchase
// interrupted before its grant is handed over again after the next
// initialisation (ResumeIapRequest).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/PurchaseService.h"

namespace Pellix {

class IAPManager : public Tesra::Sdk::IPurchaseListener {
public:
    static constexpr const char* IN_PROGRESS_FILENAME = "IAP_InProgress";

    using InitSuccess = std::function<void()>;
    using InitFailure = std::function<void(const std::string& reason)>;
    using PurchaseSuccess = std::function<void(const Tesra::Sdk::PurchaseEventArgs&)>;
    using PurchaseFailure = std::function<void(const std::string& reason)>;

    explicit IAPManager(Tesra::Sdk::IPurchaseService& service) : _service(service) {}

    void InitializePurchasing(InitSuccess initSuccess, InitFailure initFail, PurchaseSuccess purchaseSuccess,
                              PurchaseFailure purchaseFail);
    void AddProduct(const std::string& ID, int type);
    const Tesra::Sdk::Product* GetProduct(const std::string& ID) const;
    void PurchaseProduct(const std::string& productID);
    bool IAPProgressFileExists() const;
    void ResumeIapRequest();
    void RestoreIAP(const std::function<void(bool)>& restoreCallback);
    void ClearInProgressPurchase(const Tesra::Sdk::Product& product);

    // The service's listener.
    void OnInitialized() override;
    void OnInitializeFailed(Tesra::Sdk::InitializationFailureReason reason) override;
    Tesra::Sdk::ProcessingResult ProcessPurchase(const Tesra::Sdk::PurchaseEventArgs& args) override;
    void OnPurchaseFailed(const Tesra::Sdk::Product* product, Tesra::Sdk::PurchaseFailureReason reason) override;

    // Writes the line unchanged to the game's log.
    static void Log(const std::string& s);

    Tesra::Sdk::IPurchaseService& Service() { return _service; }

private:
    Tesra::Sdk::IPurchaseService& _service;
    std::optional<std::vector<Tesra::Sdk::ProductDefinition>> _configuration;
    bool _initialized = false;
    InitSuccess _initSuccess;
    InitFailure _initFail;
    PurchaseSuccess _purchaseSuccess;
    PurchaseFailure _purchaseFail;
};

} // namespace Pellix
