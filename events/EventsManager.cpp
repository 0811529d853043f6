/*
 * Turns the server's event answer into a set of events and keeps it current with coroutine tasks
 * and PUT requests. Initialize sets the endpoint and subscribes to connections; a successful load
 * then swaps in the new events, restarts their updaters, fires onReinitialized and runs the
 * actions buffered by OnReady. Answers may arrive after another load has replaced the events, so
 * the callbacks look them up again by id instead of keeping pointers. Events and _order hold the
 * same ids and must change together.
 */
#include "events/EventsManager.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "account/AccountManager.h"
#include "core/Convert.h"
#include "core/Log.h"
#include "core/Value.h"
#include "engine/time/Clock.h"
#include "events/EventsServices.h"
#include "events/ProfileCache.h"
#include "net/DravoProtocol.h"
#include "net/ServerUtils.h"

namespace {

EventsManager* g_current = nullptr;
// Its address, not its value, marks the subscription together with the manager's pointer, so on
// and off must use the same pair.
const char kConnectedTag = 0;

int apexLevel() { return EventsServices::Account().GetValue<int>("progression.apex", 0); }

std::string secondsText(float s) {
    std::string t = std::to_string(s);
    t.erase(t.find_last_not_of('0') + 1);
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}

} // namespace

// ---- Event ------------------------------------------------------------------

std::string Event::Id() const {
    if (eventDef) return eventDef->Id();
    return leaderboard ? leaderboard->Eid() : std::string();
}

bool Event::Active() const { return eventDef && eventDef->isActive(EventsServices::Now(), leaderboard.get()); }

// A leaderboard is enough even after the run is over, so a finished event the player entered stays
// reachable. The level test is strict: with MIN_APEX_LEVEL at 37, level 37 is refused and 38
// passes.
bool Event::Interactable() const {
    if (!leaderboard && !(eventDef && eventDef->isActive(EventsServices::Now()))) return false;
    return apexLevel() > EventsManager::MIN_APEX_LEVEL;
}

// Results need a leaderboard whose event is no longer active; a leaderboard without a definition
// counts as over. An empty puzzleType matches any board.
bool Event::ShowResults(const std::string& puzzleType) const {
    if (!leaderboard) return false;
    if (eventDef && eventDef->isActive(EventsServices::Now(), leaderboard.get())) return false;
    return puzzleType.empty() || puzzleType == leaderboard->PuzzleType();
}

// ---- EventsManager ----------------------------------------------------------

EventsManager::EventsManager() { g_current = this; }

EventsManager::~EventsManager() {
    *_alive = false;
    StopUpdaters();
    // Get throws when no services are installed, and an exception leaving a destructor ends the
    // program, so this is tested first.
    if (EventsServices::Installed()) {
        auto& s = EventsServices::Get();
        if (s.tasks) {
            s.tasks->stop(_refresh);
            s.tasks->stop(_clockWatch);
            for (auto h : _requests) s.tasks->stop(h);
        }
        // off gets an empty callback because the owner and tag identify the subscription, not the
        // function.
        if (_subscribed && s.connected)
            s.connected->off(Pellix::EventBus<Pellix::DravoProtocol*>::Cb(this, &kConnectedTag, [](Pellix::DravoProtocol* const&) {}));
    }
    // A newer manager may have taken the slot; its pointer must stay.
    if (g_current == this) g_current = nullptr;
}

EventsManager* EventsManager::Current() { return g_current; }

// May be called again: the subscription and the two endless tasks are set up only if they are not
// there yet, while an online call requests the events anew. The endpoint has to be set first,
// because LoadEventData returns when it is empty.
void EventsManager::Initialize() {
    auto& s = EventsServices::Get();
    _endpoint = s.serverHost + "/api/lbevents/";
    if (!_subscribed && s.connected) {
        s.connected->on(Pellix::EventBus<Pellix::DravoProtocol*>::Cb(this, &kConnectedTag,
                                                                      [this](Pellix::DravoProtocol* const& p) { OnConnected(p); }));
        _subscribed = true;
    }
    if (s.isOnline && s.isOnline()) LoadEventData();
    if (s.tasks && !s.tasks->isRunning(_refresh)) _refresh = s.tasks->start(RefreshLeaderboards(), "EventsManager.RefreshLeaderboards");
    if (s.tasks && !s.tasks->isRunning(_clockWatch)) _clockWatch = s.tasks->start(WatchClock(), "EventsManager.WatchClock");
}

