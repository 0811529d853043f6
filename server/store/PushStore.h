#pragma once
// Devices registered for push notifications: the log-in of the game's
// notification package (account, device, token, what the device allows) and
// the settings answered to it.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tesra::server::store {

struct PushDevice {
    std::string sku, cfg, account, cert, token, info, device, region, name, lang;
    bool pushEnabled = false;
};

class PushStore {
public:
    virtual ~PushStore() = default;
    // Records (or refreshes) the device's registration.
    virtual void registerDevice(const PushDevice& device, int64_t nowMs) = 0;
    // The account's push settings: {"allowAll": bool, "categories": {name:
    // {"name", "local", "toast", "on"}}}.
    virtual nlohmann::json settings(const std::string& account) = 0;
};

} // namespace tesra::server::store
