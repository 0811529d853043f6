// admin versions: the versions document (server/VersionsDocument.h).

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "server/VersionsDocument.h"
#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

// Works in the same two steps as addPushCommands: the parse stores an action in `context`, which
// must outlive it, and the action does the work.
void addVersionCommands(CLI::App& admin, AdminContext& context) {
    auto* versions = admin.add_subcommand("versions", "the client versions document (min, current, store link)");
    versions->require_subcommand(1);

    // Shared by the options, which fill it during the parse, and by the action that reads it
    // later. A flag not given leaves the member as VersionChange initialises it.
    auto flags = std::make_shared<VersionChange>();
    auto* set = versions->add_subcommand("set", "set a platform's versions and store link (others stay)");
    set->add_option("--platform", flags->platform, "platform id (default linux): no dots or control characters");
    // A negative number is refused in the parse, while 0 passes.
    set->add_option("--min", flags->min, "lowest client version that may still play")->check(CLI::NonNegativeNumber);
    set->add_option("--current", flags->current, "current client version")->check(CLI::NonNegativeNumber);
    set->add_option("--appurl", flags->appurl, "store page: host and path, no scheme");
    set->callback([&context, flags] {
        context.action = [&context, flags] {
            // The change is checked before the store is touched, so a refused one exits with 2 and
            // writes nothing.
            if (const std::string problem = versionChangeProblem(*flags); !problem.empty()) {
                context.err << "versions set: " << problem << " (--platform " << flags->platform
                            << ", --min, --current, --appurl); nothing was stored\n";
                return 2;
            }
            // Prints the document that the change returned, so the operator sees the result
            // without running `show`.
            const auto doc = applyVersionChange(context.store(), *flags);
            context.out << doc.dump(2) << "\n";
            return 0;
        };
    });

    versions->add_subcommand("show", "print the versions document")->callback([&context] {
        context.action = [&context] {
            context.out << loadVersions(context.store()).dump(2) << "\n";
            return 0;
        };
    });
}

} // namespace tesra::server::admin