void EventsManager::OnConnected(Pellix::DravoProtocol* const&) { LoadEventData(); }

// Until the first successful load the action is kept for ApplyEventData to run; after it, the
// action runs at once, inside this call.
void EventsManager::OnReady(std::function<void(EventsManager&)> action) {
    if (_initialized) action(*this);
    else _bufferedActions.push_back(std::move(action));
}

std::string EventsManager::Url(const std::string& op, const std::string& eid) const {
    std::string url = _endpoint + op + "?accountid=" + EventsServices::Account().AccountID().value_or("");
    if (!eid.empty()) url += "&eventid=" + eid;
    return url;
}

// Sends a PUT and passes the answer to done. An empty jsonBody becomes a null value. Without a
// task runner nothing is sent, done is not called and the pending count stays as it was.
void EventsManager::Put(const std::string& url, const std::string& jsonBody,
                        std::function<void(long, const std::string&, bool)> done) {
    auto& s = EventsServices::Get();
    if (!s.tasks) return;
    Pellix::Value body = jsonBody.empty() ? Pellix::Value(nullptr) : Pellix::Convert::jsonDecode(jsonBody);
    ++_pending;
    // Only a weak reference is held, so it expires with the manager and a late answer returns
    // before it touches `this`.
    std::weak_ptr<bool> alive = _alive;
    // Handles of finished requests are dropped on the next send, which keeps the list from growing
    // for the whole session.
    _requests.erase(std::remove_if(_requests.begin(), _requests.end(), [&](engine::TaskHandle h) { return !s.tasks->isRunning(h); }),
                    _requests.end());
    _requests.push_back(s.tasks->start(
        Pellix::ServerUtils::PUT(url, std::move(body),
                                 [this, alive, done = std::move(done)](engine::WebResponse& r) {
                                     if (alive.expired()) return;
                                     --_pending;
                                     // An exception from done is logged here and does not unwind
                                     // into the request's task. _pending is already lowered by
                                     // then, so a failing handler does not leave it too high.
                                     try {
                                         done(r.status, r.body, r.ok());
                                     } catch (const std::exception& e) {
                                         Pellix::Log::Warning(std::string("Event request ") + r.url + " failed: " + e.what());
                                     }
                                 }),
        "EventsManager request"));
}

std::vector<std::string> EventsManager::EventIds() const { return _order; }

Event* EventsManager::GetEvent(const std::string& eid) {
    auto it = Events.find(eid);
    return it != Events.end() ? &it->second : nullptr;
}

const EventDef* EventsManager::GetEventDef(const std::string& eid) {
    Event* e = GetEvent(eid);
    return e ? e->eventDef.get() : nullptr;
}

Leaderboard* EventsManager::GetLeaderboard(const std::string& eid) {
    Event* e = GetEvent(eid);
    return e ? e->leaderboard.get() : nullptr;
}

// The pointers lead into Events and dangle once a load replaces the map or a claim erases the
// entry, so use them at once and don't store them. An empty puzzleType selects events of any type.
std::vector<Event*> EventsManager::GetActiveEvents(const std::string& puzzleType) {
    std::vector<Event*> out;
    if (!EventsServices::Installed() || apexLevel() <= MIN_APEX_LEVEL) return out;
    const int64_t now = EventsServices::Now();
    for (const std::string& id : _order) {
        Event* e = GetEvent(id);
        if (!e || !e->eventDef) continue;
        if (!puzzleType.empty() && e->eventDef->PuzzleType() != puzzleType) continue;
        if (e->eventDef->isActive(now, e->leaderboard.get())) out.push_back(e);
    }
    return out;
}

// ---- loading ----------------------------------------------------------------

void EventsManager::LoadEventData() {
    if (_endpoint.empty() || !EventsServices::Account().AccountID()) return;
    Put(Url("current"), {}, [this](long, const std::string& body, bool ok) {
        if (!ok) {
            Pellix::Log::Warning("Failed to get current event defs.");
            return;
        }
        ApplyEventData(body);
    });
}

