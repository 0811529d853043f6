#pragma once
// SettingsPopupWindow — the settings popup: the music and sound switches, the
// player's account id (its first 10 characters) and the client version, and
// the membership labels when the popup has them.

#include "account/AccountWatcher.h"
#include "engine/scene/Ref.h"
#include "ui/PopupWindow.h"

#include <optional>

namespace engine {
class GameObject;
class Text;
class Toggle;
} // namespace engine

class SettingsPopupWindow : public PopupWindow {
public:
    static constexpr const char* MUSIC_KEY = "settings.music";
    static constexpr const char* SOUND_KEY = "settings.sound";
    static constexpr const char* SUBSCRIPTION_KEY = "meta.subscription_active";
    static constexpr size_t ACCOUNT_ID_CHARS = 10;

    engine::Ref<engine::Toggle> musicToggle;
    engine::Ref<engine::Toggle> soundToggle;
    engine::Ref<engine::Text> accountIDText;
    engine::Ref<engine::Text> clientVersionText;
    engine::Ref<engine::GameObject> subscriptionOn;   // may be absent
    engine::Ref<engine::GameObject> subscriptionOff;  // may be absent

    void RefreshSubscriptionText();

    void OnMusicToggled(bool on);
    void OnSoundToggled(bool on);

    const char* typeName() const override { return "SettingsPopupWindow"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    std::optional<Pellix::AccountWatcher> _subscriptionWatcher;
    int _musicListener = 0, _soundListener = 0;
};
