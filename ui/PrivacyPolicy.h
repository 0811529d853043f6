#pragma once
// PrivacyPolicy and ManageMyData — the two links of the settings popup. Each
// needs an engine::Button on its object.
//   PrivacyPolicy  shows the packaged privacy page ("privacy.txt") in a popup
//   ManageMyData   offers to export the player's data (a zip in their
//                  Downloads folder) or, after a confirmation, to set it aside
//                  and start a new account

#include "engine/scene/Component.h"
#include "ui/ButtonBinding.h"

#include <string>

class PrivacyPolicy : public engine::Component {
public:
    static constexpr const char* FILE_NAME = "privacy.txt";
    void ShowPrivacyPolicy();
    // The packaged page's text.
    static std::string Text();
    const char* typeName() const override { return "PrivacyPolicy"; }

protected:
    void awake() override;

private:
    ButtonBinding _binding;
};

class ManageMyData : public engine::Component {
public:
    void Manage();
    const char* typeName() const override { return "ManageMyData"; }

protected:
    void awake() override;

private:
    ButtonBinding _binding;
};
