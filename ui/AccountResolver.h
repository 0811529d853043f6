#pragma once
// AccountResolver — the popup in which the player chooses between this
// device's progress and the copy on the game server when the two differ:
// both summaries side by side (level, brain power, coins, date and time of
// the last change), one button under each. Choosing a copy that is behind
// the other in level or coins asks "ARE YOU SURE?" first. The choice goes to
// the server (the store's ResolveConflict), is recorded in telemetry, and
// then the account syncs and the popup closes, also when the server failed
// (the next resolve finds the conflict again). There is no other way out.
//
//   AccountResolver::Create(conflict, cloudDeviceID, &cloudDoc);   // opens or refills the one popup

#include <ctime>
#include <functional>
#include <string>

#include "account/AccountDeets.h"
#include "core/Dict.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

namespace engine {
class Text;
class World;
} // namespace engine

class AccountResolver : public PopupWindow {
public:
    using AccountDeets = Pellix::AccountDeets;
    static constexpr const char* TEMPLATE = "AccountResolver";

    // True when `cloudProgress` sums up exactly as this device's account.
    static bool AccountsAreEqual(const Pellix::Dict* cloudProgress);
    // Opens the popup on the world's popup layer (or reuses the open one).
    static AccountResolver* Create(int conflict, const std::string& cloudDeviceID, const Pellix::Dict* cloudProgress);
    static AccountResolver* Create(engine::World& world, int conflict, const std::string& cloudDeviceID,
                                   const Pellix::Dict* cloudProgress);
    // The open one, or nullptr.
    static AccountResolver* Window() { return _window.get(); }
    // This device's summary (the campaign's current level).
    static AccountDeets LiveDeets();

    using PopupWindow::Initialize;
    void Initialize(int conflict, engine::Canvas* parentCanvas);
    // Unix seconds (UTC) in the local time zone.
    static std::tm ConvertTimestamp(long long utcTimestamp);

    void onLocalChosen();
    void onCloudChosen();
    // Calls cb(true) at once when `chosen` is ahead or level in both level
    // and coins; otherwise asks the player, naming what would be lost.
    void VerifyChoice(const AccountDeets& chosen, const AccountDeets& notChosen, std::function<void(bool)> cb);
    void SyncAfterAccountResolution(bool resolutionSuccess);
    void closePopup() override;
    void Log(const std::string&) {}

    int Conflict() const { return _conflict; }
    const std::string& CloudDeviceID() const { return _cloudDeviceID; }
    const AccountDeets& Local() const { return _local; }
    const AccountDeets& Cloud() const { return _cloud; }
    // A choice has been sent and its answer not yet come.
    bool Waiting() const { return _waiting; }

    engine::Ref<engine::Text> textCloudLevel, textCloudBrainPower, textCloudCoins, textCloudDate, textCloudTime;
    engine::Ref<engine::Text> textLocalLevel, textLocalBrainPower, textLocalCoins, textLocalDate, textLocalTime;
    engine::Ref<engine::Button> buttonLocal, buttonCloud;

    const char* typeName() const override { return "AccountResolver"; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void bindButtons();
    void fill();
    void record(const std::string& message, const std::string& choice);

    static engine::Ref<AccountResolver> _window;
    int _conflict = 0;
    std::string _cloudDeviceID;
    AccountDeets _local, _cloud;
    bool _waiting = false;
    ButtonBinding _localBinding, _cloudBinding;
};
