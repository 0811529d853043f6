#pragma once
// The audio root: the mixer, the sources and players, the assets, the event
// table, the bindings and the mix, made together and wired by Initialize().
// The application owns one, calls Initialize() during start-up and Update(dt)
// once per frame; game code only calls Events::Play.

#include "audio/AudioEvent.h"
#include "audio/Mixer.h"
#include "audio/MusicPlayer.h"
#include "audio/PlaylistMgr.h"
#include "audio/SfxPlayer.h"
#include "audio/SourcePool.h"
#include "audio/VoPlayer.h"
#include "audio/content/Assets.h"
#include "audio/content/Events.h"
#include "audio/content/GameEvents.h"
#include "audio/content/Mix.h"
#include "audio/content/Services.h"
#include "audio/content/Updater.h"
#include "engine/audio/AudioDevice.h"

#include <memory>

namespace Audio {

class Main {
public:
    // The device outlives the root.
    explicit Main(engine::AudioDevice& device, Services services = {});
    ~Main();
    Main(const Main&) = delete;
    Main& operator=(const Main&) = delete;

    // Start-up: mixer, sources, players, asset loads, events, bindings (which
    // start the main music once it has loaded), the mix. Makes this root the
    // one Events::Play reaches.
    void Initialize();
    // The per-frame step (the AudioUpdater), with the frame's duration in seconds.
    void Update(float dt);

    // The settings popup's toggles: a click, a 0.35-second fade of the
    // channel, and the choice saved to the account ("settings.music",
    // "settings.sound", 1 or 0).
    void SetMusicOn(bool on);
    void SetSoundOn(bool on);

    // The first frame's settings: the account's choices and the developer switches.
    void ApplySettings();

    // The root Events::Play reaches: the one initialised last, while it lives.
    // A global because Events::Play is the class-wide entry point of all the
    // game's sounds.
    static Main* Current();

    engine::AudioDevice& Device() const { return *_device; }
    const Updater* UpdaterObj() const { return _updaterObj.get(); }

    Pellix::Audio::Mixer Mixer;
    Pellix::Audio::SourcePool SourcePool;
    Pellix::Audio::SfxPlayer SfxPlayer;
    Pellix::Audio::PlaylistMgr PlaylistMgr;
    Pellix::Audio::MusicPlayer MusicPlayer;
    Pellix::Audio::VoPlayer VoPlayer;
    Pellix::Audio::MgrState MgrState;
    Audio::Assets Assets;
    Audio::Events Events;
    Audio::GameEvents GameEvents;
    Audio::Mix Mix;

private:
    engine::AudioDevice* _device;
    Services _services;
    std::unique_ptr<Updater> _updaterObj;
};

} // namespace Audio
