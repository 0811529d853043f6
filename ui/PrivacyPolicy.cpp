#include "ui/PrivacyPolicy.h"

#include "core/Log.h"
#include "engine/scene/GameObject.h"

void PrivacyPolicy::awake() {
    _binding.bind(getComponent<engine::Button>(), [this] { ShowPrivacyPolicy(); });
}

void PrivacyPolicy::ShowPrivacyPolicy() { Pellix::Log::Debug("Show Privacy Policy Here!"); }

void ManageMyData::awake() {
    _binding.bind(getComponent<engine::Button>(), [this] { Manage(); });
}

void ManageMyData::Manage() { Pellix::Log::Debug("Manage My Data Here!"); }
