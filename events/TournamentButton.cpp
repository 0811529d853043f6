/*
 * Keeps one button in step with one event: it shows the player's rank and a countdown, and picks
 * the popup template a tap will create. UpdateUI is the centre: it looks the event up by _eid,
 * chooses the template and subscribes to rank changes, so the disc follows them without another
 * update. A tap runs UpdateUI again, then hands the new popup the event id, the end time and a
 * layout. With an empty _eid the button is a placeholder that answers a tap with a toast.
 */
#include "events/TournamentButton.h"

#include "audio/content/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "events/EventCountdown.h"
#include "events/EventsManager.h"
#include "events/EventsServices.h"
#include "events/TournamentPopups.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"
#include "ui/TutorialMoments.h"

namespace {
// Only its address matters: together with this it identifies the rank callback, so off can name
// the one that on added.
const char kRankTag = 0;
}

void TournamentButton::awake() {
    if (auto* b = gameObject().getComponent<engine::Button>()) _clickId = b->onClick.add([this] { onClicked(); });
}

void TournamentButton::onDestroy() {
    // The rank and click callbacks both capture this, so they are taken off before the component
    // goes.
    UnwatchRank();
    if (auto* b = gameObject().getComponent<engine::Button>()) b->onClick.remove(_clickId);
}

void TournamentButton::Initialize(const std::string& eid) {
    _eid = eid;
    UpdateUI();
}

void TournamentButton::InitializePlaceholder(int rank, int64_t endTime) {
    _eid.clear();
    _placeholderEnd = endTime;
    ShowRank(rank);
    if (engine::GameObject* c = gameObject().find("Countdown"))
        if (auto* cd = c->getComponent<EventCountdown>()) cd->SetEndTime(endTime);
}

void TournamentButton::ShowRank(int rank) {
    // No disc until the player has a place on the leaderboard.
    if (engine::GameObject* panel = gameObject().find("RankPanel")) panel->setActive(rank >= 1);
    if (engine::GameObject* r = gameObject().find("RankText"))
        if (auto* t = r->getComponent<engine::Text>()) t->setText(rank >= 1 ? "#" + std::to_string(rank) : std::string());
}

void TournamentButton::UnwatchRank() {
    if (_watchedLeaderboard.empty()) return;
    if (EventsManager* events = EventsManager::Current())
        if (Leaderboard* lb = events->GetLeaderboard(_eid))
            lb->onRankChanged.off(Pellix::EventBus<int>::Cb(this, &kRankTag, [](const int&) {}));
    _watchedLeaderboard.clear();
}

void TournamentButton::WatchRank() {
    EventsManager* events = EventsManager::Current();
    Leaderboard* lb = events ? events->GetLeaderboard(_eid) : nullptr;
    if (!lb) return;
    lb->onRankChanged.on(Pellix::EventBus<int>::Cb(this, &kRankTag, [this](const int& rank) { ShowRank(rank); }));
    _watchedLeaderboard = lb->Id();
}

int64_t TournamentButton::EndTime() const {
    if (_eid.empty()) return _placeholderEnd;
    EventsManager* events = EventsManager::Current();
    Event* e = events ? events->GetEvent(_eid) : nullptr;
    if (!e || !e->eventDef) return 0;
    const int64_t now = EventsServices::Now();
    // A leaderboard of another iteration belongs to a run that is over: with iteration 4 held and
    // 5 current the result is 0, not the end of run 5.
    if (e->leaderboard && e->leaderboard->Iteration() != e->eventDef->getIteration(now)) return 0;
    return e->eventDef->EndTime(now);
}

void TournamentButton::UpdateUI() {
    UnwatchRank();
    EventsManager* events = EventsManager::Current();
    Event* e = events ? events->GetEvent(_eid) : nullptr;
    if (e && e->leaderboard) {
        // An event without a definition counts as not running, so it gets the results template.
        const bool running = e->eventDef && e->eventDef->isActive(EventsServices::Now(), e->leaderboard.get());
        _curPopup = running ? standingsTemplate : resultsTemplate;
        ShowRank(e->leaderboard->Rank());
        WatchRank();
    } else {
        _curPopup = rulesTemplate;
        ShowRank(0);
    }
    if (engine::GameObject* c = gameObject().find("Countdown"))
        if (auto* cd = c->getComponent<EventCountdown>()) cd->SetEndTime(EndTime());
}

void TournamentButton::onClicked() {
    Audio::Events::Play(Audio::Event::BUTTON_DOWN);
    PopupManager* popups = PopupManager::Find(world());
    const auto& s = EventsServices::Get();
    // An unset isOnline counts as offline.
    if (_eid.empty() || !(s.isOnline && s.isOnline())) {
        if (popups)
            if (ToastMgr* toasts = popups->GetToastMgr()) toasts->ShowToast("No Internet Connection", "");
        return;
    }
    EventsManager* events = EventsManager::Current();
    Event* e = events ? events->GetEvent(_eid) : nullptr;
    if (!popups || !e) return;
    // The run may have ended since the last update, so the template is chosen afresh.
    UpdateUI();
    auto* popup = dynamic_cast<TournamentPopup*>(popups->CreatePopup(_curPopup));
    if (popup) {
        // Two levels up is the layout in which the rules popup looks for ButtonLayout/PlayButton.
        engine::GameObject* grand = gameObject().parent() ? gameObject().parent()->parent() : nullptr;
        popup->Fill(_eid, EndTime(), grand);
    }
    TutorialMoments::Report("onButtonPressed", gameObject().name());
}
