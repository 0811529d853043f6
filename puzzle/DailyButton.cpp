/*
 * Opens the daily puzzle or its results on a click, and shows a badge while the last solved daily
 * belongs to another day. awake subscribes to two level manager events and to the account value
 * behind dailyTS, and onDestroy undoes this. The watcher keeps dailyTS current, and RefreshBadge
 * compares it with the wall clock on every update.
 */
#include "ui/TutorialMoments.h"
#include "puzzle/DailyButton.h"

#include "account/AccountManager.h"
#include "content/LevelMgr.h"
#include "core/Value.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "engine/time/Clock.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PuzzleServices.h"

namespace {
// Its address marks this button's callbacks, so onDestroy can remove them by the same owner and
// tag with empty bodies.
const char kTag = 0;
}

void DailyButton::awake() {
    if (auto* b = gameObject().getComponent<engine::Button>()) b->onClick.add([this] { onClicked(); });
    PuzzleServices::Levels().OnLoadTitleScreen.on(
        Pellix::EventBus<std::nullptr_t>::Cb(this, &kTag, [this](const std::nullptr_t&) { RefreshBadge(); }));
    // The title screen is in: the tutorial hears whether this button shows.
    PuzzleServices::Levels().OnTitleScreenLoaded.on(Pellix::EventBus<bool>::Cb(this, &kTag, [this](const bool&) {
        if (gameObject().activeInHierarchy()) TutorialMoments::Report("onButtonShown", "DailyButton");
    }));
    _subscribed = true;
    Pellix::AccountManager& acc = PuzzleServices::Account();
    // Read once here so the badge has a value before any change is reported; an absent value
    // counts as 0, here and in the watcher.
    dailyTS = acc.GetValue<long long>("progression.dailyTimestamp", 0);
    _watcher = acc.watch<long long>("progression.dailyTimestamp",
                                    Pellix::Callback<const Pellix::AccountModification<long long>&>(
                                        this, &kTag, [this](const Pellix::AccountModification<long long>& m) { dailyTS = m.value.value_or(0); }));
    _watching = true;
}

void DailyButton::onDestroy() {
    // The level manager may be gone before this button, so it is checked before each
    // unsubscription.
    if (_subscribed && PuzzleServices::Installed() && PuzzleServices::Get().levelMgr)
        PuzzleServices::Levels().OnLoadTitleScreen.off(
            Pellix::EventBus<std::nullptr_t>::Cb(this, &kTag, [](const std::nullptr_t&) {}));
    if (_subscribed && PuzzleServices::Installed() && PuzzleServices::Get().levelMgr)
        PuzzleServices::Levels().OnTitleScreenLoaded.off(Pellix::EventBus<bool>::Cb(this, &kTag, [](const bool&) {}));
    _subscribed = false;
    if (_watching) _watcher.stop();
    _watching = false;
}

void DailyButton::RefreshBadge() {
    if (engine::GameObject* badge = gameObject().findInDescendants("Badge")) {
        const double last = static_cast<double>(dailyTS);
        double now = engine::Clock::current().wallClock();
        // Days are compared, not elapsed time: solved at 23:50, the badge returns at 00:05; solved
        // at 09:00, it stays hidden until the date changes. A timestamp ahead of the clock also
        // hides it.
        badge->setActive(last < now && DailyProgression::ShortDate(last) != DailyProgression::ShortDate(now));
    }
}

void DailyButton::onClicked() {
    PuzzleServices::Sound(Audio::Event::BUTTON_DOWN);
    PuzzleServices::Sound(Audio::Event::MAIN_MUSIC);
    DailyProgression& d = PuzzleServices::Progression().Daily;
    // Runs first, so the level, key and availability below are all read after it.
    d.OnStart();
    Pellix::Document f;
    f.set("LevelID", d.CurrentLevel());
    f.set("LevelKey", d.LevelID());
    f.set("Playlist", "Daily");
    PuzzleServices::WriteEvent("DailyButtonPressed", f);
    if (d.IsAvailable()) PuzzleServices::Levels().LoadPuzzle("Daily");
    else PuzzleServices::Levels().LoadResults("Daily");
    TutorialMoments::Report("onButtonPressed", "DailyButton");
}
