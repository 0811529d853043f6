#pragma once
// Server-wide documents that feeds publish, named by topic and owner: the
// versions document is ("gdata.doc", "versions"). Each is one JSON object in
// nested form. put() logs a change (topic, owner), so open feeds hear of it.

#include <optional>
#include <string>

namespace tesra::server::store {

class DocumentStore {
public:
    virtual ~DocumentStore() = default;
    // The JSON text, or nullopt when none was put.
    virtual std::optional<std::string> get(const std::string& topic, const std::string& owner) = 0;
    virtual void put(const std::string& topic, const std::string& owner, const std::string& json) = 0;
};

} // namespace tesra::server::store
