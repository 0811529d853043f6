#pragma once
// EventButtonMgr — the row of tournament buttons (title and results
// screens): one button per event the player can enter, a placeholder
// ("fake") from the stored rank and end time while the events load, and the
// results of a finished event shown as soon as the screen has appeared.

#include <optional>
#include <string>
#include <vector>

#include "account/AccountWatcher.h"
#include "account/AccountModification.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class EventsManager;
struct Event;

class EventButtonMgr : public engine::Component {
public:
    std::string buttonTemplate = "TournamentButton";

    void Populate();
    void CreateButtons();
    void TryShowResults(const std::string& puzzleType);
    bool HasButtons() const { return !eventButtons.empty(); }
    bool DoStarAnimation(const std::vector<std::string>& lbKeys) const;
    // The button of an event id ("fake": the placeholder), or nullptr.
    engine::GameObject* Button(const std::string& eid) const;

    const char* typeName() const override { return "EventButtonMgr"; }

    // Event id to button, in creation order.
    std::vector<std::pair<std::string, engine::Ref<engine::GameObject>>> eventButtons;

protected:
    void start() override;
    void onDestroy() override;

private:
    engine::GameObject* CreateButton(const std::string& eid);
    void DestroyButton(const std::string& eid);
    void eventChanged(const std::string& eid);
    void OnApexChanged(const Pellix::AccountModification<int>& m);
    void Subscribe(EventsManager& events);
    void Unsubscribe();
    std::optional<Pellix::AccountWatcher> _apexWatcher;
    EventsManager* _events = nullptr;
};
