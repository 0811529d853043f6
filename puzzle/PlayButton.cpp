/*
 * Hooks the sibling Button's click to the start of the campaign's current level. A click plays its
 * sounds, records the event, runs the offer hook if it applies, and only then loads the puzzle.
 */
#include "ui/TutorialMoments.h"
#include "puzzle/PlayButton.h"

#include "content/LevelMgr.h"
#include "core/Value.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Button.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PuzzleServices.h"

void PlayButton::awake() {
    if (auto* b = gameObject().getComponent<engine::Button>()) b->onClick.add([this] { onClicked(); });
}

void PlayButton::onClicked() {
    PuzzleServices::Sound(Audio::Event::BUTTON_DOWN);
    PuzzleServices::Sound(Audio::Event::MAIN_MUSIC);
    CampaignProgression& c = PuzzleServices::Progression().Campaign;
    Pellix::Document f;
    // The same level is sent twice, as a number and as its string form.
    f.set("LevelID", c.CurrentLevel());
    f.set("LevelKey", c.LevelID());
    f.set("Playlist", "campaign");
    PuzzleServices::WriteEvent("PlayButtonPressed", f);
    // On the results screen an interstitial advertisement, or else the sale
    // offer; the title screen's button never asks.
    if (onResultsScreen && PuzzleServices::Installed())
        if (const auto& offer = PuzzleServices::Get().offerAfterLevel) offer();
    PuzzleServices::Levels().LoadPuzzle("Campaign");
    TutorialMoments::Report("onButtonPressed", "PlayButton");
}
