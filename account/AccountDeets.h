#pragma once
// AccountDeets — the summary of one copy of the account that the player
// compares when two devices disagree: level (1-based), gold, brain power and
// the time of the last change (Unix seconds).
//
//   AccountDeets cloud = AccountDeets::FromDocument(cloudDoc);   // null: level 1, the rest 0
//   AccountDeets local = AccountDeets::FromLive(account, currentLevel);
//   if (cloud == local) ...

#include "account/AccountManager.h"
#include "core/Dict.h"

namespace Pellix {

struct AccountDeets {
    int level = 1;
    int gold = 0;
    int brainPower = 0;
    int lastUpdate = 0;

    bool operator==(const AccountDeets&) const = default;

    static AccountDeets FromDocument(const Dict* doc) {
        AccountDeets d;
        if (!doc) return d;
        d.level = read(*doc, "progression.level") + 1;
        d.gold = read(*doc, "funds.gold");
        d.brainPower = read(*doc, "funds.brainpower");
        d.lastUpdate = read(*doc, "_lut");
        return d;
    }
    // This device's copy; `currentLevel` is the campaign's current level.
    static AccountDeets FromLive(const AccountManager& account, int currentLevel) {
        AccountDeets d;
        d.level = currentLevel + 1;
        d.gold = account.GetValue<int>("funds.gold", 0);
        d.brainPower = account.GetValue<int>("funds.brainpower", 0);
        d.lastUpdate = account.GetValue<int>("_lut", 0);
        return d;
    }

private:
    // A value that does not read as an int (another device's copy may hold
    // anything) counts as 0.
    static int read(const Dict& doc, const char* key) {
        try {
            return doc.getValue<int>(key, 0);
        } catch (const Error&) {
            return 0;
        }
    }
};

} // namespace Pellix
