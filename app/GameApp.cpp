/*
 * Assembles the running game: it sets up the account layer, gives the game's folders the callbacks
 * and pointers they work with, and routes bus events to the managers. OnAppInit passes through the
 * two framework stages into ContinueAfterFrameworkInit, which loads the account, installs the
 * services and then subscribes to the frame and pause buses. The installed callbacks capture
 * `this` and reach shared objects such as _tesraAccount, so InitAccount has to run before
 * InstallServices, and the destructor uninstalls the services before those objects go. Scene
 * objects are looked up on demand, so the services can be installed before the screens exist.
 */
#include "app/GameApp.h"

#include "app/ServerTransport.h"
#include "app/Settings.h"
#include "app/UrlOpener.h"
#include "account/ContactSupport.h"
#include "core/Convert.h"
#include "core/Log.h"
#include "net/Channels.h"
#include "net/ServerUtils.h"
#include "core/PercentEncoding.h"
#include "engine/device/Device.h"
#include "platform/Experiments.h"
#include "platform/PellixAF.h"
#include "platform/PellixFirebase.h"
#include "platform/PellixHS.h"
#include "platform/Notifications.h"
#include "platform/PlatformUtils.h"
#include "platform/sdk/CrashReporter.h"
#include "engine/storage/Storage.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "economy/AdScreens.h"
#include "economy/EconomyPopups.h"
#include "economy/EconomyServices.h"
#include "events/EventsServices.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/CanvasFlow.h"
#include "platform/SocialServices.h"
#include "platform/TesraIdSheet.h"
#include "platform/TesraIdSignInAgain.h"
#include "platform/UpdateController.h"
#include "puzzle/PuzzleServices.h"
#include "ui/AccountResolver.h"
#include "ui/FlyingGold.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"
#include "ui/TutorialMoments.h"
#include "ui/UiServices.h"

namespace {
// Names the account store's feed handler (one per application).
const char kExtDataFeedTag = 0;

// Runs in the constructor's initialiser list, so the device exists when the body hands it by
// reference to ::Audio::Main.
std::unique_ptr<engine::AudioDevice> makeAudioDevice() {
    auto device = engine::AudioDevice::create(Tesra::Settings::current().headless);
    device->attachToFrameServices();
    return device;
}
} // namespace