void EventsManager::ApplyEventData(const std::string& body) {
    // The false argument turns parse exceptions off: malformed text gives a discarded value, which
    // fails the is_object test below.
    const nlohmann::json data = nlohmann::json::parse(body, nullptr, false);
    if (!data.is_object()) {
        Pellix::Log::Warning("Failed to load event defs: the answer is not a JSON object");
        return;
    }
    const nlohmann::json defs = data.contains("defs") && data["defs"].is_object() ? data["defs"] : nlohmann::json::object();
    const nlohmann::json boards =
        data.contains("leaderboards") && data["leaderboards"].is_object() ? data["leaderboards"] : nlohmann::json::object();

    // Definitions come first, then the ids known only from a leaderboard. With defs a and b and
    // leaderboards b and c, the list is a, b, c, and c gets a leaderboard but no definition.
    std::vector<std::string> ids;
    for (const auto& [id, _] : defs.items()) ids.push_back(id);
    for (const auto& [id, _] : boards.items())
        if (!defs.contains(id)) ids.push_back(id);

    // Everything is built before anything is replaced: a malformed
    // definition leaves the events and updaters as they were.
    const int64_t now = EventsServices::Now();
    std::map<std::string, Event> events;
    std::vector<std::string> order;
    try {
        for (const std::string& id : ids) {
            if (!EventDef::ValidId(id)) throw std::invalid_argument("an event id is not usable");
            Event e;
            if (defs.contains(id)) {
                e.eventDef = std::make_shared<const EventDef>(defs[id], now);
                if (e.eventDef->Id() != id) throw std::invalid_argument("event \"" + id + "\" names another id");
            }
            if (boards.contains(id)) {
                if (!boards[id].is_object()) throw std::invalid_argument("the leaderboard of event \"" + id + "\" is not an object");
                e.leaderboard = std::make_unique<Leaderboard>(boards[id]);
            }
            events.emplace(id, std::move(e));
            order.push_back(id);
        }
    } catch (const std::exception& ex) {
        Pellix::Log::Warning(std::string("Failed to load event defs: ") + ex.what());
        return;
    }

    // The old updaters must stop before new ones start, or two tasks would announce the same
    // event.
    StopUpdaters();
    Events = std::move(events);
    _order = std::move(order);
    auto& account = EventsServices::Account();
    for (const std::string& id : _order) {
        Event& e = Events.at(id);
        // The id is joined to the key without a separator: "spring" is stored under
        // "event.endTimespring".
        if (e.eventDef) account.SetValue("event.endTime" + id, Pellix::Value(e.eventDef->EndTime(now)), "eventLoad");
        if (e.leaderboard) account.SetValue("event.rank" + id, e.leaderboard->Rank(), "eventLoad");
        if (e.eventDef) StartUpdater(e.eventDef);
    }
    // Listeners hear of the new set before _initialized is set. An OnReady call made by a listener
    // during the first load is therefore buffered, and runs just below.
    onReinitialized.fire(true);
    _initialized = true;
    // The list is emptied before the actions run, so a later load does not run them again.
    auto actions = std::move(_bufferedActions);
    _bufferedActions.clear();
    for (auto& a : actions) a(*this);
}

void EventsManager::StopUpdaters() {
    if (EventsServices::Installed())
        if (auto* tasks = EventsServices::Get().tasks)
            for (auto h : corunner) tasks->stop(h);
    corunner.clear();
}

void EventsManager::StartUpdater(std::shared_ptr<const EventDef> def) {
    auto* tasks = EventsServices::Get().tasks;
    if (!tasks) return;
    // A looping event adds a handle for every run, so finished ones are removed before the new one
    // is stored.
    corunner.erase(std::remove_if(corunner.begin(), corunner.end(), [&](engine::TaskHandle h) { return !tasks->isRunning(h); }),
                   corunner.end());
    corunner.push_back(tasks->start(EventUpdater(std::move(def)), "EventsManager.EventUpdater"));
}

// ---- the updater ------------------------------------------------------------

engine::Task EventsManager::WaitUntil(std::string id, int64_t target, Pellix::EventBus<std::string>* notification,
                                      std::string reason) {
    const float seconds = static_cast<float>(target - EventsServices::Now()) / 1000.0f;
    // The notice fires only after a real wait. A target 1,500 ms ahead gives 1.5 seconds, a wait
    // and a notice; one already passed gives neither, so a load in the middle of a run does not
    // announce its start again.
    if (seconds > 0) {
        Pellix::Log::Debug(id + " will " + reason + " in " + secondsText(seconds) + " seconds");
        // The instant on the server's clock, not a span of frame time: a
        // run whose end passed while the game was paused ends on the next
        // frame.
        co_await engine::waitUntil([target] { return EventsServices::Now() >= target; });
        // The wait for a restart passes null here and stays silent.
        if (notification) notification->fire(id);
    }
    Pellix::Log::Debug(id + " " + reason + "ed");
}

