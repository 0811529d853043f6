/*
 * Keeps a list of timed notifications in memory, mirrored in a JSON file together with the push
 * and local switches. Initialize() reads the file, each change to the list or a switch writes it
 * again, and Update(), called with the current time, takes out what is due. Due entries go to the
 * game's received handler in the foreground and to the desktop notifier otherwise.
 */
#include "platform/sdk/NotificationPackage.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/Convert.h"
#include "core/Log.h"
#include "engine/storage/Storage.h"

namespace Tesra::Sdk {

namespace {

using nlohmann::json;

// userData passes through the text encoder and the parser so that it is nested as JSON, not stored
// as a quoted string.
json toJson(const ScheduledNotification& n) {
    return {{"id", n.id},
            {"title", n.title},
            {"body", n.body},
            {"profile", n.profile},
            {"userData", json::parse(Pellix::Convert::jsonEncode(n.userData))},
            {"fireAt", n.fireAt},
            {"repeatSeconds", n.repeatSeconds}};
}

// One entry of the file; throws on a missing or mistyped field.
ScheduledNotification fromJson(const json& j) {
    ScheduledNotification n;
    n.id = j.at("id").get<int>();
    n.title = j.at("title").get<std::string>();
    n.body = j.at("body").get<std::string>();
    n.profile = j.value("profile", std::string());
    const Pellix::Value data = Pellix::Convert::jsonDecode(j.at("userData").dump());
    // Anything but a document is ignored and leaves userData empty.
    if (data.isDocument()) n.userData = data.asDocument();
    n.fireAt = j.at("fireAt").get<double>();
    n.repeatSeconds = j.value("repeatSeconds", 0.0);
    if (!std::isfinite(n.fireAt) || !std::isfinite(n.repeatSeconds) || n.repeatSeconds < 0)
        throw std::invalid_argument("a time that is not a finite number");
    return n;
}

std::string categoryOf(const ScheduledNotification& n) {
    const Pellix::Value* c = n.userData.find("category");
    return c && c->isString() ? c->asString() : std::string();
}

} // namespace

NotificationPackage::NotificationPackage(std::unique_ptr<Notifier> notifier, std::filesystem::path dataDir)
    : _notifier(std::move(notifier)), _file(std::move(dataDir) / SCHEDULE_FILE) {}

// Must come before other calls that change the schedule: Load() clears the list in memory, and an
// earlier Save() would replace the stored file with a list that lacks its entries.
void NotificationPackage::Initialize(Handlers handlers) {
    _handlers = std::move(handlers);
    Load();
    if (_handlers.initialized) _handlers.initialized();
    if (AllowedBySystem() && _handlers.tokenRegistered) _handlers.tokenRegistered("");
}

bool NotificationPackage::AllowedBySystem() { return _notifier && _notifier->Available(); }

void NotificationPackage::SetPushEnabled(bool on) {
    if (_push == on) return;
    _push = on;
    Save();
}

void NotificationPackage::SetLocalEnabled(bool on) {
    if (_local == on) return;
    _local = on;
    Save();
}

// An id is scheduled at most once: a new entry replaces the old one.
void NotificationPackage::Schedule(ScheduledNotification n) {
    _scheduled.erase(std::remove_if(_scheduled.begin(), _scheduled.end(), [&](const auto& s) { return s.id == n.id; }),
                     _scheduled.end());
    _scheduled.push_back(std::move(n));
    Save();
}

void NotificationPackage::Cancel(int id) {
    const size_t before = _scheduled.size();
    _scheduled.erase(std::remove_if(_scheduled.begin(), _scheduled.end(), [&](const auto& s) { return s.id == id; }),
                     _scheduled.end());
    // Done even when the id is not scheduled: a one-shot entry leaves the list when it fires but
    // may still be on the screen.
    if (_notifier) _notifier->Close(id);
    if (_scheduled.size() != before) Save();
}

void NotificationPackage::Update(double now, bool inForeground) {
    std::vector<ScheduledNotification> due;
    bool changed = false;
    for (auto it = _scheduled.begin(); it != _scheduled.end();) {
        if (it->fireAt > now) {
            ++it;
            continue;
        }
        due.push_back(*it);
        changed = true;
        if (it->repeatSeconds > 0) {
            // Once for every missed period, then on its rhythm again.
            const double periods = std::floor((now - it->fireAt) / it->repeatSeconds) + 1;
            // With fireAt 100, a repeat of 60 and now 250, floor(2.5) + 1 = 3 periods move it to
            // 280, the first time after now; the entry went into due once.
            it->fireAt += periods * it->repeatSeconds;
            ++it;
        } else {
            it = _scheduled.erase(it);
        }
    }
    // Saved before anything is delivered, so a process that ends in between does not deliver the
    // same entries again at the next start. With local notifications off, due entries are used up
    // all the same.
    if (changed) Save();
    if (due.empty() || !_local) return;
    if (inForeground) {
        if (_handlers.received) _handlers.received(due);
        return;
    }
    if (!AllowedBySystem()) return;
    for (const ScheduledNotification& n : due) _notifier->Show({n.id, n.title, n.body, n.profile, categoryOf(n)});
}

void NotificationPackage::Load() {
    _scheduled.clear();
    _loadError.clear();
    const std::optional<std::string> text = engine::Storage::readFile(_file);
    if (!text) return;
    json doc;
    try {
        doc = json::parse(*text);
        if (!doc.is_object() || !doc.contains("scheduled") || !doc["scheduled"].is_array())
            throw std::invalid_argument("not an object with a \"scheduled\" list");
    } catch (const std::exception& e) {
        const std::string aside = _file.string() + ".unreadable-" +
                                  std::to_string(static_cast<long long>(std::time(nullptr)));
        std::error_code ec;
        // Renaming keeps the unreadable text from being replaced by the next Save().
        std::filesystem::rename(_file, aside, ec);
        _loadError = "the notification schedule " + _file.string() + " cannot be read (" + e.what() +
                     "); it was set aside as " + aside + " and the schedule starts empty";
        Pellix::Log::Warning("Notifications: " + _loadError);
        return;
    }
    _push = doc.value("push", true);
    _local = doc.value("local", true);
    for (const json& entry : doc["scheduled"]) {
        // A bad entry costs just itself, but it is gone from the file after the next Save(), which
        // writes what is in memory.
        try {
            _scheduled.push_back(fromJson(entry));
        } catch (const std::exception& e) {
            Pellix::Log::Warning("Notifications: an entry of " + _file.string() + " is left out: " + e.what());
        }
    }
}

// Rewrites the whole file. After a failed write the schedule stays in memory, so the next change
// tries again with everything.
void NotificationPackage::Save() {
    json doc = {{"version", 1}, {"push", _push}, {"local", _local}, {"scheduled", json::array()}};
    for (const ScheduledNotification& n : _scheduled) doc["scheduled"].push_back(toJson(n));
    try {
        std::filesystem::create_directories(_file.parent_path());
        engine::AtomicFile::write(_file, doc.dump(2) + "\n");
    } catch (const std::exception& e) {
        Pellix::Log::Warning(std::string("Notifications: the schedule cannot be saved: ") + e.what());
    }
}

} // namespace Tesra::Sdk
