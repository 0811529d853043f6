#pragma once
// LevelScreens — what the level manager asks of the game around it: moving
// the one game screen between the title screen, a puzzle and its results,
// reading which puzzle type the screen shows, and where the player stands in
// a playlist. The application installs one (LevelMgr::SetScreens); without
// one the screen calls only fire the level manager's buses, the puzzle type
// is unknown and every playlist position is 0.

#include <optional>
#include <string>

class LevelMgr;

class LevelScreens {
public:
    virtual ~LevelScreens() = default;

    // Each carries out the level manager's call of the same name on the
    // scene, firing the level manager's bus at its place in the sequence.
    virtual void LoadTitleScreen(LevelMgr& levels) = 0;
    virtual void TitleScreenLoaded(LevelMgr& levels, bool isInit) = 0;
    virtual void LoadPuzzle(LevelMgr& levels, const std::string& puzzleType) = 0;
    virtual void PuzzleLoaded(LevelMgr& levels) = 0;
    virtual void LoadResults(LevelMgr& levels, const std::string& puzzleType) = 0;
    virtual void ResultsLoaded(LevelMgr& levels) = 0;

    // The canvas animator's "PuzzleType" number; nullopt without one.
    virtual std::optional<int> PuzzleTypeNumber() const = 0;
    // The player's current level in the playlist; 0 when it has no progression.
    virtual int CurrentLevel(const std::string& playlist) const = 0;
};
