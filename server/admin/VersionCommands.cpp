// admin versions: the versions document that the "gdata.doc" feed publishes
// with owner "versions": per platform the lowest client version that may
// still play ("min"), the current one ("current") and the store page
// ("appurl", a host and path without scheme).

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

namespace {

struct VersionFlags {
    std::string platform = "linux";
    std::optional<long long> min, current;
    std::optional<std::string> appurl;
};

nlohmann::json loadVersions(store::Store& store) {
    if (auto text = store.documents().get("gdata.doc", "versions")) {
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_object()) return doc;
    }
    return nlohmann::json::object();
}

// The game reads the document through dotted keys ("min.linux"), so a
// platform id is one non-empty key segment of printable characters.
std::string platformProblem(const std::string& platform) {
    if (platform.empty()) return "is empty";
    if (platform.size() > 64) return "is longer than 64 characters";
    for (char c : platform) {
        if (c == '.') return "holds a dot, which would split the game's dotted keys";
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds a control character";
    }
    return {};
}

} // namespace

void addVersionCommands(CLI::App& admin, AdminContext& context) {
    auto* versions = admin.add_subcommand("versions", "the client versions document (min, current, store link)");
    versions->require_subcommand(1);

    auto flags = std::make_shared<VersionFlags>();
    auto* set = versions->add_subcommand("set", "set a platform's versions and store link (others stay)");
    set->add_option("--platform", flags->platform, "platform id (default linux): no dots or control characters");
    set->add_option("--min", flags->min, "lowest client version that may still play")->check(CLI::NonNegativeNumber);
    set->add_option("--current", flags->current, "current client version")->check(CLI::NonNegativeNumber);
    set->add_option("--appurl", flags->appurl, "store page: host and path, no scheme");
    set->callback([&context, flags] {
        context.action = [&context, flags] {
            if (!flags->min && !flags->current && !flags->appurl) {
                context.err << "versions set: give --min, --current or --appurl\n";
                return 2;
            }
            if (const std::string problem = platformProblem(flags->platform); !problem.empty()) {
                context.err << "versions set: --platform " << problem << "; nothing was stored\n";
                return 2;
            }
            auto doc = loadVersions(context.store());
            if (flags->min) doc["min"][flags->platform] = *flags->min;
            if (flags->current) doc["current"][flags->platform] = *flags->current;
            if (flags->appurl) doc["appurl"][flags->platform] = *flags->appurl;
            context.store().documents().put("gdata.doc", "versions", doc.dump());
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
