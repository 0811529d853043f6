#pragma once
// The interface between the game's purchase wrapper and a purchase store.
// The wrapper registers its products, initialises the service with itself as
// listener, and asks it to buy; the service reports back on the main thread
// (from its Pump(), called once per frame).
//
// A completed purchase is handed over through ProcessPurchase. When the
// listener answers Pending the purchase stays unconfirmed with the service
// (it is handed over again after the next Initialize, also in a later run of
// the game) until the listener calls ConfirmPendingPurchase.

#include <functional>
#include <string>
#include <vector>

namespace Tesra::Sdk {

enum class ProductType { Consumable = 0, NonConsumable = 1, Subscription = 2 };

enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    SignatureInvalid,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown
};
const char* ToString(PurchaseFailureReason r);

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
const char* ToString(InitializationFailureReason r);

enum class ProcessingResult { Complete, Pending };

struct ProductDefinition {
    std::string id;
    std::string storeSpecificId;
    ProductType type = ProductType::Consumable;
    bool enabled = true;
};

struct ProductMetadata {
    std::string localizedTitle;
    std::string localizedDescription;
    std::string localizedPriceString;  // "$2.99"
    double localizedPrice = 0;
    std::string isoCurrencyCode;       // "USD"
};

struct Product {
    ProductDefinition definition;
    ProductMetadata metadata;
    bool availableToPurchase = true;
};

struct PurchaseEventArgs {
    Product purchasedProduct;
    std::string transactionID;
    bool testPurchase = false;  // made in a store's test mode: no money changed hands
};

class IPurchaseListener {
public:
    virtual ~IPurchaseListener() = default;
    virtual void OnInitialized() = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual ProcessingResult ProcessPurchase(const PurchaseEventArgs& args) = 0;
    virtual void OnPurchaseFailed(const Product* product, PurchaseFailureReason reason) = 0;
};

class IPurchaseService {
public:
    virtual ~IPurchaseService() = default;
    // (Re)initialises with the products; the listener hears OnInitialized
    // or OnInitializeFailed, then every purchase still awaiting confirmation.
    virtual void Initialize(const std::vector<ProductDefinition>& products, IPurchaseListener* listener) = 0;
    virtual bool IsInitialized() const = 0;
    // nullptr when not initialised or unknown.
    virtual const Product* GetProduct(const std::string& id) const = 0;
    virtual void InitiatePurchase(const std::string& productId) = 0;
    virtual void ConfirmPendingPurchase(const std::string& productId) = 0;
    // Delivers what the service's worker finished since the last frame.
    virtual void Pump() = 0;
};

} // namespace Tesra::Sdk
