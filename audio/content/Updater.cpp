/*
 * Runs one audio frame; settings are applied before the mix steps, so they reach the mixer within
 * the first frame.
 */
#include "audio/content/Updater.h"

#include "audio/content/Main.h"

namespace Audio {

void Updater::Update(float dt) {
    if (!_firstUpdateFired) {
        _firstUpdateFired = true;
        _main->ApplySettings();
    }
    _main->MusicPlayer.Update(dt);
    _main->VoPlayer.Update(dt);
    _main->PlaylistMgr.Update(dt);
    _main->Events.Update(dt);
    _main->Mix.Update(dt);
}

} // namespace Audio
