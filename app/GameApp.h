#pragma once
// GameApp — the game layer of the application object and the composition
// root: owns the game's managers for the life of the process, fills in the
// framework's settings, and installs each game folder's services from its
// managers (PuzzleServices, UiServices) and the screen flow into the level
// manager. Game code takes those services; only app/ reaches GameApp itself.
//
// Members are constructed in the order below (the managers of the game's
// features that are not built yet are absent until they are).

#include <memory>
#include <string>

#include "app/DerivedDravoApp.h"
#include "app/ScreenFlow.h"
#include "engine/scene/Ref.h"
#include "account/TesraAccount.h"
#include "audio/content/Main.h"
#include "content/LevelMgr.h"
#include "engine/audio/AudioDevice.h"
#include "content/WordListMgr.h"
#include "economy/DailyRewardMgr.h"
#include "economy/IronsourceManager.h"
#include "platform/sdk/HouseAds.h"
#include "economy/PurchaseManager.h"
#include "platform/sdk/TestStore.h"
#include "puzzle/PlayerProgression.h"
#include "tutorial/TutorialMgr.h"

class PopupManager;
class FlyingGold;
namespace engine {
class CanvasGroup;
}

class GameApp : public Pellix::DerivedDravoApp<GameApp> {
public:
    // The engine's start-up hook.
    static void Create();

    GameApp();
    ~GameApp() override;

    // ---- members, in construction order ----
    // The game's account rules (made with the account store at start-up).
    Pellix::TesraAccount& TesraAccount() { return *_tesraAccount; }
    // The game's audio root (on the sound device, or a silent one headless).
    ::Audio::Main& Audio() { return *_audio; }
    ::LevelMgr LevelMgr;
    ::PlayerProgression PlayerProgression;
    ::WordListMgr WordListMgr;
    ::TutorialMgr TutorialMgr;
    // The purchase store (our test store), the purchase flow on it, and the
    // daily login reward.
    Tesra::Sdk::TestStore& TestStore() { return *_testStore; }
    ::PurchaseManager& PurchaseManager() { return *_purchaseManager; }
    ::DailyRewardMgr DailyRewardMgr;
    // The ad manager, on our house ads.
    Tesra::Sdk::HouseAds& HouseAds() { return *_houseAds; }
    ::IronsourceManager& Ironsource() { return *_ironsource; }

    // ---- settings ----
    std::string PRODUCTION_SERVER() const override;
    int CLIENT_VERSION() const override { return 53; }
    std::string APPSFLYER_APPID() const override;
    std::string APPSFLYER_ONELINKID() const override;

    // ---- scene components, looked up by object name and cached ----
    // nullptr when the object is not in the loaded scene.
    ::PopupManager* PopupManager();
    ::FlyingGold* FlyingGold();
    // True only when "TitleScreen" exists and its fade group's alpha is 1.
    bool IsTitleScreenVisible();
    // Friend invitations and the referral award go over the realtime
    // connection: nothing happens while it is offline.
    void acceptFriendInvites();
    void issueReferralAward();

    const char* typeName() const override { return "GameApp"; }

protected:
    void OnAppInit() override;
    friend class Pellix::DerivedDravoApp<GameApp>;

private:
    void ContinueAfterFrameworkInit();
    // Hands the managers to the game folders (their services structs) and
    // the screen flow to the level manager.
    void InstallServices();
    // Loads the stored account or creates a new player's, with the game's
    // account rules and the way to the game server.
    void InitAccount();
    Pellix::TesraAccountServices AccountServices();
    void OnUpdate(const std::string&);
    void OnAppResumed(Pellix::DravoApp* const&);
    void OnAppPaused(Pellix::DravoApp* const&);
    // The results screen's Play button: an interstitial, or else the sale offer.
    void OfferAfterLevel();
    // The test store's listings and sheet, and the economy's services.
    void InstallEconomy();
    // The house ads' mode and screens, and the ad manager's settings.
    void InstallAds();
    void OnPuzzleLoad(const std::string& puzzleType);
    std::unique_ptr<Pellix::TesraAccount> _tesraAccount;
    std::unique_ptr<engine::AudioDevice> _audioDevice;
    std::unique_ptr<::Audio::Main> _audio;
    std::unique_ptr<ScreenFlow> _screenFlow;
    std::unique_ptr<Tesra::Sdk::TestStore> _testStore = std::make_unique<Tesra::Sdk::TestStore>();
    std::unique_ptr<::PurchaseManager> _purchaseManager = std::make_unique<::PurchaseManager>(*_testStore);
    // The house ads report from their worker to the manager: they go first
    // (~GameApp), so no report reaches a manager that is gone.
    std::unique_ptr<Tesra::Sdk::HouseAds> _houseAds = std::make_unique<Tesra::Sdk::HouseAds>();
    std::unique_ptr<::IronsourceManager> _ironsource = std::make_unique<::IronsourceManager>(*_houseAds);
    bool _dailyRewardChecked = false;

    engine::Ref<::PopupManager> _popupManager;
    engine::Ref<::FlyingGold> _flyingGold;
    engine::Ref<engine::CanvasGroup> _titleScreenCanvasGroup;
};