GameApp::GameApp() : _audioDevice(makeAudioDevice()) {
    ::Audio::Services services;
    // Gives no value when the account is not there yet, the entry is null or it cannot be
    // converted, so an odd entry reads like an absent one instead of throwing into the audio code.
    // _account is tested at each call because this constructor runs before EveryTimeAppInit makes
    // it.
    services.accountInt = [this](const std::string& key) -> std::optional<long long> {
        if (!_account) return std::nullopt;
        const Pellix::Value& v = _account->GetValue(key);
        if (v.isNull()) return std::nullopt;
        try {
            return Pellix::Convert::ChangeType<long long>(v);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // A write made before the account exists is dropped, not queued.
    services.setAccountInt = [this](const std::string& key, long long value) {
        if (_account) _account->SetValue(key, Pellix::Value(value), nullptr);
    };
    // Only a real boolean counts: a stored true gives true, but a number 1 or a string gives no
    // value and leaves the default to the caller.
    services.userSetting = [this](const std::string& key) -> std::optional<bool> {
        if (!_userSettings) return std::nullopt;
        const Pellix::Value* v = _userSettings->doc().find(key);
        if (!v || !v->isBool()) return std::nullopt;
        return v->asBool();
    };
    _audio = std::make_unique<::Audio::Main>(*_audioDevice, std::move(services));
}

GameApp::~GameApp() {
    _houseAds.reset();
    // The installed services are shared by the process, so only the registered instance removes
    // them; destroying some other GameApp must not pull them from under the live one.
    if (_instance == this) {
        PuzzleServices::Uninstall();
        UiServices::Uninstall();
        TutorialMoments::Uninstall();
        EconomyServices::Uninstall();
        ContactSupport::Uninstall();
        SocialServices::Uninstall();
        UpdateController::Uninstall();
        // If another PellixFB has been set since, it is left in place.
        if (::PellixFB::Instance() == _fb.get()) ::PellixFB::SetInstance(nullptr);
    }
    // The events manager is destroyed while EventsServices is still installed, so its clean-up can
    // still reach them.
    _eventsManager.reset();
    if (_instance == this) EventsServices::Uninstall();
    LevelMgr.SetScreens(nullptr);
    // The three lifecycle buses are members of the base class and are freed only after this
    // destructor, so they can still be used here. Each off names the same object and method as the
    // matching on in ContinueAfterFrameworkInit; a handler added there needs its counterpart here.
    if (_updateEvent) _updateEvent->off(Pellix::EventBus<std::string>::Cb(this, &GameApp::OnUpdate));
    if (_appResumedEvent) _appResumedEvent->off(Pellix::EventBus<Pellix::DravoApp*>::Cb(this, &GameApp::OnAppResumed));
    if (_appPausedEvent) _appPausedEvent->off(Pellix::EventBus<Pellix::DravoApp*>::Cb(this, &GameApp::OnAppPaused));
    LevelMgr.OnPuzzleLoad.off(Pellix::EventBus<std::string>::Cb(this, &GameApp::OnPuzzleLoad));
    _platformServices.reset();
    _tesraAccount.reset();
    _audio.reset();
}

// FrameStep fires the update bus, which calls this once a frame; the string is the bus's label and
// is not needed.
void GameApp::OnUpdate(const std::string&) {
    _audio->Update(static_cast<float>(engine::Time::deltaTime));
    _purchaseManager->Update();
    if (_platformServices) _platformServices->Update();
    // The login reward is looked at on the first frame the game runs.
    if (!_dailyRewardChecked) {
        // The flag is set before the calls, so the block is entered once even if one of them
        // throws or leads back here.
        _dailyRewardChecked = true;
        DailyRewardMgr.Initialize();
        _ironsource->Initialize(updateEvent(), LevelMgr);
        if (Tesra::Settings::current().offers) PopupScheduler.Initialize(LevelMgr, &updateEvent());
        Tesra::Sdk::CrashReporter::CrashIfAsked();
    }
}

void GameApp::OnAppResumed(Pellix::DravoApp* const&) {
    _ironsource->OnApplicationPause(false);
    DailyRewardMgr.OnAppResumed();
    if (Tesra::Settings::current().offers) PopupScheduler.OnAppResumed();
}
void GameApp::OnAppPaused(Pellix::DravoApp* const&) { _ironsource->OnApplicationPause(true); }

void GameApp::OfferAfterLevel() {
    // Nothing over a tutorial step.
    if (TutorialMgr.Busy()) return;
    // The sales popup is tried only when the interstitial attempt returns false, so one level does
    // not bring both. With offers switched off the ad is still attempted.
    if (!_ironsource->AttemptToShowInterstitialAd(false) && Tesra::Settings::current().offers) PopupScheduler.ShowSalesPopup(false);
}
void GameApp::OnPuzzleLoad(const std::string&) { _audio->GameEvents.OnPuzzleLoaded(); }

void GameApp::Create() { Pellix::DerivedDravoApp<GameApp>::Create("GameApp"); }

std::string GameApp::PRODUCTION_SERVER() const { return Tesra::Settings::current().serverUrl; }
std::string GameApp::APPSFLYER_APPID() const { return Tesra::Settings::current().attributionAppId; }
std::string GameApp::APPSFLYER_ONELINKID() const { return Tesra::Settings::current().attributionLinkId; }

void GameApp::OnAppInit() {
    if (auto* e = world().engine()) e->setTargetFrameRate(60);
    // Multi-touch: the engine drives one pointer only.
    PreAccountLoadOneTimeInit([this](bool) {
        EveryTimeAppInit([this](bool) { ContinueAfterFrameworkInit(); });
    });
}

void GameApp::ContinueAfterFrameworkInit() {
    InitAccount();
    InstallServices();
    _audio->Initialize();
    // The handlers are attached after InstallServices because they use _ironsource, which gets its
    // key, world and callbacks there.
    updateEvent().on(Pellix::EventBus<std::string>::Cb(this, &GameApp::OnUpdate));
    appResumedEvent().on(Pellix::EventBus<Pellix::DravoApp*>::Cb(this, &GameApp::OnAppResumed));
    appPausedEvent().on(Pellix::EventBus<Pellix::DravoApp*>::Cb(this, &GameApp::OnAppPaused));
    _purchaseManager->Initialize();
    // Every puzzle starts with the level intro.
    LevelMgr.OnPuzzleLoad.on(Pellix::EventBus<std::string>::Cb(this, &GameApp::OnPuzzleLoad));
    // Published playlist overlays are revalidated with the realtime session
    // (a later session reloads the game, and its playlists ask again).
    static const char kOverlaysTag = 0;
    // The tag's address, together with `this`, identifies the lambda on the bus; being static, the
    // address stays the same from call to call. Nothing is refreshed while the playlists have not
    // been loaded.
    clientSessionStartedEvent().on(Pellix::EventBus<std::nullptr_t>::Cb(this, &kOverlaysTag, [this](const std::nullptr_t&) {
        if (LevelMgr.PlaylistsLoaded()) LevelMgr.RefreshPlaylistOverlays();
    }));
    PostAccountLoadOneTimeInit([this](bool) {
        Pellix::Log::Debug("GameApp initialization complete");
        // The feeds are reset at the very end, when the account, the services and the listeners
        // are in place for whatever the feeds deliver.
        ServerData().resetFeeds();
    });
}

void GameApp::InstallServices() {
    // _screenFlow is owned here, and LevelMgr gets a plain pointer to it, which the destructor
    // sets back to null before the member is freed.
    _screenFlow = std::make_unique<ScreenFlow>(world(), PlayerProgression, Account());
    LevelMgr.SetScreens(_screenFlow.get());
    LevelMgr.SetStaticAssets(&StaticAssetManifest());

    PuzzleServices services;
    services.account = &Account();
    services.levelMgr = &LevelMgr;
    services.wordList = &WordListMgr;
    services.progression = &PlayerProgression;
    services.logStream = &LogStream();
    services.updateEvent = &updateEvent();
    services.clientVersion = CLIENT_VERSION();
    services.openStore = [this] {
        // The popup manager is asked for when the store is opened, because its canvas need not be
        // in the world when the services are installed; without it nothing opens.
        if (::PopupManager* pm = PopupManager()) pm->ShowStorePopup();
    };
    services.awardGold = [this](int amount, const std::string& context, bool doubled) {
        _tesraAccount->AwardGold(amount, context, doubled);
    };
    services.syncWithServer = [this] { _tesraAccount->SyncWithServer(false); };
    services.issueReferralAward = [this] { issueReferralAward(); };
    services.logAnalyticsEvent = [](const std::string& name) { Pellix::PellixFirebase::logEvent(name); };
    services.offerAfterLevel = [this] { OfferAfterLevel(); };
    services.themeChanged = [this](const engine::Color& theme) {
        // The button is looked up again at each theme change and may be absent, in which case
        // nothing is recoloured.
        if (auto* o = world().find("RewardedVideoButton"))
            if (auto* b = o->getComponent<RewardedVideoButton>()) b->updateColor(theme);
    };
    PuzzleServices::Install(std::move(services));

    TutorialMgr.Install({&world(), &Account()});
    // Every moment the screens report reaches the tutorial once its steps
    // are loaded.
    TutorialMoments::Install([this](const std::string& key, const std::string& value, TutorialMoments::Complete done) {
        // Key, value and callback are captured by copy, since OnReady may hold the action until
        // the steps are loaded, after this call and its arguments are gone.
        TutorialMgr.OnReady([key, value, done](::TutorialMgr& m) { m.CheckTrigger(key, value, done); });
    });
    InstallEconomy();

    UiServices ui;
    ui.account = &Account();
    ui.clientVersion = CLIENT_VERSION();
    ui.startNewAccount = [this] {
        // The account is started afresh before the title is requested, so the title screen loads
        // with the new account already in place.
        Account().Init(&Pellix::TesraAccount::NewDocument, true);
        LevelMgr.LoadTitleScreen();
    };
    ui.tesraAccount = _tesraAccount.get();
    ui.writeLog = [this](const std::string& message, const Pellix::Document& fields) {
        LogStream().WriteLog(message, "clientLog", fields);
    };
    ui.writeEvent = [this](const std::string& name, const Pellix::Document& fields) { LogStream().WriteEvent(name, fields); };
    ui.flushLog = [this] { LogStream().Flush(); };
    ui.isTitleScreenVisible = [this] { return IsTitleScreenVisible(); };
    ui.leavePuzzleForTitle = [this] {
        // Still on the loading screen no board is up, and the loading screen
        // goes on to the title (or the first puzzle) itself once it is done.
        if (CanvasFlow* flow = CanvasFlow::Find(world()); flow && flow->LoadingOnScreen()) return;
        // The board is cleared first so that no puzzle is left behind the title. If no "Board"
        // with a BoardMgr is found, this step is skipped and the title is loaded all the same.
        if (auto* board = world().find("Board"))
            if (auto* b = board->getComponent<BoardMgr>()) b->ClearBoard();
        LevelMgr.LoadTitleScreen();
    };
    ui.endTutorial = [this] { TutorialMgr.End(); };
    UiServices::Install(std::move(ui));
    ContactSupport::Install({&Account(), CLIENT_VERSION(), Tesra::Settings::current().supportEmail, &Tesra::UrlOpener::Open,
                             [](const Pellix::Document& info) { return Pellix::PellixHS::onShowFAQsClick(info); }});
    InstallSocial();
    InstallEvents();
}

void GameApp::InstallSocial() {
    SocialServices social;
    // Plain pointers: _fb and _tesraAccount stay owned by this object and have to outlive the
    // installed services, which is why the destructor uninstalls before it resets.
    social.fb = _fb.get();
    social.tesraAccount = _tesraAccount.get();
    social.serverUrl = PRODUCTION_SERVER();
    social.writeEvent = [this](const std::string& name, const Pellix::Document& fields) { LogStream().WriteEvent(name, fields); };
    social.openUrl = &Tesra::UrlOpener::Open;
    social.showToast = [this](const std::string& body, const std::string& title) {
        if (auto* popups = PopupManager())
            if (auto* toasts = popups->GetToastMgr()) toasts->ShowToast(body, title);
    };
    social.acceptInviteCode = [this](const std::string& code, std::function<void(bool, const std::string&)> done) {
        const std::string account = Account().AccountID().value_or("");
        // The request names the account, so without an id nothing is sent and `done` is answered
        // with false before this function returns. In the other case `done` is handed on to the
        // transport.
        if (account.empty()) return done(false, "Your game is not known to the server yet. Try again later.");
        Tesra::ServerTransport::AcceptInviteCode(gameObject().tasks(), ServerHostname(), account, code, std::move(done));
    };
    SocialServices::Install(std::move(social));

    UpdateController::Services update;
    // Null only when there is no stream object. With the offline setting the stream exists but is
    // not started, so the channel is still handed over.
    update.feeds = DravoStream() ? &DravoStream()->channel<Pellix::FeedChannel>() : nullptr;
    update.puzzleLoaded = &LevelMgr.OnPuzzleLoaded;
    update.clientVersion = CLIENT_VERSION();
    update.platformId = engine::Device::platformName();
    update.defaultStoreHost = Tesra::Settings::current().storeHost;
    update.isTitleScreenVisible = [this] { return IsTitleScreenVisible(); };
    update.writeEvent = [this](const std::string& name, const Pellix::Document& fields) { LogStream().WriteEvent(name, fields); };
    update.openUrl = &Tesra::UrlOpener::Open;
    UpdateController::Install(std::move(update));
}

void GameApp::InstallEvents() {
    EventsServices events;
    events.account = &Account();
    // The live events keep loops of their own (the leaderboard refresh, the
    // clock watch): they run on a child object, so the app's own tasks still
    // come to an end when its requests are done.
    engine::GameObject* live = gameObject().find("LiveEvents");
    if (!live) live = gameObject().createChild("LiveEvents");
    events.tasks = &live->tasks();
    events.serverHost = ServerHostname();
    events.now = [this] {
        // The wall clock is in seconds and the offset in milliseconds, so the clock is scaled
        // first: 10.5 s with an offset of 250 gives 10750. The offset is read at each call, so a
        // later time sync takes effect without installing the services again.
        return static_cast<int64_t>(engine::Clock::current().wallClock() * 1000.0 + ServerTimeOffset());
    };
    events.isOnline = [this] { return IsOnline(); };
    events.connected = DravoStream() ? &DravoStream()->connectedEvent : nullptr;
    events.writeEvent = [this](const std::string& name, const Pellix::Document& fields) { LogStream().WriteEvent(name, fields); };
    events.awardGold = [this](int amount, const std::string& context, bool doubleIfSubscribed) {
        _tesraAccount->AwardGold(amount, context, doubleIfSubscribed);
    };
    events.syncWithServer = [this] { _tesraAccount->SyncWithServer(false); };
    events.spawnCoins = [this](int count) {
        if (auto* coins = FlyingGold()) {
            engine::RectTransform& r = coins->gameObject().rect();
            // The coins start from the middle of the FlyingGold object itself: the centre of its
            // rectangle, turned from local into world coordinates, with a depth of 0.
            const engine::Vec2 c = r.localToWorld(r.rect().center());
            coins->SpawnCoins(count, ::FlyingGold::Vec3{c.x, c.y, 0});
        }
    };
    events.fetchName = [this](const std::string& fbid, std::function<void(const std::string*)> done) {
        _fb->FetchName(fbid, std::move(done));
    };
    events.fetchPic = [this](const std::string& fbid, std::function<void(const std::string*)> done) {
        _fb->FetchPic(fbid, std::move(done));
    };
    EventsServices::Install(std::move(events));
}

void GameApp::InstallEconomy() {
    for (const StoreItemData* item : StoreData::allStoreItems()) {
        // An item without a name is titled after its gold: a bundle with 500 of "funds.gold" is
        // listed as "500 Gold". A nameless item without gold keeps an empty title.
        std::string title = item->storeItemName;
        if (title.empty())
            for (const StoreItemData::StoreContent& c : item->bundleContents)
                if (c.itemKey == "funds.gold") title = std::to_string(c.itemAmount) + " Gold";
        _testStore->AddListing(item->sku, title, StoreItemData::PriceValue(item->price));
    }
    // The test store asks for the player's decision through this function; the sheet takes over
    // `answer`, so the reply can come long after the call has returned.
    _testStore->sheet = [this](const Tesra::Sdk::Product& p, std::function<void(bool)> answer) {
        TestStoreSheet::Open(world(), p.metadata.localizedTitle, p.metadata.localizedPriceString, std::move(answer));
    };
    _purchaseManager->world = &world();
    DailyRewardMgr.world = &world();
    // Ads are set up before EconomyServices is installed, so the pointers to _ironsource,
    // _houseAds and PopupScheduler given out below lead to configured objects.
    InstallAds();

    EconomyServices economy;
    economy.account = &Account();
    economy.awardGold = [this](int amount, const std::string& context, bool doubleIfSubscribed) {
        _tesraAccount->AwardGold(amount, context, doubleIfSubscribed);
    };
    economy.syncWithServer = [this] { _tesraAccount->SyncWithServer(false); };
    economy.logStream = &LogStream();
    economy.trackPurchase = [](const std::string& description, double amount, const std::string& currency) {
        Pellix::PellixAF::TrackPurchase(description, amount, currency);
    };
    economy.dailyRewardPopupClosed = [] { Notifications::ScheduleDailyRewardReminder(); };
    economy.experimentCohort = [](const std::string& key) { return Experiments::GetCohortID(key).value_or(""); };
    economy.purchaseManager = _purchaseManager.get();
    economy.dailyRewardMgr = &DailyRewardMgr;
    economy.ads = _ironsource.get();
    economy.houseAds = _houseAds.get();
    economy.offers = &PopupScheduler;
    economy.recordPurchase = [this](const EconomyServices::PurchaseRecord& r, EconomyServices::RecordDone done) {
        const std::optional<std::string> account = Account().AccountID();
        // A purchase is recorded under an account id, so without one the caller is told false at
        // once and no request is sent.
        if (!account) return done(false);
        std::string url = ServerHostname();
        while (!url.empty() && url.back() == '/') url.pop_back();
        // Both ids are percent-encoded so that a character such as '&' in one of them cannot break
        // up the query.
        url += "/api/iap/record?accountid=" + Pellix::PercentEncoding::encode(*account) +
               "&deviceid=" + Pellix::PercentEncoding::encode(engine::Device::deviceId());
        Pellix::Document body;
        body.set("transaction", Pellix::Value(r.transaction));
        body.set("sku", Pellix::Value(r.sku));
        body.set("price", Pellix::Value(r.price));
        body.set("store", Pellix::Value(r.store));
        // The request runs as a task of this object and `done` waits for the response; a response
        // that is not ok() is reported as false, so the caller can tell that the purchase was not
        // recorded.
        gameObject().tasks().start(Pellix::ServerUtils::PUT(url, Pellix::Value(std::move(body)),
                                                            [done = std::move(done)](engine::WebResponse& w) { done(w.ok()); }),
                                   "PurchaseManager record");
    };
    EconomyServices::Install(std::move(economy));
}

void GameApp::InstallAds() {
    const Tesra::Settings& settings = Tesra::Settings::current();
    // An unknown mode does not stop the start-up: the house ads keep the mode they already have,
    // and a warning is logged.
    if (auto mode = Tesra::Sdk::HouseAds::ParseMode(settings.adsMode)) {
        _houseAds->SetMode(*mode);
    } else {
        Pellix::Log::Warning("House ads: unknown mode \"" + settings.adsMode + "\" (serve, fail or never); ads are served");
    }
    _houseAds->presenter = [this](const Tesra::Sdk::HouseAds::Show& show, Tesra::Sdk::HouseAds::Finished done) {
        HouseAdScreen::Open(world(), show, std::move(done));
    };
    _ironsource->IRONSOURCE_KEY = settings.adsAppKey;
    _ironsource->world = &world();
    _ironsource->gameEvents = &_audio->GameEvents;
    // Handed over as a function, so the level is read at the moment an ad is considered and not
    // frozen at its start-up value. The key and store page settings, by contrast, are copied once.
    _ironsource->campaignLevel = [this] { return PlayerProgression.Campaign.CurrentLevel(); };
    PopupScheduler.world = &world();
    PopupScheduler.ads = _ironsource.get();
    PopupScheduler.tutorialRunning = [this] { return TutorialMgr.Busy(); };
    PopupScheduler.afterTutorial = [this](std::function<void()> action) {
        // OnReady passes the tutorial manager to its callback, while the scheduler's action takes
        // no argument; the wrapper only drops it.
        TutorialMgr.OnReady([action = std::move(action)](::TutorialMgr&) { action(); });
    };
    PopupScheduler.purchaseOutstanding = [this] { return _purchaseManager->IAP().IAPProgressFileExists(); };
    PopupScheduler.campaignLevel = [this] { return PlayerProgression.Campaign.CurrentLevel(); };
    PopupScheduler.openUrl = &Tesra::UrlOpener::Open;
    PopupScheduler.storePageBase = settings.storePageBase;
    PopupScheduler.applicationId = settings.attributionAppId;
    // The offers setting counts when an offer is due (tests turn it on after start-up).
    auto offers = [] { return Tesra::Settings::current().offers; };
    // With offers off the scheduler is not asked at all and the answer is false, the same answer
    // as when it declines, so the ads code needs to handle just one kind of "no popup".
    _ironsource->showSalesPopup = [this, offers](bool onResume) { return offers() && PopupScheduler.ShowSalesPopup(onResume); };
    _ironsource->showBuySubscriptionPopup = [this, offers](bool titleScreen, int levelNum, bool force) {
        return offers() && PopupScheduler.ShowBuySubscriptionPopup(titleScreen, levelNum, force);
    };
    _ironsource->updateBannerAdEligibility = [this, offers] {
        if (offers()) PopupScheduler.UpdateBannerAdEligibility();
    };
}

namespace {
// Gives null both when no object has the name and when the object lacks a T, so callers need a
// single test.
template <class T>
T* lookUp(engine::World& world, const char* objectName) {
    auto* o = world.find(objectName);
    return o ? o->getComponent<T>() : nullptr;
}
} // namespace

::PopupManager* GameApp::PopupManager() {
    // The method shares its name with the class, hence the leading `::` on the type. The search is
    // repeated as long as the reference is empty, so a call made before the canvas exists does not
    // fix the answer at null. Callers still have to test the result.
    if (!_popupManager) _popupManager = engine::Ref<::PopupManager>(lookUp<::PopupManager>(world(), "PopupsCanvas"));
    return _popupManager.get();
}

::FlyingGold* GameApp::FlyingGold() {
    if (!_flyingGold) _flyingGold = engine::Ref<::FlyingGold>(lookUp<::FlyingGold>(world(), "FlyingGold"));
    return _flyingGold.get();
}

// Only an alpha of exactly 1 counts: during a fade, say at 0.9, the title is reported as not
// visible, and so it is when there is no title screen or it has no CanvasGroup.
bool GameApp::IsTitleScreenVisible() {
    if (!_titleScreenCanvasGroup) _titleScreenCanvasGroup = engine::Ref<engine::CanvasGroup>(lookUp<engine::CanvasGroup>(world(), "TitleScreen"));
    auto* g = _titleScreenCanvasGroup.get();
    return g && g->alpha() == 1.0f;
}

void GameApp::InitAccount() {
    // Temporary files of writes that a crash interrupted.
    engine::AtomicFile::removeStaleTemporaries(engine::Storage::dataDir());
    // The setup is filled in completely, down to the put function and the feed opener, before
    // SetServer moves it into the account store; `server` must not be read after that.
    Pellix::AccountManager::ServerSetup server;
    server.endpoint = ServerHostname();
    server.deviceId = engine::Device::deviceId();
    server.platform = Pellix::PlatformUtils::getPlatformString();
    server.clientVersion = CLIENT_VERSION();
    server.androidId = Pellix::PlatformUtils::getAndroidID();
    server.advertisingId = Pellix::PlatformUtils::getAdvertisingID();
    // The Tesra ID's session goes with every account request: the server
    // opens an account linked to an ID only to that ID's sessions.
    _tesraId->SetServer(ServerHostname(), Tesra::ServerTransport::TesraIdPost(gameObject().tasks()),
                        Tesra::ServerTransport::TesraIdGet(gameObject().tasks()));
    _tesraId->sheet = [this](std::function<void(std::optional<Tesra::Sdk::TesraIdClient::Credentials>)> answer) {
        TesraIdSheet::Open(world(), std::move(answer));
    };
    // The sheet may have been closed while the server's answer was on its way, so this callback
    // and closeSheet ask for the current sheet and do nothing without one.
    _tesraId->showProblem = [](const std::string& problem) {
        if (TesraIdSheet* sheet = TesraIdSheet::Current()) sheet->ShowProblem(problem);
    };
    _tesraId->closeSheet = [] {
        if (TesraIdSheet* sheet = TesraIdSheet::Current()) sheet->Done();
    };
    ::PellixFB::SetInstance(_fb.get());
    // A refused sign-in (401) of an account linked to a Tesra ID: the kept
    // sign-in is lost or has ended. The player is asked to sign in again, once.
    auto put = Tesra::ServerTransport::Put(gameObject().tasks(), [this] { return _tesraId->Bearer(); });
    // Copying a std::function copies its captures, so a plain bool would be separate in each copy;
    // the shared pointer gives them one flag for the whole run.
    auto askedToSignIn = std::make_shared<bool>(false);
    // Wraps the transport's put so that the account store hears each reply first and the sign-in
    // question comes after. Two 401 replies in a row for a linked account ask once; a 401 for an
    // account without a link id asks nothing and leaves the flag unset, so a later linked one can
    // still ask.
    server.put = [this, put, askedToSignIn](const std::string& url, const Pellix::Document& body,
                                            std::function<void(const Pellix::AccountManager::ServerReply&)> done) {
        put(url, body, [this, askedToSignIn, done = std::move(done)](const Pellix::AccountManager::ServerReply& r) {
            done(r);
            if (r.status == 401 && !*askedToSignIn && Account().HasLinkID()) {
                *askedToSignIn = true;
                TesraIdSignInAgain::Ask();
            }
        });
    };
    server.openExtDataFeed = [this](const std::string& accountId) {
        // The tag tells this handler apart from others registered for the same object. The
        // document is passed as a pointer into the event, so it should not be relied on after the
        // call.
        OpenExtDataFeed(accountId, Pellix::FeedDef::UpdateCallback(this, &kExtDataFeedTag, [this](const Pellix::FeedUpdateEvent& e) {
            Account()._onExternalData(e.path, e.uid, e.intent, &e.data.doc());
        }));
    };
    Account().SetServer(std::move(server));
    // The order counts: the store has its server before TesraAccount is built on it, the services
    // are installed before InitAccountManager, and the realtime stream starts last, when the
    // account id its channels ask for can be read.
    _tesraAccount = std::make_unique<Pellix::TesraAccount>(Account());
    _tesraAccount->Install(AccountServices());
    _tesraAccount->InitAccountManager();
    StartDravoStream();
    _fb->Init();
    _platformServices = std::make_unique<PlatformServices>(*this);
    _platformServices->Start();
}

// The result holds plain pointers to the lifecycle buses and to LevelMgr's events, so it can be
// built only after EveryTimeAppInit has made the buses.
Pellix::TesraAccountServices GameApp::AccountServices() {
    Pellix::TesraAccountServices s;
    s.appResumedEvent = &appResumedEvent();
    s.updateEvent = &updateEvent();
    s.puzzleLoaded = &LevelMgr.OnPuzzleLoaded;
    s.titleScreenLoaded = &LevelMgr.OnTitleScreenLoaded;
    s.writeEvent = [this](const std::string& name, const Pellix::Document& fields) { LogStream().WriteEvent(name, fields); };
    s.flushLog = [this] { LogStream().Flush(); };
    // Absent, non-boolean and false settings all read as false here, unlike the audio service's
    // version, which keeps a missing value apart from false.
    s.userSetting = [this](const std::string& key) {
        const Pellix::Value* v = _userSettings ? _userSettings->doc().find(key) : nullptr;
        return v && v->isBool() && v->asBool();
    };
    s.isTitleScreenVisible = [this] { return IsTitleScreenVisible(); };
    s.currentLevel = [this] { return Account().GetValue<int>("progression.level", 0); };
    s.acceptFriendInvites = [this] { acceptFriendInvites(); };
    s.showRateGamePopup = [this] {
        // While offers are off or a tutorial step is up the request is dropped, not postponed.
        if (Tesra::Settings::current().offers && !TutorialMgr.Busy()) PopupScheduler.ShowRateGamePopup();
    };
    s.issueReferralAward = [this] { issueReferralAward(); };
    s.showToast = [this](const std::string& line1, const std::string& line2) {
        if (auto* popups = PopupManager())
            if (auto* toasts = popups->GetToastMgr()) toasts->ShowToast(line1, line2);
    };
    s.showFacebookConnectPopup = [this] {
        if (auto* popups = PopupManager()) popups->CreatePopup("SocialConnectPopup");
    };
    s.openResolver = [this](int conflict, const std::string& cloudDeviceID, const Pellix::Dict* cloudProgress) {
        AccountResolver::Create(world(), conflict, cloudDeviceID, cloudProgress);
    };
    s.spawnCoins = [this](int count, std::optional<Pellix::TesraAccountServices::Position> from) {
        if (auto* coins = FlyingGold()) {
            // When no position is given, SpawnCoins receives an empty start and not a zero vector,
            // which would be taken for a real place.
            std::optional<::FlyingGold::Vec3> start;
            if (from) start = ::FlyingGold::Vec3{from->x, from->y, from->z};
            coins->SpawnCoins(count, start);
        }
    };
    return s;
}

void GameApp::acceptFriendInvites() {
    // IsOnline is false when there is no stream, so past this test DravoStream() is not null.
    if (!IsOnline()) return;
    DravoStream()->channel<Pellix::FriendChannel>().acceptInvite();
}

void GameApp::issueReferralAward() {
    // The award is asked for only online, while the account does not show it as given, and from
    // level 14 on: level 13 still returns, and a missing level counts as 0 and returns too. The
    // flag is only read here, and the request goes through the friend channel.
    if (!IsOnline() || Account().GetValue<bool>("meta.referralReward", false) ||
        Account().GetValue<int>("progression.level", 0) <= 13)
        return;
    Pellix::Log::Debug("issueReferralAward");
    DravoStream()->channel<Pellix::FriendChannel>().issueReferralAward();
}
