/*
 * Makes one button lead to two places, chosen by the "PuzzleComplete" flag on CanvasMgr's
 * animator. When results load, the flag picks the label; a click reads the flag again and loads
 * either the campaign or the daily puzzle. With no canvas or animator the flag reads as false,
 * which selects the daily branch.
 */
#include "ui/TutorialMoments.h"
#include "puzzle/NextButton.h"

#include "content/LevelMgr.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Text.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PuzzleServices.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"

namespace {
// Only the address matters: with the button's pointer it identifies the subscription, which is why
// onDestroy can pass off an empty lambda.
const char kTag = 0;
}

void NextButton::awake() {
    PopupButton::awake();
    if (!_subscribed) {
        PuzzleServices::Levels().OnResultsLoad.on(
            Pellix::EventBus<std::string>::Cb(this, &kTag, [this](const std::string& t) { OnLoadResults(t); }));
        _subscribed = true;
    }
}

void NextButton::onDestroy() {
    // The services may already be gone at teardown, so they are checked before Levels() is used.
    if (_subscribed && PuzzleServices::Installed() && PuzzleServices::Get().levelMgr)
        PuzzleServices::Levels().OnResultsLoad.off(Pellix::EventBus<std::string>::Cb(this, &kTag, [](const std::string&) {}));
    _subscribed = false;
}

bool NextButton::puzzleComplete() const {
    engine::GameObject* c = world().find("CanvasMgr");
    auto* a = c ? c->getComponent<engine::Animator>() : nullptr;
    return a && a->getBoolOrWarn("PuzzleComplete", false);
}

std::string NextButton::LabelFor(bool complete) {
    if (!complete) return "Daily Puzzle";
    LevelMgr& lm = PuzzleServices::Levels();
    CampaignProgression& c = PuzzleServices::Progression().Campaign;
    // The same test makes CampaignProgression::OnVictory draw a random level. With a last level of
    // 99 and an apex of 100 the label is "Random Level"; otherwise a stored level of 11 shows as
    // "Level 12".
    if (lm.LastLevel("Campaign") < c.ApexLevel()) return "Random Level";
    return "Level " + std::to_string(c.CurrentLevel() + 1);
}

void NextButton::setLabel(const std::string& text) {
    if (engine::GameObject* t = gameObject().find("NextButtonTextLayout/LevelText"))
        if (auto* tx = t->getComponent<engine::Text>()) tx->setText(text);
}

void NextButton::OnLoadResults(const std::string&) {
    bool complete = puzzleComplete();
    if (!complete) {
        setLabel(LabelFor(false));
        return;
    }
    // The callback may run after the button is destroyed, so it holds a Ref and tests it instead
    // of capturing this.
    engine::Ref<NextButton> self(this);
    PuzzleServices::Levels().OnReady([self](LevelMgr&) {
        if (NextButton* b = self.get()) b->setLabel(LabelFor(true));
    });
}

void NextButton::onClicked() {
    PuzzleServices::Sound(Audio::Event::BUTTON_DOWN);
    PuzzleServices::Sound(Audio::Event::MAIN_MUSIC);
    LevelMgr& lm = PuzzleServices::Levels();
    if (puzzleComplete()) {
        lm.LoadPuzzle("Campaign");
    } else {
        DailyProgression& d = PuzzleServices::Progression().Daily;
        // Must come before IsAvailable, which compares against the start time's date. In a process
        // left running overnight, yesterday's start time would still match yesterday's completed
        // daily and refuse today's.
        d.OnStart();
        if (d.IsAvailable()) {
            lm.LoadPuzzle("Daily");
        } else if (!popupTemplate.empty()) {
            PopupButton::onClicked();
        } else if (PopupManager* pm = PopupManager::Find(world())) {
            if (ToastMgr* toasts = pm->GetToastMgr()) toasts->ShowToast("Come back tomorrow for a new one!", "Daily Puzzle done");
        }
    }
    TutorialMoments::Report("onButtonPressed", "NextButton");
}
