#pragma once
// Pellix::AccountWatcher — the handle that AccountManager::watch returns.
// stop() removes the watch (AccountManager::unwatch). Copies name the same
// watch; stopping twice does nothing the second time.

#include <string>

#include "account/AccountModification.h"
#include "core/EventBus.h"

namespace Pellix {

class AccountManager;

struct AccountWatcher {
    AccountManager* manager = nullptr;
    std::string key;
    EventBus<AccountModificationRaw>::Cb wrap;  // what was subscribed to the key's bus

    void stop();
};

} // namespace Pellix
