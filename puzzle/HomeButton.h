#pragma once
// HomeButton — the way back to the title screen from the puzzle header and
// from the results screen (it reaches the level manager through
// PuzzleServices). Leaving a daily puzzle before it is finished shows
// the daily results instead. Needs an engine::Button on the same object.

#include "engine/scene/Component.h"
#include "ui/ButtonBinding.h"

#include <optional>
#include <string>

class LevelMgr;

class HomeButton : public engine::Component {
public:
    // The puzzle type of the last puzzle load, until the next click.
    std::optional<std::string> _puzzleType;
    // Whether this button sits on the results screen (set per button object).
    bool onResultsScreen = true;

    void onClicked();
    void OnPuzzleLoad(const std::string& puzzleType);

    const char* typeName() const override { return "HomeButton"; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void subscribe();
    ButtonBinding _binding;
    LevelMgr* _subscribed = nullptr;  // whose OnPuzzleLoad it hears
};
