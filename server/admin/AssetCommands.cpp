// admin asset publish/list/remove: the static assets the server publishes.

#include <fstream>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/ContentHash.h"
#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

namespace {

// Targets of the `asset publish` arguments; `raw` stays false unless --raw is given, so a file
// counts as a configuration by default.
struct PublishFlags {
    std::string name, file;
    bool raw = false;
};

// Refuses a bad name while the command line is parsed, before any action is set or the database
// opened. Publish and remove share it.
CLI::Validator assetName() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return isAssetName(text) ? "" : "asset names are 1-128 of A-Z a-z 0-9 . _ -, not " + text;
        },
        "NAME");
}

} // namespace

void addAssetCommands(CLI::App& admin, AdminContext& context) {
    auto asset = admin.add_subcommand("asset", "static assets (configuration documents and files)");
    asset->require_subcommand(1);

    auto flags = std::make_shared<PublishFlags>();
    auto* publish = asset->add_subcommand("publish", "publish (or replace) an asset from a file; prints its hash");
    publish->add_option("name", flags->name, "asset name")->required()->check(assetName());
    publish->add_option("file", flags->file, "content file")->required()->check(CLI::ExistingFile);
    publish->add_flag("--raw", flags->raw, "not a JSON configuration (default: a configuration, must be a JSON object)");
    publish->callback([&context, flags] {
        context.action = [&context, flags] {
            // Binary mode keeps the bytes as they are in the file, without line-ending
            // translation, so the hash and the stored content match the file.
            std::ifstream in(flags->file, std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            // The file existed at parse time but may be unreadable or gone by now; a failed open
            // shows here. An empty file does not fail this test: with --raw it is published empty,
            // without it the JSON check below refuses it.
            if (!in) {
                context.err << "asset publish: cannot read " << flags->file << "\n";
                return 1;
            }
            // The hash covers the file's exact bytes, not the parsed JSON, so a change of
            // whitespace alone gives another hash.
            store::Asset a{flags->name, contentHash(content.str()), !flags->raw, content.str()};
            // Bad JSON parses to a discarded value, which is no object, and valid JSON such as
            // [1,2] is refused as well. This comes before put(), so a refused file leaves the
            // asset published under that name as it was.
            if (a.config && !nlohmann::json::parse(a.content, nullptr, false).is_object()) {
                context.err << "asset publish: " << flags->file << " is not a JSON object (use --raw for other content)\n";
                return 2;
            }
            context.store().assets().put(a);
            context.out << a.hash << "\n";
            return 0;
        };
    });

    asset->add_subcommand("list", "the published assets: name, hash, config")->callback([&context] {
        context.action = [&context] {
            for (const auto& a : context.store().assets().list())
                context.out << a.name << " " << a.hash << (a.config ? " config" : " raw") << "\n";
            return 0;
        };
    });

    // Shared with the action, which reads the name after this function has returned.
    auto removeName = std::make_shared<std::string>();
    auto* remove = asset->add_subcommand("remove", "stop publishing an asset");
    remove->add_option("name", *removeName, "asset name")->required()->check(assetName());
    remove->callback([&context, removeName] {
        context.action = [&context, removeName] {
            // remove() answers false when there is nothing by that name; that is exit code 1, so a
            // script notices a mistyped name. Success prints nothing.
            if (!context.store().assets().remove(*removeName)) {
                context.err << "asset remove: no asset " << *removeName << "\n";
                return 1;
            }
            return 0;
        };
    });
}

} // namespace tesra::server::admin
