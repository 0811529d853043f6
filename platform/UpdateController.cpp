/*
 * Follows the published version document and shows or removes the two update prompts. update waits
 * for the installed services, then subscribes to puzzle loads and opens the feed; each feed event
 * goes through onUpdate to CheckVersion, which compares the versions and picks the prompt.
 * _forceUpdate carries a hard update over to the next puzzle load, where OnPuzzleLoaded shows it.
 * Both prompts end in an UpdateButton, whose click reports an event and opens the store address
 * through the same services.
 */
#include "platform/UpdateController.h"

#include <memory>

#include "audio/content/Events.h"
#include "core/Convert.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "ui/PopupManager.h"

namespace {
// Get hands out a plain pointer to this, valid until the next Install or Uninstall, so it is
// fetched anew for each use.
std::unique_ptr<UpdateController::Services> g_services;
}

void UpdateController::Install(Services services) { g_services = std::make_unique<Services>(std::move(services)); }
void UpdateController::Uninstall() { g_services.reset(); }
UpdateController::Services* UpdateController::Get() { return g_services.get(); }

// ---- the button ----

void UpdateButton::awake() {
    _binding.bind(button ? button.get() : gameObject().getComponent<engine::Button>(), [this] { onClicked(); });
    _dismiss.bind(dismissButton.get(), [this] {
        Audio::Events::Play(Audio::Event::BUTTON_DOWN);
        // Static, so ShowSoftUpdate keeps the prompt hidden even when a later feed event asks for
        // it.
        _dismissed = true;
        gameObject().setActive(false);
    });
}

void UpdateButton::onClicked() {
    Audio::Events::Play(Audio::Event::BUTTON_DOWN);
    UpdateController::Services* s = UpdateController::Get();
    if (s && s->writeEvent) {
        Pellix::Document fields;
        fields.set("method", _isHardUpdate ? "hard" : "soft");
        s->writeEvent("UpdateButtonPressed", fields);
    }
    if (s && s->openUrl && !_appURL.empty() && !s->openUrl(_appURL))
        Pellix::Log::Warning("UpdateButton: the store page " + _appURL + " could not be opened");
}

// ---- the controller ----

void UpdateController::awake() {}

// The scene references are set once the controller is made (InstallSocial).
void UpdateController::start() {
    if (!_updateButton) Pellix::Log::Warning("UpdateButton required to be set.");
    if (_updatePopup.empty()) Pellix::Log::Warning("UpdatePopup required to be set.");
    // Opens the feed without waiting for the next frame when the services are already there.
    update();
}

// The services come with the application's start-up, which may end after
// the title screen's first frame: the feed opens as soon as they are there.
void UpdateController::update() {
    Services* s = Get();
    if (!s || !_feeds.empty()) return;
    // Tested apart from the feed: while the services have no feeds, this code runs again each
    // frame and must not subscribe twice.
    if (s->puzzleLoaded && !_puzzleLoaded) {
        _puzzleLoaded = s->puzzleLoaded;
        _puzzleLoaded->on(Pellix::EventBus<int>::Cb(this, &UpdateController::OnPuzzleLoaded));
    }
    if (s->feeds) OpenFeed();
}

void UpdateController::onDestroy() {
    CloseFeed();
    // Uses the kept bus pointer and not Get(), so it also unsubscribes after Uninstall. The bus
    // must outlive this component.
    if (_puzzleLoaded) _puzzleLoaded->off(Pellix::EventBus<int>::Cb(this, &UpdateController::OnPuzzleLoaded));
}

void UpdateController::OpenFeed() {
    CloseFeed();
    Services* s = Get();
    if (!s || !s->feeds) return;
    // A filled list is also the mark that the feed is open: update() stops on it, and CloseFeed
    // passes the same list back.
    _feeds = {Pellix::FeedDef{FEED_PATH, FEED_OWNER, Pellix::FeedDef::UpdateCallback(this, &UpdateController::onUpdate)}};
    s->feeds->openFeeds(_feeds);
}

void UpdateController::CloseFeed() {
    if (_feeds.empty()) return;
    if (Services* s = Get(); s && s->feeds) s->feeds->closeFeeds(_feeds);
    _feeds.clear();
}

