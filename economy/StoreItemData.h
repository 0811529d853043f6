#pragma once
// The store's catalogue: one StoreItemData per item (what its row shows,
// what it grants, when it is offered, and for a sale its window), and
// StoreData, the fixed list of every item built once per process.
//
//   for (const StoreItemData* item : StoreData::allStoreItems())
//       if (StoreItemData::ShouldShow(item)) ...
//   const StoreItemData* sale = StoreData::GetSaleForPopup(false);
//
// Qualifications read the account through EconomyServices.

#include <map>
#include <optional>
#include <string>
#include <vector>

enum class StorePlatformType : int { AllPlatforms, iOSOnly, AndroidOnly };
enum class StoreDisplayType : int { SmallGold, SmallItem, MediumItem, LargeBundle, Subscription };
enum class BundleImageIndex : int { SmallPile, BigPile, SmallChest, BigChest, RemoveAds };
enum class StoreQualificationComparator : int { AccountIntEq, AccountIntGTEq, ExperimentCohortEq, SubscriptionIsNotActive };

class StoreItemData {
public:
    struct StoreContent {
        std::string itemKey;  // an account path such as "funds.gold"
        int itemAmount = 0;
        StoreContent(std::string key, int amount) : itemKey(std::move(key)), itemAmount(amount) {}
    };
    struct StoreQualification {
        std::string key;
        StoreQualificationComparator keyComparator;
        int keyAmount = 0;
        std::string keyValue;
        StoreQualification(std::string qualKey, StoreQualificationComparator comparator, int amount)
            : key(std::move(qualKey)), keyComparator(comparator), keyAmount(amount) {}
        StoreQualification(std::string qualKey, StoreQualificationComparator comparator, std::string keyVal)
            : key(std::move(qualKey)), keyComparator(comparator), keyValue(std::move(keyVal)) {}
    };

    StorePlatformType storePlatformType;
    StoreDisplayType storeDisplayType;
    BundleImageIndex bundleImageIndex;
    std::string storeBannerColorHex;
    float price;
    std::string sku;
    std::string storeItemName;
    std::string storeDescription;
    std::vector<StoreContent> bundleContents;
    std::optional<std::vector<StoreQualification>> qualifications;  // nullopt: always offered
    double priority;
    double saleDuration;  // seconds; 0 for ordinary items
    int productType;      // 0 consumable, 1 non-consumable, 2 subscription

    StoreItemData(StorePlatformType platformType, StoreDisplayType displayType, BundleImageIndex imageIndex,
                  std::string bannerColorHex, float price_, std::string sku_, std::string name, std::string description,
                  std::vector<StoreContent> contents, std::optional<std::vector<StoreQualification>> quals,
                  double saleDuration_, double priority_, int productType_);

    static bool PlatformMatches(const StoreItemData* item);
    static bool MeetsSingleQualification(const StoreQualification& qualification);
    static bool MeetsQualifications(const StoreItemData* item);
    static bool IsSale(const StoreItemData* item);
    static bool SaleIsActivated(const StoreItemData* item);
    static bool SaleIsExpired(const StoreItemData* item);
    static bool ActivateSale(const StoreItemData* item);
    static double GetSaleExpirationTime(const StoreItemData* item);
    static bool ShouldShow(const StoreItemData* item);

    // "$0.99": the price in its shortest decimal form.
    static std::string PriceText(float price);
    // The price as the decimal it is written as (0.99, not 0.9900000095).
    static double PriceValue(float price);
};

class StoreData {
public:
    static const std::vector<const StoreItemData*>& allStoreItems();
    static const std::map<std::string, const StoreItemData*>& allStoreItemsBySku();

    static std::string GetPlatformProductId(const std::string& productId) { return productId; }
    static std::string GetNormalizedProductId(const std::string& productId) { return productId; }

    static const StoreItemData* GetHighestPrioritySale(bool qualified, bool activated, bool expired);
    static const StoreItemData* GetSaleForPopup(bool onResume) { return GetHighestPrioritySale(true, onResume, false); }
    static bool SaleExistsInStore() { return GetHighestPrioritySale(true, true, false) != nullptr; }
};
