// The desktop notification service through libnotify (the freedesktop.org
// notification interface on the session bus).

#include "platform/sdk/NotificationPackage.h"

#include <map>

#include <libnotify/notify.h>

#include "core/Log.h"
#include "engine/storage/Storage.h"

namespace Tesra::Sdk {

namespace {

// Owns one GObject reference for each entry of _shown, obtained when the notification was created
// and given back in Close() or the destructor.
class LibnotifyNotifier : public Notifier {
public:
    explicit LibnotifyNotifier(std::string appName) : _appName(std::move(appName)) {}
    // Gives back the references without asking the desktop to close what is still on the screen.
    ~LibnotifyNotifier() override {
        for (auto& [id, n] : _shown) g_object_unref(n);
    }

    // The first answer, yes or no, is kept for the object's life: Show() does not query the bus
    // each time, and a service that starts later is not noticed.
    bool Available() override {
        if (_checked) return _available;
        _checked = true;
        if (!notify_is_initted() && !notify_init(_appName.c_str())) {
            Pellix::Log::Warning("Notifications: libnotify cannot start; no desktop notifications are shown");
            return _available = false;
        }
        // Asks the service for its name: false when no session bus or no
        // service answers.
        char *name = nullptr, *vendor = nullptr, *version = nullptr, *protocolVersion = nullptr;
        // libnotify hands over newly allocated strings that the caller must free; those left null
        // are fine for g_free.
        _available = notify_get_server_info(&name, &vendor, &version, &protocolVersion);
        if (_available) Pellix::Log::Debug(std::string("Notifications: desktop service ") + (name ? name : "?"));
        else Pellix::Log::Warning("Notifications: no desktop notification service answers; no notifications are shown");
        g_free(name);
        g_free(vendor);
        g_free(version);
        g_free(protocolVersion);
        return _available;
    }

    bool Show(const DesktopNotification& d) override {
        if (!Available()) return false;
        // Removes an earlier notification with this id first; otherwise the assignment to _shown
        // below would overwrite its pointer and leak the reference. If the new one then fails,
        // nothing is left under the id.
        Close(d.id);
        const std::string icon = (engine::Storage::assetsDir() / "art/logo/icon_tesra.svg").string();
        NotifyNotification* n = notify_notification_new(d.title.c_str(), d.body.c_str(), icon.c_str());
        if (!d.category.empty()) notify_notification_set_category(n, d.category.c_str());
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            Pellix::Log::Warning(std::string("Notifications: the desktop did not show it: ") +
                                 (error ? error->message : "no reason given"));
            if (error) g_error_free(error);
            // It did not enter _shown, so its reference is released here.
            g_object_unref(n);
            return false;
        }
        _shown[d.id] = n;
        return true;
    }

    void Close(int id) override {
        auto it = _shown.find(id);
        if (it == _shown.end()) return;
        // The null error pointer means a failed close is ignored: the reference and the map entry
        // go either way.
        notify_notification_close(it->second, nullptr);
        g_object_unref(it->second);
        _shown.erase(it);
    }

private:
    std::string _appName;
    bool _checked = false;
    bool _available = false;
    std::map<int, NotifyNotification*> _shown;
};

} // namespace

std::unique_ptr<Notifier> MakeLibnotifyNotifier(const std::string& appName) {
    return std::make_unique<LibnotifyNotifier>(appName);
}

} // namespace Tesra::Sdk
