#pragma once
// Named configuration documents (static assets) that the game server
// publishes, kept on the device so that a cold start has them before any
// network traffic.
//
// The server's manifest lists every asset with the hash of its current
// content and whether it is a JSON configuration. The client revalidates the
// manifest at most once per realtime session and downloads an asset only when
// its held hash differs from the manifest's. A response (the manifest's or an
// asset's) is 32 characters of hash, one separator and the content; an empty
// answer means that the held copy is current. Both are stored raw:
//
//   "static_config_manifest"        the last manifest response
//   "static_config_entry_" + name   the last response for that asset
//
// Asset names come from the server: only names of 1 to 128 letters, digits,
// '.', '_' and '-' (and not "." or "..") are taken from a manifest, so a
// cache file name is always one of ours. A held entry that is not a valid
// response (short, or a configuration that does not read as a JSON object)
// counts as missing and is downloaded again.
//
// Main thread only; requests complete on later frames.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Dict.h"

namespace engine {
class WebClient;
}

namespace Pellix {

struct StaticAsset {
    std::string name;
    std::optional<std::string> remoteHash;
    std::optional<std::string> localHash;
    std::optional<std::string> rawData;
    std::optional<Dict> configData;
    bool isConfig = false;
};

class StaticAssetManifest {
public:
    using Callback = std::function<void(StaticAsset&)>;
    static constexpr const char* MANIFEST_KEY = "static_config_manifest";
    static constexpr const char* ENTRY_PREFIX = "static_config_entry_";
    static constexpr double REQUEST_TIMEOUT_SECONDS = 12.0;

    StaticAssetManifest();
    ~StaticAssetManifest();
    StaticAssetManifest(const StaticAssetManifest&) = delete;
    StaticAssetManifest& operator=(const StaticAssetManifest&) = delete;

    // The current realtime session id (empty when there is none).
    void SetSessionIdSource(std::function<std::string()> source) { _sessionId = std::move(source); }
    bool HasSession() const { return !_currentSession().empty(); }
    // Tests: the web client the requests go through (nullptr: the shared one).
    void SetWebClient(engine::WebClient* client) { _client = client; }

    // Stores the server base URL and loads the held manifest.
    void oneTimeAppInit(const std::string& endpoint);
    // Delivers the up-to-date asset to cb, maybe after one or two requests. cb
    // is not called when the asset is not listed, a request fails, or the
    // session changed meanwhile. Calls made while this session's manifest is
    // on its way wait for that one answer.
    void loadAsset(const std::string& name, Callback cb);
    // The manifest URL (no name) or an asset's URL, with "hash=" when a hash
    // is given; values are percent-encoded.
    std::string genurl(const std::optional<std::string>& hash, const std::optional<std::string>& name) const;

    // The asset as the held manifest lists it; nullptr when it does not.
    StaticAsset* Find(const std::string& name);
    const std::optional<std::string>& LastSessionChecked() const { return lastSessionChecked; }
    const std::string& LocalHash() const { return localHash; }
    // The listed names, in manifest order.
    const std::vector<std::string>& Names() const { return _order; }
    // Requests sent whose answer has not come back.
    int PendingRequests() const { return _pending; }

    static bool IsValidName(std::string_view name);
    // {hash, content} of a response; nullopt for one shorter than 33 characters.
    static std::optional<std::pair<std::string, std::string>> _separateResponse(std::string_view raw);

private:
    // False (and nothing changed) when the content is not a JSON object.
    bool _loadManifestFromResponse(const std::string& raw);
    void _loadAssetFromUpToDateManifest(const std::string& name, Callback cb);
    // Takes a response into the asset; false when it is not a valid one.
    static bool _takeResponse(StaticAsset& asset, std::string_view raw);
    void _put(const std::string& url, std::function<void(bool ok, std::string body)> done);
    std::string _currentSession() const { return _sessionId ? _sessionId() : std::string(); }

    std::string _endpoint;
    std::optional<std::string> lastSessionChecked;
    std::string localHash;
    std::map<std::string, std::shared_ptr<StaticAsset>> data;
    std::vector<std::string> _order;

    std::function<std::string()> _sessionId;
    engine::WebClient* _client = nullptr;
    int _pending = 0;
    std::optional<std::string> _manifestSession;                 // the session whose manifest is on its way
    struct Waiter {
        std::string session;
        std::string name;
        Callback cb;
    };
    std::vector<Waiter> _waiting; // loadAsset calls waiting for their session's manifest
    std::shared_ptr<StaticAssetManifest*> _alive; // answers check it: the manifest may be gone
};

} // namespace Pellix
