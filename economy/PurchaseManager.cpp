/*
 * Turns finished store transactions into account changes and reports them to the game server.
 * Initialize registers the catalogue and hands the purchase service its callbacks; Update then
 * pumps the service each frame, and completed purchases arrive in OnSuccessfulPurchase. That
 * method grants the contents, writes the bookkeeping and only then calls record, whose reply
 * clears the waiting entry. Entries left waiting are picked up by RecordUnrecorded after the first
 * successful initialisation. The account is the shared state throughout, and it has to be loaded
 * before a purchase can be granted.
 */
#include "economy/PurchaseManager.h"

#include <stdexcept>

#include "account/AccountManager.h"
#include "core/Log.h"
#include "economy/EconomyServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "economy/StoreScreen.h"
#include "ui/FlyingGold.h"

PurchaseManager::PurchaseManager(Tesra::Sdk::IPurchaseService& service) : _iap(service) {}

void PurchaseManager::Log(const std::string& s) { Pellix::IAPManager::Log("IAPManager: " + s); }

// Makes a transaction id usable as one level of an account key. Dots separate levels there, so an
// id such as "a.b/1" becomes "a_b_1"; left alone, its dot would split the entry into nested ones
// that RecordUnrecorded could not read.
std::string PurchaseManager::KeyPart(const std::string& transactionID) {
    std::string id = transactionID;
    // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be.
    for (char& c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) c = '_';
    return id;
}

std::string PurchaseManager::GrantedKey(const std::string& transactionID) { return "sales.granted." + KeyPart(transactionID); }

// Sends one purchase to the server and clears its waiting entry at key once the server holds it.
// Without a recordPurchase service nothing is sent and the entry stays. A sku missing from the
// catalogue is still reported, with price 0.
void PurchaseManager::record(const std::string& key, const std::string& transaction, const std::string& sku) {
    EconomyServices* services = EconomyServices::Get();
    if (!services || !services->recordPurchase) return;
    auto found = StoreData::allStoreItemsBySku().find(sku);
    const double price = found != StoreData::allStoreItemsBySku().end() ? StoreItemData::PriceValue(found->second->price) : 0;
    // The reply may come much later, so the callback copies its strings, does not capture this,
    // and looks the account up again instead of keeping a pointer.
    services->recordPurchase({transaction, sku, "test", price}, [key, transaction](bool held) {
        Pellix::AccountManager* acc = EconomyServices::Account();
        // The entry is left in place on refusal, which is what makes the next start send it again.
        if (!held) {
            Log("the game server did not take the record of " + transaction + "; it is sent again at the next start");
            return;
        }
        // Null takes the entry out of play, since RecordUnrecorded accepts only documents. An
        // entry that is already null is not written again.
        if (acc && !acc->GetValue(key).isNull()) acc->SetValue(key, Pellix::Value(), "IAP:recorded:" + transaction);
    });
}

void PurchaseManager::RecordUnrecorded() {
    Pellix::AccountManager* acc = EconomyServices::Account();
    if (!acc) return;
    const Pellix::Value& waiting = acc->GetValue("sales.unrecorded");
    if (!waiting.isDocument()) return;
    // The entries are copied out before any is sent, because a reply writes to the same part of
    // the account that this loop is reading through a reference.
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> list;
    for (const auto& m : waiting.asDocument()) {
        if (!m.value.isDocument()) continue;
        const Pellix::Value& txn = m.value.asDocument().get("txn");
        const Pellix::Value& sku = m.value.asDocument().get("sku");
        // Both fields must be strings; a cleared or incomplete entry is passed over.
        if (txn.isString() && sku.isString()) list.push_back({"sales.unrecorded." + m.key, {txn.asString(), sku.asString()}});
    }
    for (const auto& [key, what] : list) record(key, what.first, what.second);
}

// Products are added before the service starts, so it knows the whole catalogue when it
// initialises. The callbacks hold this, so the manager must outlive the service's use of them.
void PurchaseManager::Initialize() {
    for (const StoreItemData* item : StoreData::allStoreItems()) _iap.AddProduct(item->sku, item->productType);
    _iap.InitializePurchasing(
        [this] {
            // Read before the flag is set: success may be signalled more than once, but the
            // waiting purchases are resent only the first time.
            const bool first = !_initialized;
            _initialized = true;
            Pellix::Log::Debug("PurchaseManager: initSuccess");
            if (first) RecordUnrecorded();
        },
        [](const std::string& reason) { Pellix::Log::Debug("PurchaseManager: onInitFailure " + reason); },
        [this](const Tesra::Sdk::PurchaseEventArgs& args) { OnSuccessfulPurchase(args); },
        [this](const std::string& reason) { OnFailedPurchase(reason); });
}

void PurchaseManager::MakePurchase(const std::string& productID) { _iap.PurchaseProduct(productID); }

void PurchaseManager::ResumeIapRequest() {
    if (_iap.IAPProgressFileExists()) _iap.ResumeIapRequest();
}

void PurchaseManager::RestorePurchases(const std::function<void(bool)>& restoreCallback) { _iap.RestoreIAP(restoreCallback); }

void PurchaseManager::Update() {
    try {
        _iap.Service().Pump();
    } catch (const std::exception& e) {
        // A purchase that cannot be granted stays outstanding with the store.
        Pellix::Log::Warning(std::string("PurchaseManager: ") + e.what());
    }
}

