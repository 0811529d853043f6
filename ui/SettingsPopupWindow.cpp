/*
 * Fills the settings popup from the loaded account and writes the music and sound switches back to
 * it. A toggle goes first to the audio root, if one runs, and then to storeChoice, which fills in
 * what is not yet stored. A watcher on the subscription key keeps the two membership labels
 * opposite to each other. Without a loaded account both switches start on, the id is blank and
 * storeChoice does nothing.
 */
#include "ui/SettingsPopupWindow.h"

#include "account/AccountManager.h"
#include "audio/content/Main.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Text.h"
#include "engine/scene/ui/Toggle.h"
#include "ui/UiServices.h"

#include <string>

namespace {

Pellix::AccountManager* account() { return UiServices::LoadedAccount(); }

int accountInt(const char* key, int def) {
    auto* acc = account();
    return acc ? acc->GetValue<int>(key, def) : def;
}

// The audio root fades the channel and stores the choice; the choice is
// stored here as well when no audio root runs or it did not store it.
void storeChoice(const char* key, bool on) {
    auto* acc = account();
    if (!acc) return;
    int want = on ? 1 : 0;
    // The null test matters because the read defaults to 1: switching sound on with nothing stored
    // would otherwise look already saved. If the audio root has just stored 0 for an off switch,
    // want is 0 as well and no second write is made.
    if (acc->GetValue(key).isNull() || acc->GetValue<int>(key, 1) != want) acc->SetValue(key, want, nullptr);
}

} // namespace

void SettingsPopupWindow::start() {
    PopupWindow::start();
    if (auto* t = musicToggle.get()) {
        t->setIsOn(accountInt(MUSIC_KEY, 1) != 0, false);
        // Added after the stored value is set, so that filling in the switch does not come back
        // through OnMusicToggled as a player's choice.
        _musicListener = t->onValueChanged.add([this](bool on) { OnMusicToggled(on); });
    }
    if (auto* t = soundToggle.get()) {
        t->setIsOn(accountInt(SOUND_KEY, 1) != 0, false);
        _soundListener = t->onValueChanged.add([this](bool on) { OnSoundToggled(on); });
    }
    if (auto* t = accountIDText.get()) {
        auto* acc = account();
        std::string id = acc ? acc->AccountID().value_or("") : "";
        // A 36-character id is cut to its first 10, a 6-character one is shown whole, and a
        // missing one gives an empty text.
        t->setText(id.substr(0, std::min(id.size(), ACCOUNT_ID_CHARS)));
    }
    if (auto* t = clientVersionText.get())
        if (auto* services = UiServices::Get()) t->setText(std::to_string(services->clientVersion));
    // Sets the labels once now, so they are right even if the watched value never changes while
    // the popup is open.
    RefreshSubscriptionText();
    if (auto* acc = account())
        _subscriptionWatcher = acc->watch<int>(SUBSCRIPTION_KEY,
            Pellix::Callback<const Pellix::AccountModification<int>&>(
                this, &_subscriptionWatcher, [this](const Pellix::AccountModification<int>&) { RefreshSubscriptionText(); }));
}

void SettingsPopupWindow::RefreshSubscriptionText() {
    bool active = accountInt(SUBSCRIPTION_KEY, 0) > 0;
    if (auto* o = subscriptionOn.get()) o->setActive(active);
    if (auto* o = subscriptionOff.get()) o->setActive(!active);
}

void SettingsPopupWindow::OnMusicToggled(bool on) {
    if (auto* audio = Audio::Main::Current()) audio->SetMusicOn(on);
    storeChoice(MUSIC_KEY, on);
}

void SettingsPopupWindow::OnSoundToggled(bool on) {
    if (auto* audio = Audio::Main::Current()) audio->SetSoundOn(on);
    storeChoice(SOUND_KEY, on);
}

void SettingsPopupWindow::onDestroy() {
    // The watcher's callback and both toggle listeners capture this, so they are detached before
    // the popup goes away.
    if (_subscriptionWatcher) {
        _subscriptionWatcher->stop();
        _subscriptionWatcher.reset();
    }
    if (auto* t = musicToggle.get()) t->onValueChanged.remove(_musicListener);
    if (auto* t = soundToggle.get()) t->onValueChanged.remove(_soundListener);
    PopupWindow::onDestroy();
}
