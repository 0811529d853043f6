#pragma once
// The tournament popups a tournament button opens: the rules of an event not
// entered yet, the standings of a run under way, and the results of a run
// that is over (closing them claims the prize). Each shows the run's
// countdown ("Panel/Countdown") and, when it has one, the leaderboard list
// ("Panel/List").

#include <cstdint>
#include <string>

#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

namespace engine {
class GameObject;
}

class TournamentPopup : public PopupWindow {
public:
    // The event, its run's end, and the title-screen layout the button sits in.
    virtual void Fill(const std::string& eid, int64_t endTime, engine::GameObject* gameLayout);
    const std::string& Eid() const { return eid; }

    std::string eid;

protected:
    void SetText(const char* path, const std::string& text);
};

class TournamentRulesPopup : public TournamentPopup {
public:
    void Fill(const std::string& eid, int64_t endTime, engine::GameObject* gameLayout) override;
    // Closes and presses the Play button of the title-screen layout.
    void Continue();
    engine::Ref<engine::GameObject> gameLayout;
    const char* typeName() const override { return "TournamentRulesPopup"; }

protected:
    void awake() override;

private:
    ButtonBinding _continue;
};

class TournamentStandingsPopup : public TournamentPopup {
public:
    void Fill(const std::string& eid, int64_t endTime, engine::GameObject* gameLayout) override;
    const char* typeName() const override { return "TournamentStandingsPopup"; }
};

class TournamentResultsPopup : public TournamentPopup {
public:
    void Fill(const std::string& eid, int64_t endTime, engine::GameObject* gameLayout) override;
    // Claims the prize (EventsManager::claimPrize) and closes; once.
    void closePopup() override;
    const char* typeName() const override { return "TournamentResultsPopup"; }

protected:
    void awake() override;

private:
    ButtonBinding _claim;
    bool _claimed = false;
};
