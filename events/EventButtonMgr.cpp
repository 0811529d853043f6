/*
 * Keeps a row of button objects in step with the events that the events manager reports.
 * Populate() may put up a "fake" placeholder built from stored account values, then asks the
 * manager for a callback on readiness, which subscribes and rebuilds the row. After that, bus
 * messages pass through eventChanged(), which adds, refreshes or removes a single button, while a
 * successful reinitialisation rebuilds them all. _events records whose buses hold this object's
 * callbacks, and onDestroy() releases those along with the apex watcher.
 */
#include "events/EventButtonMgr.h"

#include <algorithm>

#include "account/AccountManager.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "events/EventsManager.h"
#include "events/EventsServices.h"
#include "events/TournamentButton.h"
#include "ui/TutorialMoments.h"

namespace {
// Only the addresses matter: together with this they tell the four subscriptions apart, which is
// why Unsubscribe() can pass empty callbacks to off().
const char kStarted = 0, kEnded = 0, kChanged = 0, kReinit = 0;

// Prepends each parent's name on the way up, so the result reads from the root down, such as
// "Screen/Row/TournamentButton".
std::string fullPath(const engine::GameObject& o) {
    std::string path = o.name();
    for (const engine::GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}
} // namespace

void EventButtonMgr::start() {
    if (!EventsServices::Installed()) return;
    auto& account = EventsServices::Account();
    _apexWatcher = account.watch<int>(
        "progression.apex", Pellix::Callback<const Pellix::AccountModification<int>&>(
                                this, &_apexWatcher, [this](const Pellix::AccountModification<int>& m) { OnApexChanged(m); }));
    Populate();
}

void EventButtonMgr::OnApexChanged(const Pellix::AccountModification<int>& m) {
    // Events become interactable above level 37: fill the row at once.
    const int before = m.prev.value_or(0), after = m.value.value_or(0);
    // Reacts only to the upward crossing. With a limit of 37, going from 37 to 38 fills the row,
    // while 38 to 39 does nothing; a missing value counts as 0.
    if (before <= EventsManager::MIN_APEX_LEVEL && after > EventsManager::MIN_APEX_LEVEL) Populate();
}

void EventButtonMgr::onDestroy() {
    // The watcher's callback captures this, so it has to be stopped before the component goes
    // away.
    if (_apexWatcher) {
        _apexWatcher->stop();
        _apexWatcher.reset();
    }
    Unsubscribe();
}

engine::GameObject* EventButtonMgr::Button(const std::string& eid) const {
    for (const auto& [id, ref] : eventButtons)
        if (id == eid) return ref.get();
    return nullptr;
}

void EventButtonMgr::Populate() {
    if (!EventsServices::Installed()) return;
    auto& account = EventsServices::Account();
    // A placeholder from what the last session stored, so that the row is
    // not empty while the events load.
    if (!Button("fake") && eventButtons.empty()) {
        const int64_t end = account.GetValue<int64_t>("event.endTime", 0);
        const int rank = account.GetValue<int>("event.rank", 0);
        // A stored rank is enough to show the placeholder; without one, the end time must still
        // lie ahead. With end 5000 and rank 0 it shows at 4999 but not at 5000, and with rank 3 it
        // shows at both.
        const bool show = end > 0 ? (rank > 0 || EventsServices::Now() < end) : rank > 0;
        if (show && account.GetValue<int>("progression.apex", 0) > EventsManager::MIN_APEX_LEVEL)
            if (engine::GameObject* b = CreateButton("fake"))
                if (auto* tb = b->getComponent<TournamentButton>()) tb->InitializePlaceholder(rank, end);
    }
    EventsManager* events = EventsManager::Current();
    if (!events) return;
    // The callback holds a Ref instead of this, so if it runs after the component is gone it gets
    // null and does nothing.
    engine::Ref<EventButtonMgr> self(this);
    events->OnReady([self](EventsManager& m) {
        EventButtonMgr* mgr = self.get();
        if (!mgr) return;
        mgr->Subscribe(m);
        mgr->CreateButtons();
    });
}

void EventButtonMgr::Subscribe(EventsManager& events) {
    // Populate() can run more than once, at start and again on the apex crossing; this keeps the
    // same manager from being subscribed to twice.
    if (_events == &events) return;
    Unsubscribe();
    _events = &events;
    using S = Pellix::EventBus<std::string>;
    events.onEventStarted.on(S::Cb(this, &kStarted, [this](const std::string& id) {
        Pellix::Log::Debug(id + ": On Event Started");
        eventChanged(id);
    }));
    events.onEventEnded.on(S::Cb(this, &kEnded, [this](const std::string& id) {
        Pellix::Log::Debug(id + ": On Event Ended");
        eventChanged(id);
    }));
    events.onLeaderboardChanged.on(S::Cb(this, &kChanged, [this](const std::string& id) {
        Pellix::Log::Debug(id + ": On Leaderboard Changed");
        eventChanged(id);
    }));
    events.onReinitialized.on(Pellix::EventBus<bool>::Cb(this, &kReinit, [this](const bool& ok) {
        if (ok) CreateButtons();
    }));
}

void EventButtonMgr::Unsubscribe() {
    // A manager that is no longer current may already have been destroyed, so its buses are left
    // alone and just the pointer is dropped.
    if (!_events || _events != EventsManager::Current()) {
        _events = nullptr;
        return;
    }
    using S = Pellix::EventBus<std::string>;
    const auto none = [](const std::string&) {};
    _events->onEventStarted.off(S::Cb(this, &kStarted, none));
    _events->onEventEnded.off(S::Cb(this, &kEnded, none));
    _events->onLeaderboardChanged.off(S::Cb(this, &kChanged, none));
    _events->onReinitialized.off(Pellix::EventBus<bool>::Cb(this, &kReinit, [](const bool&) {}));
    _events = nullptr;
}

// Adds the button under this component's object and records it in eventButtons. Returns nullptr,
// with nothing recorded, when the world lacks the template.
engine::GameObject* EventButtonMgr::CreateButton(const std::string& eid) {
    if (!world().hasTemplate(buttonTemplate)) return nullptr;
    engine::GameObject* b = world().instantiate(buttonTemplate, &gameObject());
    b->setName("TournamentButton");
    eventButtons.emplace_back(eid, engine::Ref<engine::GameObject>(b));
    // The placeholder stands for no real event; Populate() fills it through
    // InitializePlaceholder() instead.
    if (eid != "fake")
        if (auto* tb = b->getComponent<TournamentButton>()) tb->Initialize(eid);
    return b;
}

void EventButtonMgr::DestroyButton(const std::string& eid) {
    auto it = std::find_if(eventButtons.begin(), eventButtons.end(), [&](const auto& p) { return p.first == eid; });
    if (it == eventButtons.end()) return;
    // The object may already be gone, leaving the Ref null; the list entry is erased either way.
    if (engine::GameObject* b = it->second.get()) world().destroy(b);
    eventButtons.erase(it);
}

// Rebuilds from nothing, which is also how the "fake" placeholder disappears once the events are
// ready. Without a current manager the row is left empty.
void EventButtonMgr::CreateButtons() {
    for (auto& [id, ref] : eventButtons)
        if (engine::GameObject* b = ref.get()) world().destroy(b);
    eventButtons.clear();
    EventsManager* events = EventsManager::Current();
    if (!events) return;
    for (const std::string& id : events->EventIds()) {
        Event* e = events->GetEvent(id);
        if (!e || !e->Interactable()) continue;
        Pellix::Log::Debug("Create Event Button for " + id);
        CreateButton(id);
    }
}

// Compares what the event now allows with what the row holds. Interactable without a button
// creates one, interactable with a button refreshes it, and a button whose event is missing or not
// interactable is destroyed.
void EventButtonMgr::eventChanged(const std::string& eid) {
    EventsManager* events = EventsManager::Current();
    Event* e = events ? events->GetEvent(eid) : nullptr;
    engine::GameObject* b = Button(eid);
    // An event removed after its prize claim loses its button.
    const bool interactable = e && e->Interactable();
    if (!b) {
        if (interactable) CreateButton(eid);
        return;
    }
    if (interactable) {
        if (auto* tb = b->getComponent<TournamentButton>()) tb->UpdateUI();
        return;
    }
    Pellix::Log::Debug("Remove Event Button");
    DestroyButton(eid);
}

void EventButtonMgr::TryShowResults(const std::string& puzzleType) {
    EventsManager* events = EventsManager::Current();
    if (!events) return;
    // Walks a copy because showing results or clicking a button may change eventButtons, which
    // would invalidate the iterators.
    const auto buttons = eventButtons;
    for (const auto& [id, ref] : buttons) {
        Event* e = events->GetEvent(id);
        engine::GameObject* b = ref.get();
        if (!e || !b) continue;
        if (e->ShowResults(puzzleType)) {
            if (auto* tb = b->getComponent<TournamentButton>()) tb->onClicked();
            // Stops at the first event with results to show, so one call opens at most one of
            // them.
            return;
        }
        if (e->Interactable()) TutorialMoments::Report("onButtonShown", fullPath(*b));
    }
}

bool EventButtonMgr::DoStarAnimation(const std::vector<std::string>& lbKeys) const {
    EventsManager* events = EventsManager::Current();
    if (!events) return false;
    const int64_t now = EventsServices::Now();
    for (const auto& [id, ref] : eventButtons) {
        const EventDef* def = events->GetEventDef(id);
        if (!def) continue;
        // Must match the form of EventSaveData::GetLBKeys(), id then iteration. A key "spring_2"
        // no longer matches once the event is in iteration 3, so an earlier run's score starts no
        // animation.
        const std::string key = def->Id() + "_" + std::to_string(def->getIteration(now));
        if (std::find(lbKeys.begin(), lbKeys.end(), key) != lbKeys.end()) return true;
    }
    return false;
}
