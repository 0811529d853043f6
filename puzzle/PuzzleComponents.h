#pragma once
// Start-up of the puzzle screens.
//
//   PuzzleServices::Install({...});    // the managers the components reach
//   RegisterPuzzleComponents();        // before the title and puzzle layouts are built
//   world.loadLayout("title", canvasMgr);
//   world.loadLayout("puzzle", canvasMgr);
//   InstallPuzzle(world);              // the home buttons
//
// Makes the puzzle's components known to layouts by their class names
// ("BoardMgr", "Tile", "InterfaceMgr", "Letter", "Letters", "PowerUp1Button",
// "PowerUp2Button", "PowerUp3Button", "PowerUp2CancelButton", "ShuffleButton",
// "EffectVariables", "CanvasFlow", "PlayButton", "NextButton",
// "Puzzle_Header", "SetLevelText", "SetBrainPower", "ProgressionReader",
// "BonusWordsButtonCounter", "BonusWordsList", "BonusWordsButton",
// "SetBackgroundImage", "DailyButton", "DailyHeader", "ResultsPresenter",
// "HomeButton"); see the file for their properties.

namespace engine {
class World;
}

void RegisterPuzzleComponents();

// Attaches HomeButton to the puzzle header's and the results screen's home
// buttons where it is not attached yet. Objects that are not there are
// skipped; returns how many components it added.
int InstallPuzzle(engine::World& world);