// Follows one run through its start, its end and the delay after it. With a start of 1000, a
// duration of 500 and a delay of 200, the waits end at 1000, 1500 and 1700. The instants are
// worked out once, at the top, which is why a clock jump needs a fresh updater. The definition is
// held by value, so it outlives a change of Events while the task is suspended.
engine::Task EventsManager::EventUpdater(std::shared_ptr<const EventDef> def) {
    const std::string id = def->Id();
    Pellix::Log::Debug(id + " Updater");
    const int64_t start = def->StartTime(EventsServices::Now());
    const int64_t end = start + def->Duration();
    co_await WaitUntil(id, start, &onEventStarted, "start");
    EventsServices::Account().SetValue("event.endTime", Pellix::Value(end), "eventStart");
    Pellix::Log::Debug(id + " Started");
    co_await WaitUntil(id, end, &onEventEnded, "end");
    EventsServices::Account().SetValue("event.endTime", Pellix::Value(int64_t{0}), "eventEnd");
    Pellix::Log::Debug(id + " Ended");
    co_await WaitUntil(id, end + def->Delay(), nullptr, "restart");
    // A looping event hands over to a new updater, which asks StartTime again, and this task ends.
    // The start is announced here because WaitUntil gives no notice when the new updater finds its
    // start already reached.
    if (def->Looping()) {
        Pellix::Log::Debug(id + " Restarting");
        onEventStarted.fire(id);
        StartUpdater(def);
    }
}

engine::Task EventsManager::WatchClock() {
    // The gap between the server's time and the monotonic clock stays nearly constant while both
    // advance, however long a frame takes. If it goes from 5000 to 8000 ms, the difference of 3000
    // exceeds CLOCK_JUMP_MS and the schedules restart.
    auto reading = [] {
        return EventsServices::Now() - static_cast<int64_t>(engine::Clock::current().monotonic() * 1000.0);
    };
    int64_t last = reading();
    for (;;) {
        co_await engine::nextFrame();
        const int64_t r = reading();
        if (std::llabs(r - last) > CLOCK_JUMP_MS) {
            Pellix::Log::Debug("The server clock moved by " + std::to_string(r - last) + " ms: event schedules restarted");
            RestartUpdaters();
        }
        // Updated on every frame, so one jump causes one restart and small drifts do not add up to
        // a jump.
        last = r;
    }
}

void EventsManager::RestartUpdaters() {
    StopUpdaters();
    for (const std::string& id : _order)
        if (Event* e = GetEvent(id); e && e->eventDef) StartUpdater(e->eventDef);
}

engine::Task EventsManager::RefreshLeaderboards() {
    for (;;) {
        // The wait comes first, so the first refresh follows REFRESH_SECONDS after the task
        // starts. It counts real seconds, not game time.
        co_await engine::waitRealSeconds(REFRESH_SECONDS);
        GetLeaderboards();
    }
}

// ---- requests ---------------------------------------------------------------

void EventsManager::GetLeaderboards() {
    auto& s = EventsServices::Get();
    // Offline rounds are skipped, not queued; the next one comes a minute later.
    if (!s.isOnline || !s.isOnline() || _endpoint.empty()) return;
    for (const std::string& id : _order) {
        Leaderboard* lb = GetLeaderboard(id);
        if (!lb) continue;
        const std::string lbid = lb->Id();
        Put(Url("leaderboard", lb->Eid()), nlohmann::json{{"lbid", lbid}}.dump(), [this, id, lbid](long, const std::string& body, bool) {
            const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
            if (!answer.is_object() || answer.empty()) return;
            Leaderboard* now = GetLeaderboard(id);
            // A load or a claim may have replaced the board while the request was out; rows meant
            // for another board must not be merged into this one.
            if (!now || now->Id() != lbid) return;
            // true leaves the score of the player's existing row alone; that score changes through
            // the answer to PostScore.
            if (auto it = answer.find("entries"); it != answer.end()) now->UpdateEntries(*it, true);
        });
    }
}

