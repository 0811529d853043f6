/*
 * Drives start-up from account resolution to the first puzzle or the title screen. start()
 * subscribes to the account event and asks for resolution; the handler then starts the content
 * tasks, whose two completion callbacks meet in _loadingFinished. Meanwhile update() moves the bar
 * each frame and queues Complete() once the bar is full and the content is in. A failed guarded
 * task goes to Fail(), and the error text it stores halts update() for good.
 */
#include "app/LoadingScreen.h"

#include <algorithm>
#include <exception>
#include <random>

#include "app/GameApp.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Slider.h"
#include "engine/scene/ui/Text.h"
#include "engine/tasks/TaskRunner.h"
#include "engine/time/Time.h"

namespace {

// Runs one loading task and reports a failure to the loading screen instead
// of letting the player wait on a bar that never fills.
engine::Task guarded(engine::Task task, engine::Ref<LoadingScreen> screen, std::function<void(const std::string&)> fail) {
    // The screen may be destroyed while the task is suspended. fail holds a plain pointer to it,
    // so the Ref is tested after the wait and before the call.
    try {
        co_await task;
    } catch (const std::exception& e) {
        if (screen) fail(e.what());
    }
}

} // namespace

void LoadingScreen::start() {
    if (auto* barObject = world().find("Loading/ProgressBar")) _bar = engine::Ref<engine::Slider>(barObject->getComponent<engine::Slider>());
    if (_bar) _bar->setValue(0.0f, false);
    _target = 0.5f;
    // The game goes on once the resolution has ended, with or without the
    // game server (offline it fails at once and the game plays on).
    GameApp* app = GameApp::Instance();
    if (!app) return;
    app->Account().accountResolvedEvent.on(
        Pellix::EventBus<Pellix::AccountManager*>::Cb(this, &LoadingScreen::OnAccountResolvedEvent), true);
    // Comes after the subscription because resolution can end at once, and the event would
    // otherwise be missed.
    app->TesraAccount().ResolveAccount(true);
}

void LoadingScreen::OnAccountResolvedEvent(Pellix::AccountManager* const&) { OnAccountResolved(); }

void LoadingScreen::OnAccountResolved() {
    // A repeated event must not start the loading tasks a second time.
    if (_accountResolved) return;
    _accountResolved = true;
    _target = 1.0f;
    GameApp* app = GameApp::Instance();
    if (!app) return;
    app->LevelMgr.OnPlaylistsLoad.on(Pellix::EventBus<bool>::Cb(this, &LoadingScreen::OnPlaylistsLoaded), true);
    engine::Ref<LoadingScreen> self(this);
    auto fail = [this](const std::string& m) { Fail(m); };
    auto& runner = app->gameObject().tasks();
    runner.start(guarded(app->LevelMgr.LoadPlaylists(), self, fail), "LevelMgr.LoadPlaylists");
    runner.start(guarded(app->WordListMgr.InitializeAsync(), self, fail), "WordListMgr.InitializeAsync");
    runner.start(app->TutorialMgr.InitializeAsync(), "TutorialMgr.InitializeAsync");
    app->EventsManager().Initialize();
    // Words and playlists may finish in either order. Each callback sets its own flag and copies
    // the other's, so only the later one turns _loadingFinished true.
    app->WordListMgr.OnReady([self](WordListMgr&) {
        if (LoadingScreen* screen = self.get()) {
            screen->_wordsReady = true;
            screen->_loadingFinished = screen->_playlistsLoaded;
        }
    });
}

void LoadingScreen::OnPlaylistsLoaded(const bool&) {
    _playlistsLoaded = true;
    _loadingFinished = _wordsReady;
}

void LoadingScreen::update() {
    if (_completed || !_error.empty()) return;
    if (_bar) {
        // With a frame time of 0.033 s the step is 0.05. The clamp to _target makes the bar land
        // on exactly 1.0, which the equality test below relies on.
        float v = _bar->value() + static_cast<float>(engine::Time::deltaTime / FILL_SECONDS);
        _bar->setValue(std::min(v, _target), false);
    }
    // Without a bar the target stands in for its value, so loading can still complete.
    const float value = _bar ? _bar->value() : _target;
    if (value == 1.0f && _loadingFinished && !_completionQueued) {
        _completionQueued = true;
        if (auto* app = GameApp::Instance())
            app->updateEvent().on(Pellix::EventBus<std::string>::Cb(this, &LoadingScreen::OnCompletionFrame), true);
    }
}

void LoadingScreen::OnCompletionFrame(const std::string&) { Complete(); }

void LoadingScreen::Complete() {
    if (_completed) return;
    _completed = true;
    GameApp* app = GameApp::Instance();
    auto& campaign = app->PlayerProgression.Campaign;
    const int c = campaign.CurrentLevel();
    const int a = campaign.ApexLevel();
    const int last = app->LevelMgr.LastLevel("Campaign");
    if (c == 0) {
        app->LevelMgr.LoadPuzzle("Campaign");
        return;
    }
    // With last = 20, level 3 and apex 7 store 7, while level 3 and apex 25 change nothing. Level
    // 25 is past the end and gets a random level from 0 to 20 inclusive.
    if (c < a && a <= last) {
        app->Account().SetValue("progression.level", a, "loadingScreen");
    } else if (c > last) {
        static std::mt19937 rng{std::random_device{}()};
        app->Account().SetValue("progression.level", std::uniform_int_distribution<int>(0, last)(rng), "loadingScreen");
    }
    app->LevelMgr.LoadTitleScreen();
}

void LoadingScreen::Fail(const std::string& message) {
    _error = message;
    Pellix::Log::Warning("Loading failed: " + message);
    if (auto* app = GameApp::Instance()) {
        Pellix::Document fields;
        fields.set("Error", message);
        // A failure to write the log is swallowed so that the player still gets the message below.
        try {
            app->LogStream().WriteLog("Loading failed: " + message, "clientLog", fields);
        } catch (const std::exception&) {
        }
    }
    if (auto* msg = gameObject().find("Message")) {
        msg->setActive(true);
        if (auto* t = msg->getComponent<engine::Text>()) t->setText("Tesra could not start.\n" + message);
    }
}

void LoadingScreen::onDestroy() {
    if (auto* app = GameApp::Instance()) {
        app->LevelMgr.OnPlaylistsLoad.off(Pellix::EventBus<bool>::Cb(this, &LoadingScreen::OnPlaylistsLoaded));
        app->updateEvent().off(Pellix::EventBus<std::string>::Cb(this, &LoadingScreen::OnCompletionFrame));
        app->Account().accountResolvedEvent.off(
            Pellix::EventBus<Pellix::AccountManager*>::Cb(this, &LoadingScreen::OnAccountResolvedEvent));
    }
}
