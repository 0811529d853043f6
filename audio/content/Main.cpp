/*
 * Wires the audio parts together and then steps them through an Updater. Initialize comes before
 * the toggles and ApplySettings, because the mix has no categories until then and setting a value
 * throws. Update does nothing before it.
 */
#include "audio/content/Main.h"

namespace Audio {

namespace {
Main* g_current = nullptr;
}

// Members initialise in declaration order, so Assets reads loadClip before services is moved into
// _services.
Main::Main(engine::AudioDevice& device, Services services)
    : Assets(services.loadClip), _device(&device), _services(std::move(services)) {}

Main::~Main() {
    // An older root may be destroyed after a newer one took over, so a root clears the pointer
    // only if it is still the current one.
    if (g_current == this) g_current = nullptr;
}

Main* Main::Current() {
    return g_current;
}

void Main::Initialize() {
    // Each step builds on earlier ones: the pool takes the mixer, the players take the pool, and
    // the event table takes the loaded assets.
    Mixer.Initialize("_Mixer", "SfxBus", "MusicBus");
    SourcePool.Initialize(*_device, Mixer, 10);
    SfxPlayer.Initialize(SourcePool);
    MusicPlayer.Initialize(SourcePool);
    PlaylistMgr.Initialize(MusicPlayer);
    VoPlayer.Initialize(SourcePool);
    MgrState = {&SfxPlayer, &PlaylistMgr, &MusicPlayer};
    Assets.Load();
    Assets.MakeStringMap();
    Events.Initialize(this, Assets);
    g_current = this;
    _updaterObj = std::make_unique<Updater>(*this);
    // Plays the main music at once, so the event table must be ready by now.
    GameEvents.Initialize(Events);
    Mix.Initialize(Mixer);
}

void Main::Update(float dt) {
    if (_updaterObj) _updaterObj->Update(dt);
}

void Main::ApplySettings() {
    auto account = [this](const char* key) -> long long {
        std::optional<long long> v;
        if (_services.accountInt) v = _services.accountInt(key);
        // A missing callback or key counts as 1, which leaves the channel on.
        return v.value_or(1);
    };
    auto user = [this](const char* key) -> bool {
        std::optional<bool> v;
        if (_services.userSetting) v = _services.userSetting(key);
        return v.value_or(false);
    };
    Mix.SetValue(Channel::SFX, MixCat::SETTINGS, account("settings.sound") != 0 ? 1.0f : 0.0f);
    Mix.SetValue(Channel::MUSIC, MixCat::SETTINGS, account("settings.music") != 0 ? 1.0f : 0.0f);
    if (user("musicOff")) Mix.SetValue(Channel::MUSIC, MixCat::DEBUG, 0.0f);
    if (user("sfxOff")) Mix.SetValue(Channel::SFX, MixCat::DEBUG, 0.0f);
    if (user("audioOff")) Mix.SetValue(Channel::MASTER, MixCat::DEBUG, 0.0f);
}

void Main::SetMusicOn(bool on) {
    Events.PlayEvent(Event::BUTTON_DOWN, nullptr);
    Mix.FadeTo(Channel::MUSIC, MixCat::SETTINGS, 0.35f, on ? 1.0f : 0.0f);
    if (_services.setAccountInt) _services.setAccountInt("settings.music", on ? 1 : 0);
}

void Main::SetSoundOn(bool on) {
    Events.PlayEvent(Event::BUTTON_DOWN, nullptr);
    Mix.FadeTo(Channel::SFX, MixCat::SETTINGS, 0.35f, on ? 1.0f : 0.0f);
    if (_services.setAccountInt) _services.setAccountInt("settings.sound", on ? 1 : 0);
}

} // namespace Audio
