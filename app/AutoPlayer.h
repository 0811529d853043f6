#pragma once
// AutoPlayer — a player that solves campaign levels through the real input
// path (`tesra --autoplay N`): it reads the board's words to know what to
// spell, drags across the wheel's letters with pointer events as the mouse
// would, and presses the results screen's next button. A tutorial step on the
// screen is followed as a player would: its button pressed, the word it asks
// for spelled, or the object it points at pressed. It quits the engine after
// N solved levels, or when it finds itself stuck.

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/tasks/Task.h"

namespace engine {
class Input;
}

class AutoPlayer : public engine::Component {
public:
    // Levels to solve before quitting.
    int levels = 1;
    // Seconds to wait for the game to reach the next state (on the wall clock
    // and in game time) before giving up as stuck.
    double patience = 30;
    int Solved() const { return _solved; }
    // Why the player stopped early; empty while all is well.
    const std::string& Problem() const { return _problem; }

    const char* typeName() const override { return "AutoPlayer"; }

protected:
    void start() override;

private:
    engine::Task Play();
    engine::Task SpellWord(std::string word);
    engine::Task PressObject(std::string path);
    engine::Task PressAt(engine::Vec2 windowPoint);
    engine::Task FollowTutorial();
    // Closes a house ad that covers the game, once it lets itself be closed.
    engine::Task CloseAds();
    engine::Task Drag(engine::Vec2 from, engine::Vec2 to);
    void Stop(const std::string& problem);
    engine::Input& input();

    int _solved = 0;
    std::string _problem;
};
