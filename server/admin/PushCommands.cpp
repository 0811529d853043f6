// admin push: the push settings that POST /push/login answers, per account or
// the defaults of every account without its own, and the devices registered.
//
//   push show [--account ID]
//   push set [--account ID] [--allow-all BOOL] [--category NAME [--local BOOL]
//            [--toast BOOL] [--on BOOL] | --category NAME --remove]
//   push reset [--account ID]
//   push devices --account ID

#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "server/Ids.h"
#include "server/admin/Admin.h"
#include "server/store/PushStore.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

namespace {

using nlohmann::json;
using store::PushStore;

// Filled by CLI11 while it parses `set` and read later by the command's action. An optional stays
// empty when its option was not given, which lets applyFlags tell `--local false` from no --local
// and leave the stored value alone.
struct PushFlags {
    std::string account;  // empty: the defaults
    std::optional<bool> allowAll, local, toast, on;
    std::optional<std::string> category;
    bool remove = false;
};

// CLI11 takes an empty string from a validator as acceptance and any other text as the parse
// error, so a bad name is refused before an action exists.
CLI::Validator categoryName() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return isSafeToken(text, 64) ? "" : "a category is 1-64 characters of A-Z a-z 0-9 . _ -: " + text;
        },
        "NAME");
}

// CLI11 writes through `account` during the parse, so the string has to live until then. The check
// runs only on a value that was given; without the option the string stays empty, which the
// callers read as the defaults.
void addAccountOption(CLI::App& command, std::string& account, const char* what) {
    command.add_option("--account", account, what)->check(compactGuid());
}

// What `set` asks, applied to the settings `doc`; an error text, or "".
std::string applyFlags(json& doc, const PushFlags& f) {
    // Tests whether the options were given, not their values: `--on false` counts as given.
    const bool flagsGiven = f.local || f.toast || f.on;
    if (!f.allowAll && !f.category) return "give --allow-all or --category";
    if (flagsGiven && !f.category) return "--local, --toast and --on need --category";
    if (f.remove && flagsGiven) return "--remove takes no --local, --toast or --on";
    // A later check can still fail after this change. The caller then drops `doc` without storing
    // it, so no half-applied change is kept.
    if (f.allowAll) doc["allowAll"] = *f.allowAll;
    // operator[] adds a missing key as null, so an absent or malformed "categories" becomes an
    // empty object here, even when only --allow-all was given.
    if (!doc["categories"].is_object()) doc["categories"] = json::object();
    if (!f.category) return {};
    json& categories = doc["categories"];
    if (f.remove) {
        if (!categories.contains(*f.category)) return "there is no category " + *f.category;
        categories.erase(*f.category);
        return {};
    }
    // A new name also comes back as null and gets the all-on entry before the flags apply. For
    // example, `--category news --toast false` on a new category gives local true, toast false, on
    // true; on an existing one only toast changes.
    json& c = categories[*f.category];
    if (!c.is_object()) c = {{"local", true}, {"toast", true}, {"on", true}};
    c["name"] = *f.category;
    if (f.local) c["local"] = *f.local;
    if (f.toast) c["toast"] = *f.toast;
    if (f.on) c["on"] = *f.on;
    return {};
}

} // namespace

// Parsing only picks the work: each callback puts a lambda into context.action, and the store is
// touched when that action runs after the parse. `context` is captured by reference and must
// outlive both.
void addPushCommands(CLI::App& admin, AdminContext& context) {
    auto* push = admin.add_subcommand("push", "push settings answered to POST /push/login, and registered devices");
    push->require_subcommand(1);

    // Shared because the parser writes to the string, and the action reads it, after this function
    // has returned; the captured copies of the pointer keep it alive.
    auto showAccount = std::make_shared<std::string>();
    auto* show = push->add_subcommand("show", "print an account's settings (its own, else the defaults)");
    addAccountOption(*show, *showAccount, "account id (default: print the defaults)");
    show->callback([&context, showAccount] {
        context.action = [&context, showAccount] {
            auto& p = context.store().push();
            context.out << (showAccount->empty() ? p.defaults() : p.settings(*showAccount)).dump(2) << "\n";
            return 0;
        };
    });

    auto f = std::make_shared<PushFlags>();
    auto* set = push->add_subcommand(
        "set", "change an account's settings, or without --account the defaults (the rest stays); prints them");
    addAccountOption(*set, f->account, "account id (default: the defaults of every account without its own)");
    set->add_option("--allow-all", f->allowAll, "allowAll: true or false");
    set->add_option("--category", f->category, "the category to add or change (new ones start all on)")
        ->check(categoryName());
    set->add_option("--local", f->local, "the category's local notifications: true or false");
    set->add_option("--toast", f->toast, "the category's toasts: true or false");
    set->add_option("--on", f->on, "the category itself: true or false");
    set->add_flag("--remove", f->remove, "remove the category");
    set->callback([&context, f] {
        context.action = [&context, f] {
            auto& p = context.store().push();
            // Edits start from the whole document that `show` would print, so whatever the flags
            // don't name is written back unchanged.
            json doc = f->account.empty() ? p.defaults() : p.settings(f->account);
            if (const std::string error = applyFlags(doc, *f); !error.empty()) {
                context.err << "push set: " << error << "; nothing was stored\n";
                return 2;
            }
            // The defaults are stored under the reserved owner kDefaultSettings, through the same
            // call as an account's own settings.
            p.putSettings(f->account.empty() ? PushStore::kDefaultSettings : f->account, doc);
            context.out << doc.dump(2) << "\n";
            return 0;
        };
    });

    auto resetAccount = std::make_shared<std::string>();
    auto* reset = push->add_subcommand(
        "reset", "drop an account's own settings (it gets the defaults), or without --account the operator's defaults");
    addAccountOption(*reset, *resetAccount, "account id (default: the defaults, back to the built-in ones)");
    reset->callback([&context, resetAccount] {
        context.action = [&context, resetAccount] {
            const std::string owner = resetAccount->empty() ? PushStore::kDefaultSettings : *resetAccount;
            // Having nothing to remove is not an error: the text differs, but the exit code is 0
            // either way.
            context.out << (context.store().push().removeSettings(owner) ? "reset" : "nothing to reset") << "\n";
            return 0;
        };
    });

    auto devicesAccount = std::make_shared<std::string>();
    auto* devices = push->add_subcommand("devices", "the account's registered devices, most recent first (JSON)");
    // Unlike the other subcommands this one has no meaning without an account, so the option is
    // required and a missing one fails in the parse.
    devices->add_option("--account", *devicesAccount, "account id")->required()->check(compactGuid());
    devices->callback([&context, devicesAccount] {
        context.action = [&context, devicesAccount] {
            // Starts as an explicit array so that an account without devices prints [] and not
            // null.
            json out = json::array();
            for (const auto& d : context.store().push().devicesOf(*devicesAccount)) {
                out.push_back({{"did", d.device},      {"sku", d.sku},       {"cfg", d.cfg},
                               {"cert", d.cert},       {"token", d.token},   {"info", d.info},
                               {"pushEnabled", d.pushEnabled}, {"region", d.region}, {"name", d.name},
                               {"lang", d.lang},       {"updated_ms", d.updatedMs}});
            }
            context.out << out.dump(2) << "\n";
            return 0;
        };
    });
}

} // namespace tesra::server::admin
