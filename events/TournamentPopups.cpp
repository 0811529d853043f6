/*
 * Fills the tournament popups from an event id and carries out what their buttons do. The base
 * Fill stores the id, starts the countdown and hands the leaderboard to the list; each derived
 * Fill calls it first and then adds its own texts or layout. Buttons are bound in awake, so Fill
 * only supplies data. The results popup claims the prize inside closePopup, which its Claim button
 * also goes through.
 */
#include "events/TournamentPopups.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "events/EventCountdown.h"
#include "events/EventsManager.h"
#include "events/LeaderboardEntries.h"

namespace {
engine::Button* buttonAt(engine::GameObject& root, const char* path) {
    engine::GameObject* o = root.find(path);
    return o ? o->getComponent<engine::Button>() : nullptr;
}

std::string prizeText(const Leaderboard& lb) {
    // Ranks count from 1 and prize places from 0, so rank 1 asks for prize 0.
    const auto [name, amount] = lb.GetPrize(lb.Rank() - 1);
    if (amount <= 0) return "No prize this time. Keep playing!";
    // An unlisted prize name is shown as it is; 50 of "gold" reads "You won 50 gold!".
    std::string what = name == "gold" ? "gold" : name == "random_tip" ? "lightning hints" : name == "target_tip" ? "arrow hints" : name;
    return "You won " + std::to_string(amount) + " " + what + "!";
}
} // namespace

void TournamentPopup::SetText(const char* path, const std::string& text) {
    if (engine::GameObject* o = gameObject().find(path))
        if (auto* t = o->getComponent<engine::Text>()) t->setText(text);
}

void TournamentPopup::Fill(const std::string& id, int64_t endTime, engine::GameObject*) {
    eid = id;
    if (engine::GameObject* c = gameObject().find("Panel/Countdown"))
        if (auto* cd = c->getComponent<EventCountdown>()) cd->SetEndTime(endTime);
    EventsManager* events = EventsManager::Current();
    // Without an events manager the list is still initialized, with a null leaderboard.
    if (engine::GameObject* list = gameObject().find("Panel/List"))
        if (auto* entries = list->getComponent<LeaderboardEntries>())
            entries->Initialize(events ? events->GetLeaderboard(id) : nullptr);
}

void TournamentRulesPopup::awake() {
    TournamentPopup::awake();
    _continue.bind(buttonAt(gameObject(), "Panel/Buttons/ContinueButton"), [this] { Continue(); });
    SetText("Panel/Buttons/ContinueButton/Text", "PLAY");
}

void TournamentRulesPopup::Fill(const std::string& id, int64_t endTime, engine::GameObject* layout) {
    TournamentPopup::Fill(id, endTime, layout);
    gameLayout = layout;
}

void TournamentRulesPopup::Continue() {
    // A second tap while the popup closes must not press Play again.
    if (IsClosing()) return;
    closePopup();
    // The layout is held through a Ref and checked here, since it may be gone by the time the
    // player taps.
    if (engine::GameObject* layout = gameLayout.get())
        if (engine::Button* play = buttonAt(*layout, "ButtonLayout/PlayButton")) play->click();
}

void TournamentStandingsPopup::Fill(const std::string& id, int64_t endTime, engine::GameObject* layout) {
    TournamentPopup::Fill(id, endTime, layout);
    EventsManager* events = EventsManager::Current();
    const Leaderboard* lb = events ? events->GetLeaderboard(id) : nullptr;
    // A rank of 0 means no place yet and shows as a dash.
    SetText("Panel/RankText", lb && lb->Rank() > 0 ? "#" + std::to_string(lb->Rank()) : std::string("-"));
}

void TournamentResultsPopup::awake() {
    TournamentPopup::awake();
    _claim.bind(buttonAt(gameObject(), "Panel/Buttons/ClaimButton"), [this] { closePopup(); });
}

void TournamentResultsPopup::Fill(const std::string& id, int64_t endTime, engine::GameObject* layout) {
    TournamentPopup::Fill(id, endTime, layout);
    EventsManager* events = EventsManager::Current();
    const Leaderboard* lb = events ? events->GetLeaderboard(id) : nullptr;
    SetText("Panel/Buttons/ClaimButton/Text", lb && lb->HasPrize() ? "Claim" : "Continue");
    SetText("Panel/RankText", "#" + std::to_string(lb ? lb->Rank() : 0));
    SetText("Panel/Prize", lb ? prizeText(*lb) : std::string());
}

void TournamentResultsPopup::closePopup() {
    if (IsClosing()) return;
    // The flag is set before claimPrize runs, so a close that re-enters from the claim cannot
    // claim twice.
    if (!_claimed) {
        _claimed = true;
        if (EventsManager* events = EventsManager::Current()) events->claimPrize(eid);
    }
    TournamentPopup::closePopup();
}
