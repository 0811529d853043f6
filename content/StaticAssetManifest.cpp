/*
 * Keeps the server's named assets in memory and in local storage, and downloads an asset again
 * only when its hash differs from the manifest's. oneTimeAppInit restores the held manifest;
 * loadAsset then has the manifest checked with the server once per session and hands its waiting
 * requests to _loadAssetFromUpToDateManifest, which calls back at once or fetches first. Responses
 * from disk and network have the same form, a hash followed by the content, and are stored as
 * received. Session changes are checked again when answers arrive, since the player may have
 * switched meanwhile.
 */
#include "content/StaticAssetManifest.h"

#include <cctype>

#include "core/Convert.h"
#include "core/LocalStorage.h"
#include "core/Log.h"
#include "engine/net/WebClient.h"

namespace Pellix {

namespace {

// Works on bytes: a space becomes %20, and a UTF-8 character gets one escape per byte. The cast to
// unsigned matters because isalnum is undefined for negative values.
std::string percentEncode(std::string_view s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::optional<Dict> parseObject(const std::string& text)
{
    Value v = Convert::jsonDecode(text);
    if (!v.isDocument())
        return std::nullopt;
    return Dict(std::move(v.asDocument()));
}

} // namespace

// Requests in flight hold a weak reference to this cell instead of relying on the object itself.
// The destructor sets it to null, so an answer arriving later is dropped.
StaticAssetManifest::StaticAssetManifest() : _alive(std::make_shared<StaticAssetManifest*>(this)) {}

StaticAssetManifest::~StaticAssetManifest() { *_alive = nullptr; }

// Names become part of local storage keys, so separators are refused, as are "." and "..".
bool StaticAssetManifest::IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > 128 || name == "." || name == "..")
        return false;
    for (char ch : name)
        if (const auto c = static_cast<unsigned char>(ch); !(std::isalnum(c) || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

std::optional<std::pair<std::string, std::string>> StaticAssetManifest::_separateResponse(std::string_view raw)
{
    // 32 characters of hash, one separator that is dropped unread, then the content. Exactly 33
    // characters are valid and give empty content.
    if (raw.size() < 33)
        return std::nullopt;
    return std::make_pair(std::string(raw.substr(0, 32)), std::string(raw.substr(33)));
}

void StaticAssetManifest::oneTimeAppInit(const std::string& endpoint)
{
    _endpoint = endpoint;
    // A held manifest makes assets available before any request. It does not mark the session as
    // checked, so the first loadAsset still asks the server.
    std::optional<std::string> held = LocalStorage::GetFileData(MANIFEST_KEY);
    if (held && !held->empty()) {
        Log::Debug("StaticAsset => found locally cached manifest...");
        _loadManifestFromResponse(*held);
    }
}

std::string StaticAssetManifest::genurl(const std::optional<std::string>& hash,
                                        const std::optional<std::string>& name) const
{
    if (!name) {
        std::string url = _endpoint + "/api/staticasset/manifest";
        if (hash)
            url += "?hash=" + percentEncode(*hash);
        return url;
    }
    std::string url = _endpoint + "/api/staticasset/config?name=" + percentEncode(*name);
    if (hash)
        url += "&hash=" + percentEncode(*hash);
    return url;
}

// The pointer belongs to the manifest. Loading a newer manifest that no longer lists the name may
// free the asset, so don't keep it.
StaticAsset* StaticAssetManifest::Find(const std::string& name)
{
    auto it = data.find(name);
    return it == data.end() ? nullptr : it->second.get();
}

bool StaticAssetManifest::_takeResponse(StaticAsset& asset, std::string_view raw)
{
    auto parts = _separateResponse(raw);
    if (!parts)
        return false;
    // The content is parsed before any field is assigned, so a bad response leaves the asset's
    // earlier copy whole. isConfig must be set before the call, as it decides whether to parse.
    std::optional<Dict> config;
    if (asset.isConfig && !(config = parseObject(parts->second)))
        return false;
    asset.localHash = std::move(parts->first);
    asset.rawData = std::move(parts->second);
    asset.configData = std::move(config);
    return true;
}

bool StaticAssetManifest::_loadManifestFromResponse(const std::string& raw)
{
    auto parts = _separateResponse(raw);
    if (!parts)
        return false;
    std::optional<Dict> content = parseObject(parts->second);
    if (!content) {
        Log::Warning("StaticAsset => the manifest is not a JSON object; kept the one held");
        return false;
    }
    localHash = parts->first;
    Log::Debug("StaticAsset => _loadManifestFromResponse(localHash=" + localHash + ")");

    // Assets listed again keep their object, and with it their downloaded content; the others are
    // dropped from the map. This comes after parsing, so an unreadable manifest changes nothing.
    std::map<std::string, std::shared_ptr<StaticAsset>> old = std::move(data);
    data.clear();
    _order.clear();
    for (const Member& entry : content->doc()) {
        if (!IsValidName(entry.key)) {
            Log::Warning("StaticAsset => skipped an asset with an unusable name");
            continue;
        }
        // The first of two entries with the same name counts, which also keeps _order free of
        // duplicates.
        if (data.count(entry.key))
            continue;
        const Value* hash = entry.value.isDocument() ? entry.value.asDocument().find("hash") : nullptr;
        const Value* config = entry.value.isDocument() ? entry.value.asDocument().find("config") : nullptr;
        std::shared_ptr<StaticAsset> asset;
        if (auto it = old.find(entry.key); it != old.end()) {
            asset = it->second;
        } else {
            asset = std::make_shared<StaticAsset>();
            asset->name = entry.key;
            asset->isConfig = config && config->isBool() && config->asBool();
            std::optional<std::string> held = LocalStorage::GetFileData(ENTRY_PREFIX + entry.key);
            if (held && !held->empty()) {
                if (_takeResponse(*asset, *held))
                    Log::Debug("StaticAsset => loaded existing config from disk: name=" + entry.key
                               + ", localHash=" + *asset->localHash);
                else
                    Log::Warning("StaticAsset => the held copy of " + entry.key + " is damaged; it is fetched again");
            }
        }
        asset->remoteHash = hash && hash->isString() ? std::optional<std::string>(hash->asString()) : std::nullopt;
        asset->isConfig = config && config->isBool() && config->asBool();
        data[entry.key] = asset;
        _order.push_back(entry.key);
    }
    return true;
}

void StaticAssetManifest::_put(const std::string& url, std::function<void(bool, std::string)> done)
{
    engine::WebRequest request = engine::WebRequest::put(url, "{}", "application/json");
    request.timeoutSeconds = REQUEST_TIMEOUT_SECONDS;
    engine::WebClient& client = _client ? *_client : engine::WebClient::shared();
    ++_pending;
    // The done callbacks capture the manifest's bare this, so they may run only after the check on
    // alive below. When the manifest is gone, done is not called at all.
    std::weak_ptr<StaticAssetManifest*> alive = _alive;
    client
        .send(std::move(request),
              [alive, done = std::move(done)](engine::WebResponse& r) {
                  auto self = alive.lock();
                  if (!self || !*self)
                      return;
                  // Lowered before done runs, because done may start further requests of its own.
                  --(*self)->_pending;
                  if (!r.ok())
                      Log::Warning("PUT error (url=" + r.url + "): " + r.error);
                  done(r.ok(), std::move(r.body));
              })
        .detach();
}

// The callback is not certain to run: it is dropped on a network error, a change of session or a
// name the manifest doesn't list.
void StaticAssetManifest::loadAsset(const std::string& name, Callback cb)
{
    const std::string session = _currentSession();
    if (lastSessionChecked && *lastSessionChecked == session) {
        _loadAssetFromUpToDateManifest(name, std::move(cb));
        return;
    }
    // Requests made while the manifest of this session is on its way wait
    // for that answer: one revalidation per session.
    const bool asked = _manifestSession && *_manifestSession == session;
    _waiting.push_back({session, name, std::move(cb)});
    if (asked)
        return;
    _manifestSession = session;
    const std::optional<std::string> held = localHash.empty() ? std::nullopt : std::optional<std::string>(localHash);
    _put(genurl(held, std::nullopt), [this, session](bool ok, std::string body) {
        // If session B asked while A's answer was on its way, the mark is B's by now and must
        // stay, or B's manifest would be requested twice.
        if (_manifestSession == session)
            _manifestSession.reset();
        // This session's waiters leave the queue; a later session's stay for
        // their own answer.
        std::vector<Waiter> waiting;
        for (auto it = _waiting.begin(); it != _waiting.end();) {
            if (it->session == session) {
                waiting.push_back(std::move(*it));
                it = _waiting.erase(it);
            } else {
                ++it;
            }
        }
        if (_currentSession() != session)
            return;
        // The session stays unchecked, so the next loadAsset asks again; the waiters taken out
        // above are dropped.
        if (!ok) {
            Log::Warning("Couldnt load config manifest bcz of network error");
            return;
        }
        // The session counts as checked even if the body holds no usable manifest: the one in
        // memory then goes on serving. Storage is overwritten only after the new one has loaded.
        lastSessionChecked = session;
        if (_separateResponse(body) && _loadManifestFromResponse(body))
            LocalStorage::SaveFileData(MANIFEST_KEY, body);
        for (Waiter& w : waiting)
            _loadAssetFromUpToDateManifest(w.name, std::move(w.cb));
    });
}

void StaticAssetManifest::_loadAssetFromUpToDateManifest(const std::string& name, Callback cb)
{
    auto it = data.find(name);
    if (it == data.end())
        return;
    std::shared_ptr<StaticAsset> asset = it->second;
    // Equal hashes need no download. That includes an asset with neither hash, whose callback then
    // gets it without content.
    if (asset->remoteHash == asset->localHash) {
        cb(*asset);
        return;
    }
    // The shared pointer in the capture keeps the asset alive if a new manifest drops it during
    // the download.
    _put(genurl(asset->localHash, name), [this, asset, name, cb = std::move(cb)](bool ok, std::string body) {
        if (!ok) {
            Log::Warning("Couldnt load config bcz of network error: " + name);
            return;
        }
        if (_separateResponse(body)) {
            if (_takeResponse(*asset, body)) {
                LocalStorage::SaveFileData(ENTRY_PREFIX + name, body);
                Log::Debug("StaticAsset => downloaded new config: name=" + name + ", localHash=" + *asset->localHash);
            } else {
                Log::Warning("StaticAsset => the answer for " + name + " is not a JSON object; not kept");
            }
        }
        // The callback also runs when the answer was not usable, with the asset as it stood
        // before. After a change of session it is left out, though the downloaded copy has been
        // kept.
        if (lastSessionChecked && *lastSessionChecked == _currentSession())
            cb(*asset);
    });
}

} // namespace Pellix
