#pragma once
// `tesra-server admin --db FILE <command> ...`: the operator's command line.
// It opens the same database file as the running server (which hears of
// every change through the change log) and runs one command.
//
// Each group of commands lives in its own file and adds its sub-commands to
// the "admin" command in addXxxCommands(); addAdminCommands() calls them all.
// A command's callback sets AdminContext::action, which runs after parsing.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace tesra::server::store {
class Store;
}

namespace tesra::server::admin {

class AdminContext {
public:
    AdminContext(std::ostream& output, std::ostream& errors) : out(output), err(errors) {}
    ~AdminContext();

    std::string dbFile;
    std::ostream& out;
    std::ostream& err;
    // What the chosen command does; returns the exit code.
    std::function<int()> action;

    // The store of --db, opened (and migrated) on first use.
    store::Store& store();

private:
    std::unique_ptr<store::Store> _store;
};

// Adds --db and every command group to `admin`.
void addAdminCommands(CLI::App& admin, AdminContext& context);

// The groups.
void addVersionCommands(CLI::App& admin, AdminContext& context);
void addAccountCommands(CLI::App& admin, AdminContext& context);
void addAssetCommands(CLI::App& admin, AdminContext& context);
void addEventCommands(CLI::App& admin, AdminContext& context);
void addFriendCommands(CLI::App& admin, AdminContext& context);
void addPushCommands(CLI::App& admin, AdminContext& context);
void addTokenCommands(CLI::App& admin, AdminContext& context);

// Checks that an option's value is a compact GUID (account and grant ids).
CLI::Validator compactGuid();

// Account and grant ids are URL-safe base64, so one in 64 begins with '-',
// which the command line would take for an option. In the arguments after
// "admin", such an id given to an option that takes ids is joined to it
// (`--account -x…` becomes `--account=-x…`), and one given last, as a
// positional, gets `--` before it. Everything else is left as it is.
std::vector<std::string> keepDashedIds(std::vector<std::string> args);

// Runs the parsed command (1 and a message when none was chosen).
int runAdmin(AdminContext& context);

} // namespace tesra::server::admin
