/*
 * Holds the store's fixed catalogue and decides from the account which items may show. The rows
 * are built once, and the pointer list and the sku map both point into that single vector.
 * Qualifications and sale times are read afresh from the account on every call, so an answer can
 * change as the player advances or buys. A sale needs ActivateSale to store its start time before
 * ShouldShow lets it through, and it drops out again once its duration has passed.
 */
#include "economy/StoreItemData.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "account/AccountManager.h"
#include "core/DateTimeUtils.h"
#include "core/Log.h"
#include "economy/EconomyServices.h"

namespace {

using SD = StoreDisplayType;
using BI = BundleImageIndex;
using Q = StoreQualificationComparator;
using C = StoreItemData::StoreContent;
using Qual = StoreItemData::StoreQualification;

constexpr auto ALL = StorePlatformType::AllPlatforms;

// The last three numbers of each row are the sale duration in seconds, the priority and the
// product type, in the constructor's order. A duration of 0 means the row is not a sale.
std::vector<StoreItemData> buildCatalogue() {
    std::vector<StoreItemData> v;
    auto gold = [](int amount) { return std::vector<C>{C("funds.gold", amount)}; };
    auto bundle = [](int g, int random, int target, int multi) {
        return std::vector<C>{C("funds.gold", g), C("funds.random_tip", random), C("funds.target_tip", target),
                              C("funds.multi_tip", multi)};
    };
    // The only row with a duration, and so the only one GetHighestPrioritySale can return. It
    // needs level 14 and no earlier purchase, and runs for 172800 seconds, which is 48 hours.
    v.emplace_back(ALL, SD::LargeBundle, BI::BigPile, "#0011FF", 2.99f, "tesra_sale_03", "Introductory offer", "+300% value!",
                   std::vector<C>{C("funds.gold", 500), C("funds.random_tip", 10)},
                   std::vector<Qual>{Qual("progression.level", Q::AccountIntGTEq, 14),
                                     Qual("sales.purchaseHistory.tesra_sale_03", Q::AccountIntEq, 0)},
                   172800.0, 300.0, 0);
    // The key and the -1 of the third qualification are not read; that comparator looks at the
    // account's subscription flag instead. The closing 2 is a product type different from the 0 of
    // all the other rows.
    v.emplace_back(ALL, SD::Subscription, BI::RemoveAds, "#0011FF", 6.99f, "tesra_sub_01", "Diamond Membership",
                   "No More Ads, Double Your Coins!",
                   std::vector<C>{C("funds.gold", 1500), C("funds.random_tip", 2), C("funds.multi_tip", 1)},
                   std::vector<Qual>{Qual("funds.remove_ads", Q::AccountIntEq, 0), Qual("progression.level", Q::AccountIntGTEq, 3),
                                     Qual("tesra_sub_01", Q::SubscriptionIsNotActive, -1)},
                   0.0, 30.0, 2);
    // With no qualifications and no duration, this row and those below it pass ShouldShow at any
    // time.
    v.emplace_back(ALL, SD::LargeBundle, BI::SmallPile, "#F700FF", 5.99f, "tesra_large_06", "Lil' Bundle", "", bundle(1380, 2, 2, 2),
                   std::nullopt, 0.0, 110.0, 0);
    v.emplace_back(ALL, SD::LargeBundle, BI::BigPile, "#00A11A", 12.99f, "tesra_large_13", "Word Bundle", "", bundle(3100, 6, 5, 5),
                   std::nullopt, 0.0, 100.0, 0);
    v.emplace_back(ALL, SD::LargeBundle, BI::SmallChest, "#0011FF", 24.99f, "tesra_large_25", "Big Ol' Bundle", "",
                   bundle(6900, 12, 10, 10), std::nullopt, 0.0, 90.0, 0);
    v.emplace_back(ALL, SD::LargeBundle, BI::BigChest, "#FF0013", 49.99f, "tesra_large_50", "MEGA Bundle", "",
                   bundle(16400, 26, 24, 24), std::nullopt, 0.0, 80.0, 0);
    v.emplace_back(ALL, SD::SmallGold, BI::SmallPile, "#F700FF", 0.99f, "tesra_small_01", "", "", gold(250), std::nullopt, 0.0, 60.0, 0);
    v.emplace_back(ALL, SD::SmallGold, BI::SmallPile, "#F700FF", 2.99f, "tesra_small_03", "", "", gold(760), std::nullopt, 0.0, 50.0, 0);
    v.emplace_back(ALL, SD::SmallGold, BI::SmallPile, "#F700FF", 4.99f, "tesra_small_05", "", "+14% Bonus!", gold(1380), std::nullopt,
                   0.0, 40.0, 0);
    v.emplace_back(ALL, SD::SmallGold, BI::SmallPile, "#F700FF", 9.99f, "tesra_small_10", "", "+28% Bonus!", gold(3100), std::nullopt,
                   0.0, 30.0, 0);
    v.emplace_back(ALL, SD::SmallGold, BI::SmallPile, "#F700FF", 19.99f, "tesra_small_20", "", "+34% Bonus!", gold(6500), std::nullopt,
                   0.0, 20.0, 0);
    v.emplace_back(ALL, SD::SmallGold, BI::SmallPile, "#F700FF", 39.99f, "tesra_small_40", "", "+46% Bonus!", gold(14200), std::nullopt,
                   0.0, 10.0, 0);
    return v;
}

// Built on first use and const from then on. The vector must never grow or be rebuilt, because the
// item pointers handed out elsewhere point into it.
const std::vector<StoreItemData>& catalogue() {
    static const std::vector<StoreItemData> items = buildCatalogue();
    return items;
}

Pellix::AccountManager* account() { return EconomyServices::Get() ? EconomyServices::Get()->account : nullptr; }

// Gives 0 without a loaded account as well as for a missing key. Conditions for a minimum level
// then fail, while those that ask for 0 pass.
long long accountInt(const std::string& key) {
    Pellix::AccountManager* a = account();
    return a && a->IsLoaded() ? a->GetValue<long long>(key, 0) : 0;
}

double accountDouble(const std::string& key) {
    Pellix::AccountManager* a = account();
    return a && a->IsLoaded() ? a->GetValue<double>(key, 0.0) : 0.0;
}

// Sale starts are stored from this clock and later compared with it, so both sides must keep using
// the same one.
double now() { return Pellix::DateTimeUtils::GetLocalEpochTime().count(); }

} // namespace

