#pragma once
// Builds the game's one scene ("main": the canvas with the loading, title and
// puzzle screens, and the popup layer) and attaches the game's components to
// the objects they drive.

namespace engine {
class World;
}

namespace Tesra {

// Makes every component of the game known to layouts by its class name: the
// puzzle's, the UI's and the application's own ("BackButtonMgr").
void RegisterGameComponents();

// Needs the application object (GameApp::Create) first.
void BuildMainScene(engine::World& world);

} // namespace Tesra
