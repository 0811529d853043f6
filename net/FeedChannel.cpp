/*
 * Keeps the open feeds with their subscribers, and a cached document per feed that server messages
 * update. openFeeds and closeFeeds change the subscriber lists at once, but tell the server only
 * about feeds that gain their first or lose their last subscriber, and only while the session is
 * resolved. What was opened earlier than that goes out from onResume, which sends the whole open
 * list. Incoming messages pass through _onFeed, which patches the cache first and then calls the
 * subscribers, so latest() and the event agree.
 */
#include "net/FeedChannel.h"

#include <algorithm>

#include "core/Convert.h"
#include "core/Log.h"
#include "net/Channels.h"
#include "net/DravoProtocol.h"

namespace Pellix {

namespace {
Value entriesOf(const std::vector<Document>& list) {
    JsonNode arr = JsonNode::array();
    for (const Document& d : list) arr.push_back(Convert::toNode(Value(d)));
    return Value(arr);
}
// A missing or non-string field reads as an empty string, so a malformed message does not throw
// here.
std::string text(const Document& d, const std::string& key) {
    const Value& v = d.get(key);
    return v.isString() ? v.asString() : std::string();
}
} // namespace

Document FeedDef::toDictionary() const { return Document{{MessageIds::path, path}, {MessageIds::uid, uid}}; }

void FeedChannel::install(DravoProtocol* proto) {
    Channel::install(proto);
    messageEvent.on(EventBus<DravoMsg>::Cb(this, &FeedChannel::_onFeed));
}

// False before install(), when there is no protocol to ask; feeds opened then are only recorded
// until onResume.
bool FeedChannel::_sessionResolved() const { return _proto && _proto->channel<SessionChannel>().isResolved(); }

// The pointer leads into _open, so adding or removing a feed can invalidate it; use it before
// either happens.
std::vector<FeedDef>* FeedChannel::_subscribers(const std::string& fid) {
    for (auto& [id, list] : _open)
        if (id == fid) return &list;
    return nullptr;
}

bool FeedChannel::isOpen(const std::string& fid) const {
    return std::any_of(_open.begin(), _open.end(), [&](const auto& e) { return e.first == fid; });
}

// With "a-1" already open, opening "a-1" and "b-1" only adds a subscriber to the first and sends
// an entry for the second. The same feed twice in one call is sent once, because the first pass
// has already recorded it.
void FeedChannel::openFeeds(const std::vector<FeedDef>& entries) {
    std::vector<Document> toSend;
    for (const FeedDef& f : entries) {
        if (auto* list = _subscribers(f.fid())) {
            list->push_back(f);
            continue;
        }
        Log::Debug("Adding feed: " + f.fid());
        _open.emplace_back(f.fid(), std::vector<FeedDef>{f});
        toSend.push_back(f.toDictionary());
    }
    const bool resolved = _sessionResolved();
    Log::Debug("FeedChannel.openFeeds: toSend.Count=" + std::to_string(toSend.size()) +
               ", sessionIsResolved=" + (resolved ? "True" : "False"));
    if (!toSend.empty() && resolved)
        send(Document{{MessageIds::intent, MessageIds::open}, {MessageIds::entries, entriesOf(toSend)}});
}

void FeedChannel::closeFeeds(const std::vector<FeedDef>& entries) {
    std::vector<Document> toSend;
    for (const FeedDef& f : entries) {
        const std::string fid = f.fid();
        auto it = std::find_if(_open.begin(), _open.end(), [&](const auto& e) { return e.first == fid; });
        if (it == _open.end()) continue;
        auto& list = it->second;
        // Matches path, uid and callback, and removes one subscription per entry, so a caller that
        // subscribed twice must close twice.
        if (auto s = std::find(list.begin(), list.end(), f); s != list.end()) list.erase(s);
        if (list.empty()) {
            Log::Debug("Removing feed: " + fid);
            // Dropping the emptied entry keeps every list in _open non-empty, which onResume needs
            // for list.front(). The cached document stays, so latest() still finds it.
            _open.erase(it);
            toSend.push_back(f.toDictionary());
        }
    }
    const bool resolved = _sessionResolved();
    Log::Debug("FeedChannel.closeFeeds: toSend.Count=" + std::to_string(toSend.size()) +
               ", sessionIsResolved=" + (resolved ? "True" : "False"));
    if (!toSend.empty() && resolved)
        send(Document{{MessageIds::intent, MessageIds::close}, {MessageIds::entries, entriesOf(toSend)}});
}

const Dict* FeedChannel::latest(const FeedDef& feed) const {
    auto it = _cache.find(feed.fid());
    return it == _cache.end() ? nullptr : &it->second;
}

void FeedChannel::onResume(const Value&) {
    std::vector<Document> entries;
    for (const auto& [fid, list] : _open) entries.push_back(list.front().toDictionary());
    Log::Debug("FeedChannel.onResume: " + std::to_string(entries.size()));
    if (!entries.empty())
        send(Document{{MessageIds::intent, MessageIds::open}, {MessageIds::entries, entriesOf(entries)}});
}

void FeedChannel::_delKeyFromCache(const std::string& key, Document& document) {
    // The whole key is tried first, since a document may hold a key that itself contains dots.
    if (document.erase(key)) return;
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto dot = key.find('.', start);
        parts.push_back(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // For "a.b.c" the chain holds the root, a and b, and c is erased from b. A missing or
    // non-document step ends the call with nothing changed.
    std::vector<Document*> chain{&document};
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Value* next = chain.back()->find(parts[i]);
        if (!next || !next->isDocument()) return;
        chain.push_back(&next->asDocument());
    }
    if (!chain.back()->erase(parts.back())) return;
    // Works from the deepest level up, because removing b may be what empties a. It stops at the
    // first non-empty ancestor and never removes the root.
    for (std::size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i) chain[i - 1]->erase(parts[i - 1]);
}

void FeedChannel::_onFeed(const DravoMsg& e) {
    const std::string path = text(e.msg, MessageIds::path);
    const std::string uid = text(e.msg, MessageIds::uid);
    const std::string fid = path + "-" + uid;
    Log::Debug("Feed update: intent=" + e.intent + ", path=" + path + ", uid=" + uid + ", fid=" + fid);
    // An init message starts from an empty document, so nothing from an earlier opening survives.
    // Other intents need an existing cache entry and are ignored without one.
    if (e.intent == MessageIds::init) _cache[fid] = Dict();
    auto cached = _cache.find(fid);
    if (cached == _cache.end()) return;
    Document& doc = cached->second.doc();
    Value changes, ctx;
    if (const Value& pay = e.msg.get(MessageIds::payload); pay.isDocument()) {
        const Document& p = pay.asDocument();
        // Deletions come before the merge, so a key named in both ends up with the merged value.
        if (const Value& del = p.get("del"); del.isArray()) {
            for (const JsonNode& k : del.asArray())
                if (k.is_string()) _delKeyFromCache(k.get<std::string>(), doc);
        }
        if (const Value& change = p.get("doc"); change.isDocument()) {
            Convert::mergeDocs(change.asDocument(), doc);
            changes = change;
        }
        ctx = p.get("ctx");
    }
    std::vector<FeedDef>* list = _subscribers(fid);
    if (!list) return;
    FeedUpdateEvent ev{path, uid, e.intent, changes, cached->second, ctx};
    // Iterates over a copy, because a callback may open or close feeds and so change or move the
    // list.
    for (const FeedDef& f : std::vector<FeedDef>(*list))
        if (f.onUpdate) f.onUpdate(ev);
}

} // namespace Pellix
