// admin token: sets the operator console's token and prints it, once. Only
// its hash is stored; a new token replaces the old one (sessions opened with
// the old one stay until they end or the server restarts).

#include <ostream>

#include "server/ConsoleAuth.h"
#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

void addTokenCommands(CLI::App& admin, AdminContext& context) {
    admin.add_subcommand("token", "set a new operator console token and print it (only its hash is kept)")
        ->callback([&context] {
            context.action = [&context] {
                context.out << setOperatorToken(context.store()) << "\n";
                return 0;
            };
        });
}

} // namespace tesra::server::admin
