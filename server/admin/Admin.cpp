/*
 * Builds the admin command tree, opens the store on demand and runs the one action that parsing
 * selected. keepDashedIds() has to rewrite the arguments before they are parsed. The callbacks
 * then fill AdminContext::action, and runAdmin() calls it and turns exceptions into an exit code.
 */
#include "server/admin/Admin.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "server/Ids.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

// Defined here because destroying the unique_ptr needs the complete Store type, which the header
// only forward-declares.
AdminContext::~AdminContext() = default;

store::Store& AdminContext::store() {
    // Later calls return the same store, so one command works on a single open database.
    if (!_store) {
        if (dbFile.empty()) throw std::runtime_error("--db is required");
        _store = store::openStore(dbFile);
    }
    return *_store;
}

CLI::Validator compactGuid() {
    // CLI11 takes an empty string as valid and any other text as the error message.
    return CLI::Validator(
        [](std::string& text) -> std::string { return isCompactGuid(text) ? "" : "not a compact GUID: " + text; },
        "GUID");
}

void addAdminCommands(CLI::App& admin, AdminContext& context) {
    admin.add_option("--db", context.dbFile, "the server's database: an SQLite file, or postgresql://...")->required();
    admin.require_subcommand(1);
    addVersionCommands(admin, context);
    addAccountCommands(admin, context);
    addAssetCommands(admin, context);
    addEventCommands(admin, context);
    addFriendCommands(admin, context);
    addPushCommands(admin, context);
    addTokenCommands(admin, context);
}

std::vector<std::string> keepDashedIds(std::vector<std::string> args) {
    const auto admin = std::find(args.begin(), args.end(), "admin");
    if (admin == args.end()) return args;
    // `out` starts with "admin" in it, so out.back() below is valid from the first round on.
    std::vector<std::string> out(args.begin(), admin + 1);
    for (auto it = admin + 1; it != args.end(); ++it) {
        const std::string& arg = *it;
        const bool dashedId = !arg.empty() && arg.front() == '-' && isCompactGuid(arg);
        if (dashedId && (out.back() == "--account" || out.back() == "--id")) {
            // For example "--account", "-x…" becomes the single argument "--account=-x…", which
            // cannot be read as two options.
            out.back() += "=" + arg;
        } else if (dashedId && it + 1 == args.end() && out.back() != "--") {
            // After `--` the parser takes what follows as positional. If the operator already
            // typed it, the branch is skipped and no second one is added.
            out.push_back("--");
            out.push_back(arg);
        } else {
            out.push_back(arg);
        }
    }
    return out;
}

int runAdmin(AdminContext& context) {
    if (!context.action) {
        context.err << "admin: no command given (see --help)\n";
        return 1;
    }
    try {
        return context.action();
    } catch (const std::exception& e) {
        context.err << "admin: " << e.what() << "\n";
        return 1;
    }
}

} // namespace tesra::server::admin
