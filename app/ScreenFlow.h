#pragma once
// ScreenFlow — the level manager's screens in the game's scene: it moves the
// one game screen between the title screen, a puzzle and its results by
// setting the parameters of the "CanvasMgr" animator, and tells the board and
// the wheel to load or leave a puzzle. The animation calls back (through the
// puzzle screen's CanvasFlow) when each screen has finished appearing.
//
//   ScreenFlow flow(world, progression, account);
//   levelMgr.SetScreens(&flow);

#include <string>

#include "content/LevelScreens.h"

class PlayerProgression;
namespace Pellix {
class AccountManager;
}
namespace engine {
class World;
}

class ScreenFlow final : public LevelScreens {
public:
    ScreenFlow(engine::World& world, PlayerProgression& progression, Pellix::AccountManager& account)
        : _world(world), _progression(progression), _account(account) {}

    void LoadTitleScreen(LevelMgr& levels) override;
    void TitleScreenLoaded(LevelMgr& levels, bool isInit) override;
    void LoadPuzzle(LevelMgr& levels, const std::string& puzzleType) override;
    void PuzzleLoaded(LevelMgr& levels) override;
    void LoadResults(LevelMgr& levels, const std::string& puzzleType) override;
    void ResultsLoaded(LevelMgr& levels) override;
    std::optional<int> PuzzleTypeNumber() const override;
    int CurrentLevel(const std::string& playlist) const override;

private:
    int campaignLevel() const;
    // What the tutorial hears of a puzzle type: "Campaign" with the current
    // campaign level's number ("Campaign0" for the first), else the type.
    std::string momentValue(const std::string& puzzleType) const;

    engine::World& _world;
    PlayerProgression& _progression;
    Pellix::AccountManager& _account;
    std::string _puzzleType, _resultsType;  // of the last puzzle and results loaded
};
