#pragma once
// Start-up of the UI layer.
//
//   RegisterUiComponents();           // before the first layout is built
//   world.loadLayout("popups");       // "PopupsCanvas" and "FlyingGold", at the scene root
//   ... load the title and puzzle screens ...
//   InstallUi(world);                 // the settings button, the gold counters
//
// RegisterUiComponents makes the UI's components known to layouts by the
// names of their classes ("PopupManager", "ToastMgr", "Toast",
// "ConfirmCancelPopup", "SettingsPopupWindow", "PopupButton", "FlyingGold",
// "CoinFlightState", "TwoStateToggle", "GoldCounter", "PrivacyPolicy",
// "ManageMyData"); see the file for their properties.

namespace engine {
class World;
}

void RegisterUiComponents();

// Attaches the UI's behaviour to objects of the screens that other layouts
// describe, where it is not attached yet: PopupButton("SettingsPopup") on
// "SettingsButton", GoldCounter on the shop buttons' gold counters. Objects
// that are not there are skipped; returns how many components it added.
int InstallUi(engine::World& world);

