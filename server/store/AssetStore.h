#pragma once
// Static assets that the server publishes by name: the content, its
// 32-character hash and whether it is a JSON configuration. put() and
// remove() log the change ("staticasset", name).

#include <optional>
#include <string>
#include <vector>

namespace tesra::server::store {

struct Asset {
    std::string name;
    std::string hash;  // 32 characters
    bool config = false;
    std::string content;
};

class AssetStore {
public:
    virtual ~AssetStore() = default;
    virtual void put(const Asset& asset) = 0;
    virtual bool remove(const std::string& name) = 0;
    virtual std::optional<Asset> get(const std::string& name) = 0;
    // Every asset, by name, without its content.
    virtual std::vector<Asset> list() = 0;
};

} // namespace tesra::server::store
