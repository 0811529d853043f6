#include "app/AppHost.h"

#include "app/GameApp.h"
#include "engine/storage/Storage.h"

namespace Tesra {

void AppHost::firstFrame() {
    if (auto* app = GameApp::Instance()) app->FirstFrame();
}

void AppHost::frame() {
    if (auto* app = GameApp::Instance()) app->FrameStep();
}

void AppHost::lateFrame() {
    if (auto* app = GameApp::Instance()) app->AfterFrameStep();
}

void AppHost::paused(bool isPaused) {
    if (auto* app = GameApp::Instance()) app->PauseStep(isPaused);
}

void AppHost::lowMemory() {
    if (auto* app = GameApp::Instance()) app->LowMemoryStep();
}

void AppHost::quit() {
    // The player's data is already on disk after every change; make sure the
    // last writes are synced before the process ends.
    if (auto* app = GameApp::Instance()) app->QuitStep();
    engine::AtomicFile::syncAll();
}

} // namespace Tesra
