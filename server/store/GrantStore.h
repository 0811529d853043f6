#pragma once
// Values granted to an account by the server (rewards, operator grants),
// waiting to be applied by the account's device. The device receives them
// on the feed "sdata.extdata" and deletes each once it applied it. add() and
// remove() log the change ("sdata.extdata", account id), so open feeds
// hear of them.

#include <cstdint>
#include <string>
#include <vector>

namespace tesra::server::store {

struct Grant {
    std::string accountId;
    std::string grantId;    // compact GUID
    std::string meta;       // JSON object, with the string "source"
    std::string doc;        // JSON object of amounts to add, nested
    int64_t createdAt = 0;  // Unix seconds
};

class GrantStore {
public:
    virtual ~GrantStore() = default;
    // Adds the grant (replacing one of the same id).
    virtual void add(const Grant& grant) = 0;
    // The account's grants, oldest first.
    virtual std::vector<Grant> of(const std::string& accountId) = 0;
    // Whether there was one to remove.
    virtual bool remove(const std::string& accountId, const std::string& grantId) = 0;
};

} // namespace tesra::server::store
