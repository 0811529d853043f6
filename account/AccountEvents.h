#pragma once
// Tesra::AccountEvents — one telemetry event for every change of the player's
// funds and campaign level:
//
//   "Source" / "Sink"   {"Fund", "Value", "Prev", "Delta"[, "Context"]}
//                       "Source" when the fund grew, "Sink" otherwise (a
//                       decrease, no change, or no previous value)
//   "PlayerProgress"    {"Level"[, "Context"]}
//
// Loading the stored document or taking the server's copy is not a change:
// those notifications (CONTEXT_LOAD, CONTEXT_OVERWRITE) write nothing. A new
// account's defaults do reach the records (context "CONTEXT_CREATE").
//
// The events go to the sink given at construction; the application connects
// it to the telemetry stream's WriteEvent.

#include <functional>
#include <string>

#include "account/AccountManager.h"
#include "core/Value.h"

namespace Tesra {

class AccountEvents {
public:
    using EventSink = std::function<void(const std::string& eventName, const Pellix::Document& eventData)>;

    AccountEvents(Pellix::AccountManager& account, EventSink sink) : _account(account), _sink(std::move(sink)) {}
    AccountEvents(const AccountEvents&) = delete;
    AccountEvents& operator=(const AccountEvents&) = delete;

    // The six watches: "funds.gold", "funds.brainpower", "funds.random_tip",
    // "funds.target_tip", "funds.multi_tip", then "progression.level". Called
    // once, before the store loads its document; never stopped.
    void WatchAccount();
    void WatchFund(const std::string& key);

    void RecordFundsChange(const Pellix::AccountModification<int>& mod);
    void RecordPlayerProgress(const Pellix::AccountModification<int>& mod);

private:
    static bool isReload(const Pellix::AccountContext& context);
    static void addContext(Pellix::Document& data, const Pellix::AccountContext& context);
    void write(const std::string& name, const Pellix::Document& data);

    Pellix::AccountManager& _account;
    EventSink _sink;
};

} // namespace Tesra
