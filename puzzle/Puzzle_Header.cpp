/*
 * Switches the header's middle panel between its three displays whenever the level manager
 * announces a puzzle. awake subscribes, ChooseHeader does the switching and onDestroy
 * unsubscribes.
 */
#include "puzzle/Puzzle_Header.h"

#include "content/LevelMgr.h"
#include "engine/scene/GameObject.h"
#include "events/EventsManager.h"
#include "puzzle/PuzzleServices.h"

namespace {
// Only its address matters: together with this it identifies the subscription.
const char kTag = 0;
}

void Puzzle_Header::awake() {
    PuzzleServices::Levels().OnPuzzleLoad.on(
        Pellix::EventBus<std::string>::Cb(this, &kTag, [this](const std::string& t) { ChooseHeader(t); }));
    _subscribed = true;
}

void Puzzle_Header::onDestroy() {
    // Levels() throws without a level manager, so both conditions are checked first in case the
    // services went away earlier.
    if (_subscribed && PuzzleServices::Installed() && PuzzleServices::Get().levelMgr)
        PuzzleServices::Levels().OnPuzzleLoad.off(Pellix::EventBus<std::string>::Cb(this, &kTag, [](const std::string&) {}));
    _subscribed = false;
}

// At most one display is on. A live event wins over the type, and a type that is neither "Daily"
// nor "Campaign" without an event hides all three.
void Puzzle_Header::ChooseHeader(const std::string& puzzleType) {
    EventsManager* events = EventsManager::Current();
    const bool t = events && events->HasActive(puzzleType);
    engine::GameObject& o = gameObject();
    if (auto* s = o.find("Header_Middle/Panel/Slider")) s->setActive(puzzleType == "Daily" && !t);
    if (auto* x = o.find("Header_Middle/Panel/Text")) x->setActive(puzzleType == "Campaign" && !t);
    if (auto* x = o.find("Header_Middle/Panel/Tournament")) x->setActive(t);
}
