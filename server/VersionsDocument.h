#pragma once
// The versions document that the "gdata.doc" feed publishes with owner
// "versions": per platform the lowest client version that may still play
// ("min"), the current one ("current") and the store page ("appurl", a host
// and path without scheme). Set by the admin command and the console.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tesra::server {

namespace store {
class Store;
}

struct VersionChange {
    std::string platform = "linux";
    std::optional<long long> min, current;
    std::optional<std::string> appurl;
};

// The stored document ({} when there is none).
nlohmann::json loadVersions(store::Store& store);

// Why the change cannot be stored ("" when it can): nothing to set, a
// negative version, or a platform id that is not one key segment of
// printable characters (the game reads "min.linux").
std::string versionChangeProblem(const VersionChange& change);

// Applies a change (other platforms and fields stay) and returns the new
// document; std::invalid_argument with versionChangeProblem() otherwise.
nlohmann::json applyVersionChange(store::Store& store, const VersionChange& change);

} // namespace tesra::server
