#include "ui/HomeButton.h"

#include "app/GameApp.h"
#include "audio/content/Events.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Button.h"

namespace {

void setCanvasTrigger(engine::World& world, const char* trigger) {
    engine::GameObject* canvas = world.find("CanvasMgr");
    auto* anim = canvas ? canvas->getComponent<engine::Animator>() : nullptr;
    if (anim) anim->setTriggerOrWarn(trigger);
}

Pellix::EventBus<std::string>::Cb puzzleLoadCb(HomeButton* self) {
    return Pellix::EventBus<std::string>::Cb(self, &HomeButton::OnPuzzleLoad);
}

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
    if (GameApp* app = GameApp::Instance()) {
        app->LevelMgr.OnPuzzleLoad.on(puzzleLoadCb(this));
        _subscribed = true;
    }
}

void HomeButton::onDestroy() {
    if (!_subscribed) return;
    if (GameApp* app = GameApp::Instance()) app->LevelMgr.OnPuzzleLoad.off(puzzleLoadCb(this));
    _subscribed = false;
}

void HomeButton::OnPuzzleLoad(const std::string& puzzleType) { _puzzleType = puzzleType; }

void HomeButton::onClicked() {
    Audio::Events::Play(Audio::Event::BUTTON_DOWN);
    GameApp* app = GameApp::Instance();
    if (app) app->LogStream().WriteEvent("HomeButtonPressed");
    // The puzzle type is forgotten whatever happens below.
    std::optional<std::string> type = std::move(_puzzleType);
    _puzzleType.reset();
    if (!app) return;
    if (type == "Daily" && !onResultsScreen) {
        // Leaving a daily puzzle before it is finished shows the daily results.
        setCanvasTrigger(world(), "HideUI");
        setCanvasTrigger(world(), "HideBonusButton");
        app->LevelMgr.LoadResults("Daily");
    } else {
        app->LevelMgr.LoadTitleScreen();
    }
}
