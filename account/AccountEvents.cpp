/*
 * Turns account changes into telemetry records. WatchAccount hooks both handlers to the store,
 * which calls them synchronously inside a write, or once per watched key after a reset. Each
 * handler drops reloads, builds a document from the change, adds its cause and hands it to the
 * sink.
 */
#include "account/AccountEvents.h"

#include <optional>

namespace Tesra {

using Pellix::AccountContext;
using Pellix::AccountManager;
using Pellix::AccountModification;
using Pellix::Document;
using Pellix::Value;

namespace {

// A missing side becomes null, not 0, so a deleted fund differs from one spent to zero.
Value orNull(const std::optional<int>& v) { return v ? Value(*v) : Value(); }

} // namespace

void AccountEvents::WatchAccount() {
    for (const char* fund : {"funds.gold", "funds.brainpower", "funds.random_tip", "funds.target_tip", "funds.multi_tip"})
        WatchFund(fund);
    _account.watch<int>("progression.level",
                        Pellix::Callback<const AccountModification<int>&>(this, &AccountEvents::RecordPlayerProgress));
}

void AccountEvents::WatchFund(const std::string& key) {
    // The callback keeps this object's address and the returned watcher is dropped, so this object
    // must outlive the store's notifications.
    _account.watch<int>(key, Pellix::Callback<const AccountModification<int>&>(this, &AccountEvents::RecordFundsChange));
}

bool AccountEvents::isReload(const AccountContext& context) {
    return context.is(AccountManager::CONTEXT_LOAD()) || context.is(AccountManager::CONTEXT_OVERWRITE());
}

void AccountEvents::addContext(Document& data, const AccountContext& context) {
    if (!context.isNull() && !context.text().empty()) data.set("Context", context.text());
}

void AccountEvents::write(const std::string& name, const Document& data) {
    if (_sink) _sink(name, data);
}

void AccountEvents::RecordFundsChange(const AccountModification<int>& mod) {
    if (isReload(mod.context)) return;
    // In 64 bits: two ints can differ by more than an int holds.
    std::optional<long long> wide;
    if (mod.value && mod.prev) wide = static_cast<long long>(*mod.value) - *mod.prev;
    Document data;
    data.set("Fund", mod.key);
    data.set("Value", orNull(mod.value));
    data.set("Prev", orNull(mod.prev));
    data.set("Delta", wide ? Value(*wide) : Value());
    addContext(data, mod.context);
    // 200 to 215 gives Delta 15 and "Source"; 215 to 190 gives -25 and "Sink".
    write(wide && *wide > 0 ? "Source" : "Sink", data);
}

void AccountEvents::RecordPlayerProgress(const AccountModification<int>& mod) {
    if (isReload(mod.context)) return;
    Document data;
    data.set("Level", orNull(mod.value));
    addContext(data, mod.context);
    write("PlayerProgress", data);
}

} // namespace Tesra
