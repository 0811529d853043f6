#pragma once
// The change records of the account store.
//
// AccountModificationRaw is one change of one watched key as stored;
// AccountModification<T> is the same change converted for a typed watcher
// (watch<int>, watch<std::int64_t>...): value and prev are empty when the
// stored value is null or does not convert to T (the latter with a warning
// naming the key), else Convert::ChangeType<T> of it.

#include <optional>
#include <string>

#include "account/AccountContext.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/Log.h"
#include "core/Value.h"

namespace Pellix {

struct AccountModificationRaw {
    std::string key;
    Value value;
    Value prev;
    AccountContext context;
};

template <class T>
struct AccountModification {
    std::string key;
    std::optional<T> value;
    std::optional<T> prev;
    AccountContext context;

    AccountModification() = default;
    AccountModification(std::string k, const Value& v, const Value& p, AccountContext c)
        : key(std::move(k)), value(convert(key, v)), prev(convert(key, p)), context(std::move(c)) {}

private:
    static std::optional<T> convert(const std::string& key, const Value& v) {
        try {
            return Convert::ChangeType<std::optional<T>>(v);
        } catch (const Error& e) {
            Log::Warning("AccountManager: \"" + key + "\" holds a " + v.typeName() + " that a watcher cannot read (" +
                         e.what() + ")");
            return std::nullopt;
        }
    }
};

// A server grant about to be applied to the account.
struct ExternalDataEvent {
    FlatDocument doc;
    std::string source;
    Document meta;
};

} // namespace Pellix