void UpdateController::onUpdate(const Pellix::FeedUpdateEvent& e) {
    Pellix::Log::Debug("Got feed update: " + e.path + "-" + e.uid + ":" + e.intent + " " +
                       Pellix::Convert::jsonEncode(e.data.doc()));
    CheckVersion(e.data);
}

void UpdateController::OnPuzzleLoaded(const int&) {
    if (!_forceUpdate) return;
    ShowHardUpdate();
    _forceUpdate = false;
}

void UpdateController::CheckVersion(const Pellix::Dict& doc) {
    Services* s = Get();
    if (!s) return;
    const std::string& p = s->platformId;
    // A missing entry reads as -1, and no client version of 0 or more is below that, so a document
    // without this platform asks for no update.
    const int minVersion = doc.getValue<int>("min." + p, -1);
    const int currentVersion = doc.getValue<int>("current." + p, -1);
    Pellix::Log::Debug("MIN VERSION: " + std::to_string(minVersion));
    Pellix::Log::Debug("CUR VERSION: " + std::to_string(currentVersion));
    Pellix::Log::Debug("CLIENT VERSION: " + std::to_string(s->clientVersion));
    // Set before the cases below, since both show methods hand it to their button.
    _appURL = "https://" + doc.getValue<std::string>("appurl." + p, s->defaultStoreHost);
    // With minimum 50 and current 54, client 49 gets the hard popup, 53 the soft button and 54
    // neither. When the title screen is not visible, _forceUpdate leaves the popup to
    // OnPuzzleLoaded.
    if (s->clientVersion < minVersion) {
        _forceUpdate = true;
        if (s->isTitleScreenVisible && s->isTitleScreenVisible()) ShowHardUpdate();
    } else if (s->clientVersion < currentVersion) {
        _forceUpdate = false;
        RemoveHardUpdate();
        ShowSoftUpdate();
    } else {
        _forceUpdate = false;
        RemoveHardUpdate();
        RemoveSoftUpdate();
    }
}

// Searches the popup manager's children on each call instead of keeping a pointer. Destroyed
// objects can still be listed and are passed over, and a window that holds the soft button is not
// taken for the hard one.
UpdatePopupWindow* UpdateController::HardUpdatePopup() const {
    PopupManager* pm = PopupManager::Find(world());
    engine::Canvas* canvas = pm ? pm->PopupCanvas() : nullptr;
    if (!canvas) return nullptr;
    engine::GameObject& holder = pm->gameObject();
    for (size_t i = 0; i < holder.childCount(); ++i) {
        engine::GameObject* c = holder.child(i);
        if (c->destroyed()) continue;
        auto* w = c->getComponent<UpdatePopupWindow>();
        auto* b = w ? c->getComponentInChildren<UpdateButton>(true) : nullptr;
        if (w && b != _updateButton.get()) return w;
    }
    return nullptr;
}

void UpdateController::ShowHardUpdate() {
    PopupManager* pm = PopupManager::Find(world());
    if (_updatePopup.empty() || !pm || HardUpdatePopup()) {
        Pellix::Log::Warning("UpdatePopup is not set for version check.");
        return;
    }
    PopupWindow* popup = pm->CreatePopup(_updatePopup);
    if (auto* b = popup->gameObject().getComponentInChildren<UpdateButton>(true)) b->Initialize(_appURL);
}

void UpdateController::RemoveHardUpdate() {
    // closePopup does nothing in this window, so the controller has to use actuallyClosePopup.
    if (UpdatePopupWindow* w = HardUpdatePopup()) w->actuallyClosePopup();
}

void UpdateController::ShowSoftUpdate() {
    UpdateButton* b = _updateButton.get();
    if (!b) {
        Pellix::Log::Warning("UpdateButton is not set for version check.");
        return;
    }
    // The address is refreshed even when a dismissal keeps the button hidden.
    b->Initialize(_appURL);
    if (!UpdateButton::Dismissed()) b->gameObject().setActive(true);
}

void UpdateController::RemoveSoftUpdate() {
    if (UpdateButton* b = _updateButton.get()) b->gameObject().setActive(false);
}

void UpdateController::DisableUpdateNotifications() {
    RemoveSoftUpdate();
    RemoveHardUpdate();
}
