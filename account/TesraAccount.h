#pragma once
// Pellix::TesraAccount — the game's rules on top of the account store: a new
// player's document, when the account is resolved and synced with the game
// server, what happens when this device's copy and the cloud copy disagree,
// the link to the player's social account with its one-time reward, gold
// awards, and the prompts shown at fixed levels.
//
//   account.Install(services);            // the application's managers and screens
//   account.InitAccountManager();         // start-up: load or create, unresolved
//   account.ResolveAccount(true);         // the loading screen
//   account.AwardGold(3, "bonus words", true);
//   account.SyncWithServer(false);        // after a victory, a purchase...
//
// Resolution: the server answers "OK" (sync at once), or a conflict with the
// device that holds the current copy. A copy never changed on this device
// (no "_lut": a fresh install linked to an existing account) takes the cloud
// copy without asking; otherwise the cloud copy is fetched and, when its
// summary differs from the local one, the player chooses (AccountResolver).
// When a follow-up request of a resolution fails, the resolution is ended
// unresolved, so the loading screen goes on and the next resume or return
// to the title screen tries again.
//
// What the rules reach outside the account (screens, popups, the coins, the
// telemetry stream, the level manager's events) comes in through
// TesraAccountServices, installed by the application.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/AccountEvents.h"
#include "account/AccountManager.h"
#include "core/Dict.h"
#include "core/EventBus.h"

namespace Pellix {

class DravoApp;

struct TesraAccountServices {
    struct Position {
        float x = 0, y = 0, z = 0;
    };
    // Buses the rules listen to (any may be null).
    EventBus<DravoApp*>* appResumedEvent = nullptr;
    EventBus<std::string>* updateEvent = nullptr;
    EventBus<int>* puzzleLoaded = nullptr;         // the level manager's OnPuzzleLoaded
    EventBus<bool>* titleScreenLoaded = nullptr;   // OnTitleScreenLoaded(isInit)
    // Every empty function is skipped.
    std::function<void(const std::string&, const Document&)> writeEvent;
    std::function<void()> flushLog;
    std::function<bool(const std::string& key)> userSetting;  // a bool user setting, default false
    std::function<bool()> isTitleScreenVisible;
    std::function<int()> currentLevel;  // the campaign's current level
    std::function<void()> acceptFriendInvites;
    std::function<void()> issueReferralAward;
    std::function<void(const std::string& line1, const std::string& line2)> showToast;
    std::function<void(int count, std::optional<Position> from)> spawnCoins;
    std::function<void(int conflict, const std::string& cloudDeviceID, const Dict* cloudProgress)> openResolver;
    std::function<void()> showFacebookConnectPopup;
    std::function<void()> showRateGamePopup;
};

class TesraAccount {
public:
    struct AccountResolutionInfo {
        int conflict = 0;
        std::string cloudDeviceID;
        std::optional<Dict> accountDoc;  // the cloud copy; empty when fetching it failed
    };

    static constexpr int LINK_REWARD = 220;
    static constexpr int SOCIAL_PROMPT_LEVEL = 35;
    static constexpr int RATE_PROMPT_LEVEL = 23;

    explicit TesraAccount(AccountManager& account) : _account(account) {}
    ~TesraAccount();
    TesraAccount(const TesraAccount&) = delete;
    TesraAccount& operator=(const TesraAccount&) = delete;

    void Install(TesraAccountServices services) { _services = std::move(services); }

    // A new player's document, in order.
    static std::vector<std::pair<std::string, Value>> NewDocument();

    void InitAccountManager();
    void ResolveAccount(bool resolveImmediately);
    void SyncWithServer(bool afterResolve);
    void FetchConflictingDocument(int conflict, const std::string& cloudDeviceID, bool resolveImmediately);
    void ChooseAccountProgress();
    void UpdateAccountLinkID(const std::string& linkID, TesraAccountServices::Position btnPos);
    void UnlinkAccount(std::function<void(bool)> cb);
    bool HasValidLinkID() const { return _account.HasLinkID(); }
    void AwardGold(int amount, const std::string& context, bool doubleIfSubscribed);

    void OnApplicationResume(DravoApp* const& app);
    void OnApplicationUpdate(const std::string& label);
    void OnTitleScreenLoaded(const bool& isInit);
    void OnPuzzleLoaded(const int& levelNum);

    void ResetAccountDocumentDebug() {}
    void Log(const std::string&) {}

    bool awaitingLinkID = false;
    bool HasResolvedOnce() const { return _hasResolvedOnce; }
    bool AccountNeedsResolution() const { return _accountNeedsResolution; }
    const AccountResolutionInfo& ResolutionInfo() const { return _accountResolutionInfo; }
    AccountManager& Account() { return _account; }

private:
    void OnResolved(const Dict* const& response);
    void OnSynced(bool afterResolve, const Dict* response);
    void OnExternalData(const ExternalDataEvent& e);
    bool AccountsAreEqual(const Dict* cloudProgress) const;
    template <class F, class... A>
    void call(const F& f, A&&... args) const {
        if (f) f(std::forward<A>(args)...);
    }

    AccountManager& _account;
    TesraAccountServices _services;
    std::optional<Tesra::AccountEvents> _accountEvents;
    bool _hasResolvedOnce = false;
    bool _accountNeedsResolution = false;
    bool _resolveImmediately = true;
    AccountResolutionInfo _accountResolutionInfo;
};

} // namespace Pellix
