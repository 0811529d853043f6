/*
 * Runs the privacy and data links of the settings popup, each through a confirm/cancel popup.
 * Managing data opens a first popup whose confirm button exports a zip and whose cancel button
 * leads to a second popup; confirming that one sets the data aside and starts a new account. The
 * outcome of an export or a deletion is shown as a toast. The data callbacks are free functions
 * that find the manager through the current world, so they hold no pointer to the component that
 * opened the popup.
 */
#include "ui/PrivacyPolicy.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/storage/Storage.h"
#include "ui/PlayerData.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"
#include "ui/UiServices.h"

#include <fstream>
#include <sstream>

namespace {

PopupManager* popups() {
    engine::World* w = engine::World::current();
    return w ? PopupManager::Find(*w) : nullptr;
}

// The message is dropped silently when there is no current world, popup manager or toast manager.
void toast(const std::string& body, const std::string& title) {
    if (PopupManager* pm = popups())
        if (ToastMgr* t = pm->GetToastMgr()) t->ShowToast(body, title);
}

void exportData() {
    try {
        // ExportZip reports failure by throwing; catching it here turns the failure into a toast
        // instead of letting it escape from the popup's callback.
        const auto zip = PlayerData::ExportZip(engine::Storage::dataDir(), PlayerData::DownloadsDir());
        toast("Saved to " + zip.string(), "Your data");
    } catch (const std::exception& e) {
        toast(std::string("Could not save your data: ") + e.what(), "Your data");
    }
}

void confirmDeletion() {
    PopupManager* pm = popups();
    if (!pm) return;
    ConfirmCancelPopup::Config cfg;
    cfg.title = "Delete My Data?";
    cfg.body = "Your progress, gold and settings are set aside\nand a new game starts.";
    cfg.confirm = "Delete";
    cfg.cancel = "Keep";
    cfg.onConfirm = [] {
        try {
            PlayerData::SetAside(engine::Storage::dataDir());
        } catch (const std::exception& e) {
            toast(std::string("Could not delete your data: ") + e.what(), "Your data");
            // Leaving here keeps the current account in use when SetAside throws: startNewAccount
            // must run only after the old data has been moved away.
            return;
        }
        if (UiServices* s = UiServices::Get(); s && s->startNewAccount) s->startNewAccount();
        toast("A new game has started.", "Your data");
    };
    pm->ShowConfirmCancelPopup(std::move(cfg));
}

} // namespace

void PrivacyPolicy::awake() {
    _binding.bind(getComponent<engine::Button>(), [this] { ShowPrivacyPolicy(); });
}

std::string PrivacyPolicy::Text() {
    std::ifstream in(engine::Storage::assetsDir() / FILE_NAME);
    std::stringstream s;
    // A missing or empty file adds nothing to the stream, so the result is an empty string and not
    // an exception.
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

void PrivacyPolicy::ShowPrivacyPolicy() {
    PopupManager* pm = popups();
    if (!pm) return;
    ConfirmCancelPopup::Config cfg;
    cfg.title = "Privacy Policy";
    cfg.body = Text();
    cfg.confirm = "OK";
    cfg.hideCancel = true;
    pm->ShowConfirmCancelPopup(std::move(cfg));
}

void ManageMyData::awake() {
    _binding.bind(getComponent<engine::Button>(), [this] { Manage(); });
}

void ManageMyData::Manage() {
    PopupManager* pm = popups();
    if (!pm) return;
    ConfirmCancelPopup::Config cfg;
    cfg.title = "Manage My Data";
    cfg.body = "Save a copy of your game data to your\nDownloads folder, or delete it and start over.";
    cfg.confirm = "Export";
    cfg.cancel = "Delete";
    cfg.onConfirm = exportData;
    cfg.onCancel = confirmDeletion;
    pm->ShowConfirmCancelPopup(std::move(cfg));
}
