#include "puzzle/HomeButton.h"

#include "content/LevelMgr.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Button.h"
#include "puzzle/PuzzleServices.h"

namespace {

void setCanvasTrigger(engine::World& world, const char* trigger) {
    engine::GameObject* canvas = world.find("CanvasMgr");
    auto* anim = canvas ? canvas->getComponent<engine::Animator>() : nullptr;
    if (anim) anim->setTriggerOrWarn(trigger);
}

Pellix::EventBus<std::string>::Cb puzzleLoadCb(HomeButton* self) {
    return Pellix::EventBus<std::string>::Cb(self, &HomeButton::OnPuzzleLoad);
}

// The level manager, or nullptr before the game's services are installed.
LevelMgr* levels() { return PuzzleServices::Installed() ? PuzzleServices::Get().levelMgr : nullptr; }

} // namespace

void HomeButton::awake() {
    _binding.bind(getComponent<engine::Button>(), [this] { onClicked(); });
    // Subscribed as early as possible: a screen that is switched on for a
    // puzzle load hears that very load.
    subscribe();
}

void HomeButton::start() {
    _binding.bind(getComponent<engine::Button>(), [this] { onClicked(); });
    subscribe();
}

void HomeButton::subscribe() {
    if (_subscribed) return;
    if (LevelMgr* lm = levels()) {
        lm->OnPuzzleLoad.on(puzzleLoadCb(this));
        _subscribed = lm;
    }
}

void HomeButton::onDestroy() {
    if (!_subscribed) return;
    if (levels() == _subscribed) _subscribed->OnPuzzleLoad.off(puzzleLoadCb(this));
    _subscribed = nullptr;
}

void HomeButton::OnPuzzleLoad(const std::string& puzzleType) { _puzzleType = puzzleType; }

void HomeButton::onClicked() {
    PuzzleServices::Sound(Audio::Event::BUTTON_DOWN);
    LevelMgr* lm = levels();
    if (lm) PuzzleServices::WriteEvent("HomeButtonPressed");
    // The puzzle type is forgotten whatever happens below.
    std::optional<std::string> type = std::move(_puzzleType);
    _puzzleType.reset();
    if (!lm) return;
    if (type == "Daily" && !onResultsScreen) {
        // Leaving a daily puzzle before it is finished shows the daily results.
        setCanvasTrigger(world(), "HideUI");
        setCanvasTrigger(world(), "HideBonusButton");
        lm->LoadResults("Daily");
    } else {
        lm->LoadTitleScreen();
    }
}
