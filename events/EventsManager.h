#pragma once
// EventsManager — the live events (tournaments) the game server defines:
// loads their definitions and the player's leaderboards, keeps one stepwise
// task per event that announces each run's start and end at its instant (on
// the server's clock), answers which events run for a puzzle type, posts the
// points the player earns on tournament boards, refreshes the leaderboards
// every minute and claims prizes once an event is over.
//
//   events.Initialize();                       // once the account is resolved
//   events.OnReady([](EventsManager& m) {...}); // after the first load
//   events.HasActive("Campaign");              // a tournament board?
//   events.PostScore(eid, iteration, points, boardID);
//   events.claimPrize(eid);                    // results popup closed
//
// Requests go to the server host + "/api/lbevents/" (server/PROTOCOL.md).
// Everything runs on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/EventBus.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskRunner.h"
#include "events/EventDef.h"
#include "events/Leaderboard.h"

namespace Pellix {
class DravoProtocol;
}

struct Event {
    std::shared_ptr<const EventDef> eventDef;  // null: known only from a leaderboard
    std::unique_ptr<Leaderboard> leaderboard;  // null: not entered yet

    std::string Id() const;
    bool Active() const;
    bool Interactable() const;
    bool ShowResults(const std::string& puzzleType) const;
};

class EventsManager {
public:
    // Events become active and interactable above this campaign apex level.
    static constexpr int MIN_APEX_LEVEL = 37;
    static constexpr double REFRESH_SECONDS = 60.0;
    // A jump of the clock larger than this restarts the schedules.
    static constexpr int64_t CLOCK_JUMP_MS = 2000;

    EventsManager();
    ~EventsManager();
    EventsManager(const EventsManager&) = delete;
    EventsManager& operator=(const EventsManager&) = delete;

    // The manager the game made (nullptr before and after its life).
    static EventsManager* Current();

    void Initialize();
    void OnReady(std::function<void(EventsManager&)> action);
    bool Initialized() const { return _initialized; }

    std::vector<std::string> EventIds() const;
    Event* GetEvent(const std::string& eid);
    const EventDef* GetEventDef(const std::string& eid);
    Leaderboard* GetLeaderboard(const std::string& eid);
    std::vector<Event*> GetActiveEvents(const std::string& puzzleType);
    bool HasActive(const std::string& puzzleType) { return !GetActiveEvents(puzzleType).empty(); }

    // The event data again (the connection's every (re)connection does this).
    void LoadEventData();
    void PostScore(const std::string& eid, int iteration, int amount, const std::string& boardID);
    void GetLeaderboards();
    void claimPrize(const std::string& eid);

    std::string GetUserName() const;
    void SetUserName(const std::string& name);
    int GetUserImage() const;
    void SetUserImage(int image);

    // Requests sent and not answered yet (tests wait on it).
    int PendingRequests() const { return _pending; }

    Pellix::EventBus<bool> onReinitialized;
    Pellix::EventBus<std::string> onEventEnded;
    Pellix::EventBus<std::string> onEventStarted;
    Pellix::EventBus<std::string> onLeaderboardChanged;

    // All known events, and their ids in the order the server listed them.
    std::map<std::string, Event> Events;
    std::vector<std::string> _order;

private:
    void ApplyEventData(const std::string& body);
    void StartUpdater(std::shared_ptr<const EventDef> def);
    engine::Task EventUpdater(std::shared_ptr<const EventDef> def);
    engine::Task WaitUntil(std::string id, int64_t target, Pellix::EventBus<std::string>* notification, std::string reason);
    engine::Task RefreshLeaderboards();
    // Restarts the updaters when the server's clock as the game sees it
    // jumps (the time offset arrived after the load, or the device clock
    // was changed): their instants were worked out from the old reading.
    engine::Task WatchClock();
    void RestartUpdaters();
    void OnConnected(Pellix::DravoProtocol* const&);
    void Put(const std::string& url, const std::string& jsonBody, std::function<void(long status, const std::string& body, bool ok)> done);
    std::string Url(const std::string& op, const std::string& eid = {}) const;
    void StopUpdaters();

    bool _initialized = false;
    bool _subscribed = false;
    std::vector<std::function<void(EventsManager&)>> _bufferedActions;
    std::string _endpoint;
    // The per-event updaters (stopped and restarted by every load) and the
    // leaderboard refresh (kept across loads).
    std::vector<engine::TaskHandle> corunner;
    engine::TaskHandle _refresh, _clockWatch;
    std::vector<engine::TaskHandle> _requests;
    int _pending = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
