#pragma once
// Tesra IDs: the sign-in players use to tie several installations to one
// progress. Each ID has a link id (the account's social link), a profile
// name (unique without regard to ASCII case), a picture from the game's
// avatar set and a password kept only as a salted memory-hard hash. A
// sign-in opens a session; only a hash of its token is stored.

#include <cstdint>
#include <optional>
#include <string>

namespace tesra::server::store {

struct TesraId {
    std::string linkId;
    std::string name;
    std::string picture;
    std::string passwordHash;  // crypto_pwhash_str's text
};

class IdentityStore {
public:
    virtual ~IdentityStore() = default;
    // Stores a new ID; false (nothing stored) when its name is taken.
    virtual bool create(const TesraId& id, int64_t nowMs) = 0;
    virtual std::optional<TesraId> byName(const std::string& name) = 0;
    virtual std::optional<TesraId> byLink(const std::string& linkId) = 0;
    // Sessions by the hash of their token.
    virtual void addSession(const std::string& tokenHash, const std::string& linkId, int64_t nowMs) = 0;
    // The link id of the session, or nullopt when there is none.
    virtual std::optional<std::string> sessionLink(const std::string& tokenHash) = 0;
    virtual void removeSession(const std::string& tokenHash) = 0;
    // Sets the picture; false when the ID does not exist.
    virtual bool setPicture(const std::string& linkId, const std::string& picture) = 0;
};

} // namespace tesra::server::store
