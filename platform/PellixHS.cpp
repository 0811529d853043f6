/*
 * Reads the help articles from the assets folder and pages through them in confirm/cancel popups.
 * onShowFAQsClick loads the list and opens the first page; each page's confirm button opens the
 * next one, and its cancel button starts a support conversation. Both public entry points depend
 * on the flag that Install sets.
 */
#include "platform/PellixHS.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "account/ContactSupport.h"
#include "core/Log.h"
#include "engine/scene/World.h"
#include "engine/storage/Storage.h"
#include "ui/PopupManager.h"

namespace Pellix {

namespace {

bool g_installed = false;

// The article at `index` of `articles`; its buttons page on or start a
// conversation.
void showArticle(std::shared_ptr<const std::vector<PellixHS::Article>> articles, size_t index, Document options) {
    engine::World* world = engine::World::current();
    PopupManager* popups = world ? PopupManager::Find(*world) : nullptr;
    if (!popups || index >= articles->size()) return;
    const PellixHS::Article& a = (*articles)[index];
    ConfirmCancelPopup::Config cfg;
    cfg.title = a.title;
    cfg.body = a.body + "\n\n(" + std::to_string(index + 1) + " of " + std::to_string(articles->size()) + ")";
    // With 3 articles, index 1 shows "(2 of 3)" and "Next"; index 2 shows "(3 of 3)" and "Done",
    // with no confirm handler, which ends the paging.
    const bool last = index + 1 == articles->size();
    cfg.confirm = last ? "Done" : "Next";
    if (!last) cfg.onConfirm = [articles, index, options] { showArticle(articles, index + 1, options); };
    cfg.cancel = "Contact Us";
    cfg.onCancel = [options] {
        // Metadata that is absent or not a document becomes an empty document.
        const Value& meta = options.get("hs-custom-metadata");
        PellixHS::showConversation(meta.isDocument() ? meta.asDocument() : Document());
    };
    popups->ShowConfirmCancelPopup(std::move(cfg));
}

} // namespace

void PellixHS::Install() { g_installed = true; }
bool PellixHS::Installed() { return g_installed; }
void PellixHS::Shutdown() { g_installed = false; }

std::vector<PellixHS::Article> PellixHS::Articles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields an end iterator instead of an
    // exception, so the list stays empty.
    for (const auto& e : std::filesystem::directory_iterator(engine::Storage::assetsDir() / ARTICLES_DIR, ec))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // Directory order is unspecified. The sort compares names as text, so "10.txt" comes before
    // "2.txt".
    std::sort(files.begin(), files.end());
    std::vector<Article> out;
    for (const auto& f : files) {
        const std::optional<std::string> text = engine::Storage::readFile(f);
        if (!text) continue;
        const size_t eol = text->find('\n');
        // A file without a line break is all title and has an empty body. An empty first line
        // gives no title, and the article is dropped below.
        Article a{text->substr(0, eol), eol == std::string::npos ? std::string() : text->substr(eol + 1)};
        auto blank = [](char c) { return c == '\n' || c == ' ' || c == '\r'; };
        while (!a.body.empty() && blank(a.body.front())) a.body.erase(a.body.begin());
        while (!a.body.empty() && blank(a.body.back())) a.body.pop_back();
        if (!a.title.empty()) out.push_back(std::move(a));
    }
    return out;
}

bool PellixHS::onShowFAQsClick(const Document& configMap) {
    if (!g_installed) return false;
    auto articles = std::make_shared<const std::vector<Article>>(Articles());
    if (articles->empty()) {
        Log::Warning("PellixHS: no help articles are packaged");
        return false;
    }
    showArticle(articles, 0, Document{{"hs-custom-metadata", configMap}});
    return true;
}

bool PellixHS::showConversation(const Document& configData) {
    if (!g_installed) return false;
    return ContactSupport::StartConversation(configData);
}

} // namespace Pellix
