#pragma once
// Devices registered for push notifications: the log-in of the game's
// notification package (account, device, token, what the device allows) and
// the settings answered to it.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tesra::server::store {

struct PushDevice {
    std::string sku, cfg, account, cert, token, info, device, region, name, lang;
    bool pushEnabled = false;
    int64_t updatedMs = 0;  // when it last logged in (filled when read)
};

class PushStore {
public:
    virtual ~PushStore() = default;
    // Records (or refreshes) the device's registration.
    virtual void registerDevice(const PushDevice& device, int64_t nowMs) = 0;
    // The devices registered for the account, most recent first.
    virtual std::vector<PushDevice> devicesOf(const std::string& account) = 0;

    // The account's push settings: {"allowAll": bool, "categories": {name:
    // {"name", "local", "toast", "on"}}}: its own, else the defaults.
    virtual nlohmann::json settings(const std::string& account) = 0;
    // What accounts without their own get: the operator's, else the built-in.
    virtual nlohmann::json defaults() = 0;
    // Stores an account's own settings; kDefaultSettings stores the defaults.
    virtual void putSettings(const std::string& account, const nlohmann::json& doc) = 0;
    // Drops an account's own settings (or the operator's defaults): whether
    // there were any.
    virtual bool removeSettings(const std::string& account) = 0;

    // The owner of the defaults in putSettings/removeSettings (never an
    // account id: those are compact GUIDs).
    static constexpr const char* kDefaultSettings = "";
};

} // namespace tesra::server::store