StoreItemData::StoreItemData(StorePlatformType platformType, StoreDisplayType displayType, BundleImageIndex imageIndex,
                             std::string bannerColorHex, float price_, std::string sku_, std::string name,
                             std::string description, std::vector<StoreContent> contents,
                             std::optional<std::vector<StoreQualification>> quals, double saleDuration_, double priority_,
                             int productType_)
    : storePlatformType(platformType), storeDisplayType(displayType), bundleImageIndex(imageIndex),
      storeBannerColorHex(std::move(bannerColorHex)), price(price_), sku(std::move(sku_)), storeItemName(std::move(name)),
      storeDescription(std::move(description)), bundleContents(std::move(contents)), qualifications(std::move(quals)),
      priority(priority_), saleDuration(saleDuration_), productType(productType_) {}

bool StoreItemData::PlatformMatches(const StoreItemData* item) {
    // The desktop is neither an iPhone-class device nor Android.
    return item && item->storePlatformType == StorePlatformType::AllPlatforms;
}

// Tests one condition against the current account or services.
bool StoreItemData::MeetsSingleQualification(const StoreQualification& q) {
    switch (q.keyComparator) {
    case Q::AccountIntEq: return accountInt(q.key) == q.keyAmount;
    case Q::AccountIntGTEq: return accountInt(q.key) >= q.keyAmount;
    case Q::ExperimentCohortEq: {
        EconomyServices* s = EconomyServices::Get();
        std::string cohort = s && s->experimentCohort ? s->experimentCohort(q.key) : std::string();
        return cohort == q.keyValue;
    }
    case Q::SubscriptionIsNotActive:
        Pellix::Log::Debug("Store item data calling Is Subscription Active");
        // A missing flag reads as 0 and counts as not active; PurchaseManager sets it to 1 when a
        // subscription is bought.
        return accountInt("meta.subscription_active") <= 0;
    }
    // Reached only by a value that none of the cases handles. Such a condition counts as not met,
    // so the item stays hidden.
    Pellix::Log::Warning("Unhandled StoreQualification Comparator: " + std::to_string(static_cast<int>(q.keyComparator)));
    return false;
}

// All conditions must hold, and the first failure ends the check. A null item or one without a
// list qualifies.
bool StoreItemData::MeetsQualifications(const StoreItemData* item) {
    if (!item || !item->qualifications) return true;
    for (const StoreQualification& q : *item->qualifications)
        if (!MeetsSingleQualification(q)) return false;
    return true;
}