void EventsManager::PostScore(const std::string& eid, int iteration, int amount, const std::string& boardID) {
    if (_endpoint.empty()) return;
    auto& account = EventsServices::Account();
    const nlohmann::json body = {{"iteration", iteration}, {"delta", amount}, {"fbid", account.LinkID().value_or("")}};
    // The body decides the outcome, and the status is only logged. Anything but an object means
    // not posted, a non-empty "result" string means refused, and any other object updates the
    // leaderboard.
    Put(Url("score", eid), body.dump(), [this, eid, boardID](long status, const std::string& text, bool ok) {
        const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
        if (!answer.is_object()) {
            Pellix::Log::Warning("Event score for " + eid + " not posted (status " + std::to_string(status) + ")");
            return;
        }
        if (auto r = answer.find("result"); r != answer.end() && r->is_string() && !r->get<std::string>().empty()) {
            Pellix::Log::Warning("Event score for " + eid + " refused: " + r->get<std::string>());
            return;
        }
        (void)ok;
        Event* e = GetEvent(eid);
        if (!e) {
            Pellix::Log::Warning("Event score answer for " + eid + ", an event no longer known");
            return;
        }
        // An event already entered merges the rows into its board. Otherwise the whole answer is
        // read as a new leaderboard, and listeners are told that the event now has one.
        if (e->leaderboard) {
            if (auto it = answer.find("entries"); it != answer.end()) e->leaderboard->UpdateEntries(*it, false);
        } else {
            e->leaderboard = std::make_unique<Leaderboard>(answer);
            onLeaderboardChanged.fire(eid);
        }
        // Read after the update, so the rank and score written to telemetry include this answer.
        const Leaderboard& lb = *e->leaderboard;
        Pellix::Document f;
        f.set("EventID", eid);
        f.set("Iteration", lb.Iteration());
        f.set("LeaderboardID", lb.Id());
        f.set("Rank", lb.Rank());
        f.set("Score", lb.GetScore(EventsServices::Account().PublicID().value_or("")));
        f.set("BoardID", boardID);
        // writeEvent may be unset, and calling an empty std::function throws.
        if (auto& w = EventsServices::Get().writeEvent) w("EventUpdate", f);
    });
}

void EventsManager::claimPrize(const std::string& eid) {
    Leaderboard* lb = GetLeaderboard(eid);
    if (!lb || _endpoint.empty()) return;
    Pellix::Document f;
    f.set("EventID", eid);
    f.set("Iteration", lb->Iteration());
    f.set("LeaderboardID", lb->Id());
    f.set("Rank", lb->Rank());
    // Written before the request goes out, so the event's end is recorded even if the claim then
    // fails.
    if (auto& w = EventsServices::Get().writeEvent) w("EventEnd", f);
    const std::string lbid = lb->Id();
    Put(Url("claim", eid), {}, [this, eid, lbid](long, const std::string& body, bool) {
        const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
        // An empty object is the sign of success. Anything else leaves the leaderboard in place,
        // so the claim can be made again.
        if (!answer.is_object() || !answer.empty()) {
            Pellix::Log::Warning("Event prize of " + eid + " not claimed: " + (body.empty() ? std::string("no answer") : body.substr(0, 200)));
            return;
        }
        Event* e = GetEvent(eid);
        // With two claims under way, the first good answer removes the board, so the second finds
        // none, or one with another id, and awards nothing.
        if (!e || !e->leaderboard || e->leaderboard->Id() != lbid) return;
        // The award must come before the board is removed, because the rank and prizes are read
        // from it.
        e->leaderboard->AwardPrize();
        // A looping event keeps its definition for the next run and loses just its board; any
        // other is removed from both Events and _order. After the erase `e` dangles, so the lines
        // below use eid.
        if (e->eventDef && e->eventDef->Looping()) {
            e->leaderboard.reset();
        } else {
            Events.erase(eid);
            _order.erase(std::remove(_order.begin(), _order.end(), eid), _order.end());
        }
        onLeaderboardChanged.fire(eid);
        EventsServices::Account().SetValue("event.rank", 0, "eventClaim");
    });
}

// ---- the player's tournament name and avatar --------------------------------

std::string EventsManager::GetUserName() const { return EventsServices::Account().GetValue<std::string>("eventUserName", ""); }

void EventsManager::SetUserName(const std::string& name) {
    EventsServices::Account().SetValue("eventUserName", ProfileCache::SafeName(name), "eventUserName");
}

int EventsManager::GetUserImage() const {
    // -1 stands for no picture chosen yet.
    const int image = EventsServices::Account().GetValue<int>("eventUserImg", -1);
    Pellix::Log::Debug("GET USER IMAGE " + std::to_string(image));
    return image;
}

void EventsManager::SetUserImage(int image) {
    Pellix::Log::Debug("SET USER IMAGE " + std::to_string(image));
    EventsServices::Account().SetValue("eventUserImg", image, "eventUserImg");
}
