#pragma once
// TournamentButton — one event's button in the tournament row: the player's
// rank ("RankText") and a countdown ("Countdown") to the end of the run. A
// tap opens the rules (not entered yet), the standings (the run goes on) or
// the results (the run is over; closing them claims the prize).

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class PopupWindow;

class TournamentButton : public engine::Component {
public:
    std::string rulesTemplate = "TournamentRulesPopup";
    std::string standingsTemplate = "TournamentStandingsPopup";
    std::string resultsTemplate = "TournamentResultsPopup";

    // Empty id: the placeholder shown while the events load.
    void Initialize(const std::string& eid);
    // The placeholder's rank and end time.
    void InitializePlaceholder(int rank, int64_t endTime);
    void UpdateUI();
    void onClicked();
    const std::string& Eid() const { return _eid; }
    // The template the next tap opens.
    const std::string& CurrentPopup() const { return _curPopup; }
    int64_t EndTime() const;

    const char* typeName() const override { return "TournamentButton"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void ShowRank(int rank);
    void WatchRank();
    void UnwatchRank();
    std::string _eid;
    std::string _curPopup;
    std::string _watchedLeaderboard;
    int _clickId = 0;
    int64_t _placeholderEnd = 0;
};
