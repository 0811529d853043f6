#pragma once
// The social features' components, by the names layouts give them
// (FacebookConnectBtn, ProfileNameText, TextField, TesraIdSheet), and the
// layout of their popups ("social").

namespace engine {
class World;
}

void RegisterSocialComponents();
// Loads the social popups' templates.
void InstallSocial(engine::World& world);
