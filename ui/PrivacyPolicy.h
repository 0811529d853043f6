#pragma once
// PrivacyPolicy and ManageMyData — the two links of the settings popup. They
// only write a debug line for now. Each needs an engine::Button on its object.

#include "engine/scene/Component.h"
#include "ui/ButtonBinding.h"

class PrivacyPolicy : public engine::Component {
public:
    void ShowPrivacyPolicy();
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