bool StoreItemData::IsSale(const StoreItemData* item) { return item && item->saleDuration > 0; }

// The stored start time doubles as the flag: a sale that was never started reads 0.
bool StoreItemData::SaleIsActivated(const StoreItemData* item) {
    return item && accountDouble("sales.saleStart." + item->sku) != 0;
}

bool StoreItemData::SaleIsExpired(const StoreItemData* item) {
    if (!item) return false;
    double start = accountDouble("sales.saleStart." + item->sku);
    // The end moment itself still belongs to the sale. With a start of 1000000 and a duration of
    // 172800, it is running at 1172800 and expired at 1172801. A sale without a start never counts
    // as expired.
    return start > 0 && item->saleDuration > 0 && item->saleDuration < now() - start;
}

// Stores the start time and returns true only when it really started the sale. An existing start
// is refused even if that sale has expired, so calling this again neither extends nor restarts it.
bool StoreItemData::ActivateSale(const StoreItemData* item) {
    Pellix::AccountManager* a = account();
    if (!item || !a || accountDouble("sales.saleStart." + item->sku) != 0 || item->saleDuration <= 0) return false;
    a->SetValue("sales.saleStart." + item->sku, Pellix::Value(now()), nullptr);
    return true;
}

// Meaningful only for an activated sale: without a start the sum is just the duration, 172800 for
// tesra_sale_03.
double StoreItemData::GetSaleExpirationTime(const StoreItemData* item) {
    if (!item) return 0;
    return accountDouble("sales.saleStart." + item->sku) + item->saleDuration;
}

// Ordinary items need only their qualifications. A sale must also have been started and not be
// over.
bool StoreItemData::ShouldShow(const StoreItemData* item) {
    return MeetsQualifications(item) && (!IsSale(item) || SaleIsActivated(item)) && !SaleIsExpired(item);
}

// Tries 0 decimals, then 1, and so on, until the text parses back to the same float. For 2.99f,
// "3" and "3.0" fail and "2.99" matches, giving "$2.99".
std::string StoreItemData::PriceText(float price) {
    // The shortest decimal that reads back as the same float.
    for (int digits = 0; digits <= 9; ++digits) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(price));
        if (std::strtof(buf, nullptr) == price) return std::string("$") + buf;
    }
    return "$" + std::to_string(price);
}

// Goes through the text, skipping the "$", to get the double nearest the printed price. Widening
// 2.99f directly would give about 2.9900000095.
double StoreItemData::PriceValue(float price) { return std::strtod(PriceText(price).c_str() + 1, nullptr); }

const std::vector<const StoreItemData*>& StoreData::allStoreItems() {
    static const std::vector<const StoreItemData*> items = [] {
        std::vector<const StoreItemData*> v;
        // Iterates by reference; a copy here would leave pointers to a loop variable that is gone.
        for (const StoreItemData& i : catalogue()) v.push_back(&i);
        return v;
    }();
    return items;
}

const std::map<std::string, const StoreItemData*>& StoreData::allStoreItemsBySku() {
    static const std::map<std::string, const StoreItemData*> bySku = [] {
        std::map<std::string, const StoreItemData*> m;
        // Keyed by sku, so skus must be unique: a second row with the same one would replace the
        // first in this map, though both would stay in the list.
        for (const StoreItemData* i : allStoreItems()) m[i->sku] = i;
        return m;
    }();
    return bySku;
}

// Finds the sale whose three states equal the arguments exactly. True, true, false asks for a
// running sale; true, false, false asks for one that could be started now. Returns null when none
// matches.
const StoreItemData* StoreData::GetHighestPrioritySale(bool qualified, bool activated, bool expired) {
    const StoreItemData* best = nullptr;
    double bestPriority = 0;
    for (const StoreItemData* item : allStoreItems()) {
        if (!StoreItemData::IsSale(item)) continue;
        if (StoreItemData::MeetsQualifications(item) != qualified || StoreItemData::SaleIsActivated(item) != activated ||
            StoreItemData::SaleIsExpired(item) != expired)
            continue;
        // The comparison is strict and starts from 0, so a sale needs a positive priority to be
        // chosen, and on a tie the earlier catalogue row wins.
        if (item->priority > bestPriority) {
            best = item;
            bestPriority = item->priority;
        }
    }
    return best;
}
