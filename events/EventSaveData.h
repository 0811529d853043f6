#pragma once
// EventSaveData — the points of the board in progress, one entry per live
// event running for the board's puzzle type, kept in the saved board as
// "id.iteration.score" pieces joined by ";".
//
//   data.Load("Campaign", "spring.2.7");  // 7 points of run 2 of spring, if it still runs
//   data.IncrementScore();                // a point on every running event
//   data.PostScores(boardID);             // the board is won: post each total
//   data.GetSaveState();                  // "spring.2.8"

#include <string>
#include <vector>

class EventsManager;

class EventSaveData {
public:
    struct EventData {
        std::string id;
        int iteration = 0;
        int score = 0;
    };

    // `events` null: no event runs (the board keeps no entries).
    void Load(EventsManager* events, const std::string& puzzleType, const std::string& eventDataStr);
    void IncrementScore();
    void PostScores(EventsManager* events, const std::string& boardID) const;
    int GetHighScore() const;
    std::vector<std::string> GetLBKeys() const;
    std::string GetSaveState() const;
    void Clear() { eventList.clear(); }
    bool Empty() const { return eventList.empty(); }

    std::vector<EventData> eventList;
};
