/*
 * Serves string preferences from one process-wide map guarded by a mutex. The accessors and save()
 * lock it and call ensure() first, which reloads the map when the data folder has changed; changes
 * reach the disk only through save().
 */
#include "engine/storage/Preferences.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/storage/Storage.h"

namespace engine {

namespace {

struct Store {
    std::mutex m;
    bool loaded = false;
    fs::path path;
    std::map<std::string, std::string, std::less<>> values;

    // Makes sure `values` mirrors the file of the current data folder.
    void ensure() {
        fs::path current = Storage::dataDir() / Preferences::kFileName;
        // A changed data folder replaces the map, so values not yet saved for the old folder are
        // dropped.
        if (loaded && current == path) return;
        path = std::move(current);
        values.clear();
        // Set before reading, so a missing or malformed file counts as loaded and is not read
        // again on each access.
        loaded = true;
        auto text = Storage::readFile(path);
        if (!text) return;
        nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
        if (!j.is_object()) return;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it->is_string()) values.emplace(it.key(), it->get<std::string>());
    }
};

Store& store() {
    static Store s;
    return s;
}

} // namespace

std::optional<std::string> Preferences::getString(std::string_view key) {
    Store& s = store();
    std::lock_guard lk(s.m);
    s.ensure();
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    return it->second;
}

bool Preferences::hasKey(std::string_view key) {
    Store& s = store();
    std::lock_guard lk(s.m);
    s.ensure();
    return s.values.find(key) != s.values.end();
}

void Preferences::setString(std::string_view key, std::string_view value) {
    Store& s = store();
    std::lock_guard lk(s.m);
    // Loading must come before the change, since a later load would clear it.
    s.ensure();
    s.values.insert_or_assign(std::string(key), std::string(value));
}

void Preferences::deleteKey(std::string_view key) {
    Store& s = store();
    std::lock_guard lk(s.m);
    s.ensure();
    auto it = s.values.find(key);
    if (it != s.values.end()) s.values.erase(it);
}

void Preferences::save() {
    Store& s = store();
    std::lock_guard lk(s.m);
    s.ensure();
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : s.values) j[k] = v;
    // Replacement characters keep a stray invalid byte from making the file unwritable.
    AtomicFile::write(s.path, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Preferences::reload() {
    Store& s = store();
    std::lock_guard lk(s.m);
    // Unsaved changes are lost here; the file is read at the next access.
    s.loaded = false;
    s.values.clear();
}

} // namespace engine