// Grants one completed transaction. Both throws come before the first change to the account, so a
// purchase that fails there leaves no partial grant. The already-granted check comes next, ahead
// of the sound, the coins and the spend.
void PurchaseManager::OnSuccessfulPurchase(const Tesra::Sdk::PurchaseEventArgs& args) {
    Pellix::Log::Debug("OnSuccessfulPurchase");
    Pellix::AccountManager* acc = EconomyServices::Account();
    if (!acc) throw std::logic_error("a purchase arrived before the account was loaded");
    const Tesra::Sdk::Product& product = args.purchasedProduct;
    const bool subscription = product.definition.type == Tesra::Sdk::ProductType::Subscription;
    const bool boughtOnce = acc->GetValue<bool>("meta.subscription_bought_once", false);

    auto found = StoreData::allStoreItemsBySku().find(product.definition.storeSpecificId);
    if (found == StoreData::allStoreItemsBySku().end())
        throw std::runtime_error("the purchased product " + product.definition.storeSpecificId + " is not in the store");
    const StoreItemData& item = *found->second;
    const std::string& productId = product.definition.id;
    const std::string context = "IAP:" + productId + ":" + args.transactionID;

    const std::string granted = GrantedKey(args.transactionID);
    if (acc->GetValue<int>(granted, 0) > 0) {
        Log("transaction " + args.transactionID + " was granted already");
        return;
    }

    // A subscription's contents are given only the first time. A later transaction of tesra_sub_01
    // brings no second 1500 gold, yet it still adds 6.99 to the spend and one to the history.
    if (!(subscription && boughtOnce)) {
        Pellix::Log::Debug("AWARD IAP ITEMS");
        EconomyServices::Sound(Audio::Event::PURCHASE_SUCCESS, Pellix::Audio::EventParams().Set("price", StoreItemData::PriceValue(item.price)));
        // The store row, found by sku, is only the starting point for the coins. If the store is
        // not on screen row stays null and the grant goes ahead without it.
        engine::GameObject* row = nullptr;
        Pellix::Log::Debug("get contents mgr");
        if (engine::GameObject* mgr = world ? world->find("StoreContentsManager") : nullptr)
            if (auto* contents = mgr->getComponent<StoreContentsManager>(); contents && contents->scrollableContents) {
                Pellix::Log::Debug("get objtf");
                row = contents->scrollableContents->find(item.sku);
            }
        Pellix::Log::Debug("GrantStoreItemContents");
        GrantStoreItemContents(item.bundleContents, context, row);
    }

    // The spend, the history and the transaction mark in one write.
    const std::string history = "sales.purchaseHistory." + StoreData::GetNormalizedProductId(productId);
    // PriceValue gives the printed price as a double, so repeated sums do not gather the float's
    // rounding error.
    const double spend = acc->GetValue<double>("total_spend", 0.0) + StoreItemData::PriceValue(item.price);
    const long long count = acc->GetValue<long long>(history, 0) + 1;
    std::vector<Pellix::AccountManager::Change> changes;
    changes.push_back({"total_spend", Pellix::Value(spend), context});
    changes.push_back({history, Pellix::Value(count), context});
    changes.push_back({granted, Pellix::Value(1), context});
    const EconomyServices* services = EconomyServices::Get();
    const bool reported = services && services->recordPurchase;
    const std::string unrecorded = "sales.unrecorded." + KeyPart(args.transactionID);
    // The waiting entry joins the same write as the granted mark. If the game stops before the
    // server answers, the purchase is still known to need reporting.
    if (reported) {
        changes.push_back({unrecorded + ".txn", Pellix::Value(args.transactionID), context});
        changes.push_back({unrecorded + ".sku", Pellix::Value(item.sku), context});
    }
    acc->SetValues(std::move(changes));
    // Has to follow SetValues: a reply that cleared the entry before it was written would be
    // undone by that write.
    if (reported) record(unrecorded, args.transactionID, item.sku);

    if (subscription) {
        Pellix::Log::Debug("Just purchased a subscription. ");
        // MeetsSingleQualification reads this value, so the membership row stops qualifying for
        // the store from here on.
        acc->SetValue("meta.subscription_active", Pellix::Value(1), context);
        acc->SetValue("meta.subscription_bought_once", Pellix::Value(true), context);
        EconomyServices::SyncWithServer();
    }
    // Test purchases are not reported to install attribution.
    if (!args.testPurchase) Pellix::Log::Debug("PurchaseManager: purchase of " + productId + " not reported (no attribution service)");
    // Fired last, so listeners find the account already updated.
    purchaseAttemptComplete.fire({true, item.sku});
}

// Each itemKey is itself an account key and is incremented directly, except gold, which goes
// through AwardGold. The server sync runs once, after the whole list.
void PurchaseManager::GrantStoreItemContents(const std::vector<StoreItemData::StoreContent>& contents, const std::string& context,
                                             engine::GameObject* objTf) {
    Pellix::AccountManager* acc = EconomyServices::Account();
    for (const StoreItemData::StoreContent& c : contents) {
        Pellix::Log::Debug("grant store item: " + c.itemKey + " - " + std::to_string(c.itemAmount));
        if (c.itemKey == "funds.gold") {
            if (FlyingGold* fg = world ? FlyingGold::Find(*world) : nullptr) {
                if (objTf) {
                    engine::Vec2 p = objTf->rect().worldPosition();
                    fg->SpawnCoins(c.itemAmount, FlyingGold::Vec3{p.x, p.y, 0});
                } else {
                    fg->SpawnCoins(c.itemAmount);
                }
            }
            // Outside the coin branch on purpose: the flying coins are only a display, and the
            // gold is credited even when there is no world or no FlyingGold in it.
            EconomyServices::AwardGold(c.itemAmount, context, false);
        } else if (acc) {
            acc->IncrementValue(c.itemKey, c.itemAmount, 0, context);
        }
    }
    EconomyServices::SyncWithServer();
}

void PurchaseManager::OnFailedPurchase(const std::string& reason) {
    Pellix::Log::Debug("PurchaseManager: Purchase Failed :( " + reason);
    purchaseAttemptComplete.fire({false, ""});
}
