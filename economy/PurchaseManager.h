#pragma once
// PurchaseManager — the game side of buying: feeds the catalogue to the
// IAPManager, grants what a completed purchase bought into the account
// (gold through the account rules' AwardGold, with coins flying from the
// store row), records the purchase ("total_spend",
// "sales.purchaseHistory.<sku>") and announces the end of every attempt on
// purchaseAttemptComplete. Owned by the application object.
//
// A purchase is granted once per transaction: the transaction id is kept in
// the account ("sales.granted.<id>") with the spend and the history in one
// write, and a transaction the store hands over again is only confirmed.
// With a game server configured, every granted purchase is reported to it;
// until the server holds the record the purchase waits in the account
// ("sales.unrecorded.<id>": its transaction and sku) and is reported again at
// the next start.

#include <functional>
#include <string>
#include <vector>

#include "core/EventBus.h"
#include "economy/IAPManager.h"
#include "economy/StoreItemData.h"

namespace engine {
class GameObject;
class World;
} // namespace engine

class PurchaseManager {
public:
    struct PurchaseAttemptData {
        bool successful = false;
        std::string sku;  // empty on failure
    };

    explicit PurchaseManager(Tesra::Sdk::IPurchaseService& service);

    Pellix::EventBus<PurchaseAttemptData> purchaseAttemptComplete;

    // The world whose store rows the coins fly from (may be null).
    engine::World* world = nullptr;

    void Initialize();
    void MakePurchase(const std::string& productID);
    void ResumeIapRequest();
    void RestorePurchases(const std::function<void(bool)>& restoreCallback);
    void GrantStoreItemContents(const std::vector<StoreItemData::StoreContent>& contents, const std::string& context,
                                engine::GameObject* objTf);
    // Hands what the purchase service finished over to the game; once per frame.
    void Update();

    void OnSuccessfulPurchase(const Tesra::Sdk::PurchaseEventArgs& args);
    void OnFailedPurchase(const std::string& reason);

    Pellix::IAPManager& IAP() { return _iap; }
    bool Initialized() const { return _initialized; }

    // "IAPManager: " + s to the game's log.
    static void Log(const std::string& s);
    // The account key that marks a granted transaction.
    static std::string GrantedKey(const std::string& transactionID);
    // Reports the granted purchases the server does not hold yet.
    void RecordUnrecorded();

private:
    static std::string KeyPart(const std::string& transactionID);
    void record(const std::string& key, const std::string& transaction, const std::string& sku);
    Pellix::IAPManager _iap;
    bool _initialized = false;
};
