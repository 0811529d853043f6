#pragma once
// "_fee": documents the server pushes. A feed (a path and an owner id) is
// opened by its first subscriber and closed with its last; the server sends
// its content ("_ini") and then changes (keys to delete, a document to
// merge). The channel keeps each feed's document, tells the subscribers
// about every change, and opens every open feed again at each session
// resolution.

#include <map>
#include <string>
#include <vector>

#include "core/Callback.h"
#include "core/Dict.h"
#include "net/Channel.h"

namespace Pellix {

struct FeedUpdateEvent {
    std::string path;
    std::string uid;
    std::string intent;  // "_ini" or the server's update intent
    Value changes;       // the "doc" changes, or null
    Dict data;           // the feed's document after this message
    Value ctx;           // passed through, or null
};

struct FeedDef {
    using UpdateCallback = Callback<const FeedUpdateEvent&>;

    std::string path;
    std::string uid;
    UpdateCallback onUpdate;

    std::string fid() const { return path + "-" + uid; }
    Document toDictionary() const;
    friend bool operator==(const FeedDef& a, const FeedDef& b) {
        return a.path == b.path && a.uid == b.uid && a.onUpdate == b.onUpdate;
    }
};

class FeedChannel : public RawMessageChannel {
public:
    std::string id() const override { return ChannelIds::feedChannel; }
    void install(DravoProtocol* proto) override;
    void openFeeds(const std::vector<FeedDef>& entries);
    void closeFeeds(const std::vector<FeedDef>& entries);
    // The feed's cached document, or nullptr.
    const Dict* latest(const FeedDef& feed) const;
    void onResume(const Value& resumeData) override;

    bool isOpen(const std::string& fid) const;

    // Removes a dotted key, and every ancestor that it leaves empty.
    static void _delKeyFromCache(const std::string& key, Document& document);

private:
    void _onFeed(const DravoMsg& e);
    bool _sessionResolved() const;

    std::map<std::string, Dict> _cache;
    std::vector<std::pair<std::string, std::vector<FeedDef>>> _open;  // in opening order
    std::vector<FeedDef>* _subscribers(const std::string& fid);
};

} // namespace Pellix
