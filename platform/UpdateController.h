#pragma once
// The client version check. The server publishes, per platform, the lowest
// client version that may still be played and the current one, with the
// store page, on the feed "gdata.doc" of owner "versions":
//   {"min": {"linux": 50}, "current": {"linux": 54}, "appurl": {"linux": "host/path"}}
// UpdateController (on the title screen) compares them with the client
// version: below the minimum, the hard update popup (UpdatePopupWindow)
// stops the game on the title screen and at every puzzle load; below the
// current version, the soft update button shows (the player may dismiss
// it); otherwise neither. Both open the store page ("https://" + appurl).
//
//   UpdateController::Install({&feeds, &levelMgr.OnPuzzleLoaded, 53, "linux", ...});
//   title.addComponent<UpdateController>();

#include <functional>
#include <string>
#include <vector>

#include "core/EventBus.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "net/FeedChannel.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

namespace Pellix {
class Document;
}

// The button that opens the store: the soft one on the title screen, or
// the one inside the hard update popup (_isHardUpdate).
class UpdateButton : public engine::Component {
public:
    bool _isHardUpdate = false;
    std::string _appURL;
    // The button pressed (default: the object's own), and the soft
    // prompt's "not now" (may be absent), which hides it for this run.
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Button> dismissButton;

    void Initialize(const std::string& appURL) { _appURL = appURL; }
    void onClicked();
    // The player dismissed the soft prompt in this run.
    static bool Dismissed() { return _dismissed; }
    static void ResetDismissed() { _dismissed = false; }

    const char* typeName() const override { return "UpdateButton"; }

protected:
    void awake() override;

private:
    ButtonBinding _binding, _dismiss;
    static inline bool _dismissed = false;
};

// The hard update popup: no close button, and neither the back key nor a
// close call removes it; only the controller does, when the minimum falls.
class UpdatePopupWindow : public PopupWindow {
public:
    void closePopup() override {}
    const char* typeName() const override { return "UpdatePopupWindow"; }
};

class UpdateController : public engine::Component {
public:
    struct Services {
        Pellix::FeedChannel* feeds = nullptr;
        Pellix::EventBus<int>* puzzleLoaded = nullptr;
        int clientVersion = 0;
        std::string platformId = "linux";
        // The store host and path when the feed names none.
        std::string defaultStoreHost = "tesra.example/download";
        std::function<bool()> isTitleScreenVisible{};
        std::function<void(const std::string& name, const Pellix::Document& fields)> writeEvent{};
        std::function<bool(const std::string& url)> openUrl{};
    };
    static void Install(Services services);
    static void Uninstall();
    static Services* Get();

    static constexpr const char* FEED_PATH = "gdata.doc";
    static constexpr const char* FEED_OWNER = "versions";

    engine::Ref<UpdateButton> _updateButton;
    std::string _updatePopup = "UpdatePopup";  // the hard update popup's template
    std::string _appURL;
    bool _forceUpdate = false;

    void DisableUpdateNotifications();
    // The check on a versions document (also what every feed event runs).
    void CheckVersion(const Pellix::Dict& doc);
    void ShowHardUpdate();
    void ShowSoftUpdate();
    void RemoveHardUpdate();
    void RemoveSoftUpdate();
    // The hard update popup on the canvas, or nullptr.
    UpdatePopupWindow* HardUpdatePopup() const;

    const char* typeName() const override { return "UpdateController"; }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void OpenFeed();
    void CloseFeed();
    void onUpdate(const Pellix::FeedUpdateEvent& e);
    void OnPuzzleLoaded(const int& level);

    std::vector<Pellix::FeedDef> _feeds;
    Pellix::EventBus<int>* _puzzleLoaded = nullptr;
};
