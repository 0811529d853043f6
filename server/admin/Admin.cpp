#include "server/admin/Admin.h"

#include <ostream>
#include <stdexcept>

#include "server/Ids.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

AdminContext::~AdminContext() = default;

store::Store& AdminContext::store() {
    if (!_store) {
        if (dbFile.empty()) throw std::runtime_error("--db is required");
        _store = store::openStore(dbFile);
    }
    return *_store;
}

CLI::Validator compactGuid() {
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
