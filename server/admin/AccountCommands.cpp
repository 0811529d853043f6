// admin account show ID: the account, its links, devices, copies, purchases.
// admin grant add/list: values granted to an account ("sdata.extdata").

#include <ostream>

#include <nlohmann/json.hpp>

#include "server/AccountReport.h"
#include "server/Grants.h"
#include "server/Ids.h"
#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

namespace {

using nlohmann::json;

// Targets of the `grant add` options; an empty `id` means that --id was not given.
struct GrantFlags {
    std::string account, source, values, id;
};

} // namespace

// Parsing only fills the option targets and stores a closure in context.action; the store is not
// touched until that closure runs. `context` is captured by reference and so must outlive both
// parsing and the run.
void addAccountCommands(CLI::App& admin, AdminContext& context) {
    auto account = admin.add_subcommand("account", "accounts and their copies");
    account->require_subcommand(1);
    // The option writes through a reference to this string, and the action reads it after this
    // function has returned. The shared pointer held by the callbacks keeps it alive for both.
    auto accountId = std::make_shared<std::string>();
    auto* show = account->add_subcommand("show", "the account, its links, devices, copies, purchases and grants (JSON)");
    show->add_option("id", *accountId, "account id")->required()->check(compactGuid());
    show->callback([&context, accountId] {
        context.action = [&context, accountId] {
            const auto out = accountReport(context.store(), *accountId);
            // An unknown account gives an empty report, which ends with exit code 1 and nothing on
            // the normal output.
            if (!out) {
                context.err << "account show: no account " << *accountId << "\n";
                return 1;
            }
            context.out << out->dump(2) << "\n";
            return 0;
        };
    });

    auto grant = admin.add_subcommand("grant", "values granted to an account, applied by its device");
    grant->require_subcommand(1);
    auto flags = std::make_shared<GrantFlags>();
    auto* add = grant->add_subcommand("add", "grant amounts to an account; prints the grant id");
    add->add_option("--account", flags->account, "account id")->required()->check(compactGuid());
    add->add_option("--source", flags->source, "what the grant is for, e.g. friend-invite")->required();
    add->add_option("--values", flags->values, "JSON object of amounts, e.g. {\"funds\":{\"gold\":325}}")->required();
    add->add_option("--id", flags->id, "grant id (default: a new one)")->check(compactGuid());
    add->callback([&context, flags] {
        context.action = [&context, flags] {
            // Malformed JSON does not throw here but yields a discarded value, so
            // checkGrantAmounts() is what stands between bad text and the store.
            const json values = json::parse(flags->values, nullptr, false);
            try {
                checkGrantAmounts(values);
            } catch (const std::invalid_argument& e) {
                // Only std::invalid_argument means bad amounts and gives exit code 2. Other
                // exceptions, such as a database that cannot be opened, go on to runAdmin(), which
                // answers 1.
                context.err << "grant add: " << e.what() << "\n";
                return 2;
            }
            store::Grant g;
            g.accountId = flags->account;
            g.grantId = flags->id.empty() ? newCompactGuid() : flags->id;
            // The source is kept apart from the amounts: `--source friend-invite` makes meta
            // {"source":"friend-invite"}, while doc holds only the values.
            g.meta = json{{"source", flags->source}}.dump();
            g.doc = values.dump();
            context.store().grants().add(g);
            // Printed after add() has returned, so an id on the output means that add() did not
            // throw. It is the only place where the operator learns a generated id.
            context.out << g.grantId << "\n";
            return 0;
        };
    });
    auto listAccount = std::make_shared<std::string>();
    auto* list = grant->add_subcommand("list", "the account's grants not yet applied (JSON)");
    list->add_option("--account", *listAccount, "account id")->required()->check(compactGuid());
    list->callback([&context, listAccount] {
        context.action = [&context, listAccount] {
            // Only the "extdata" member of the document is printed, not the object around it.
            context.out << extdataDocument(context.store().grants(), *listAccount)["extdata"].dump(2) << "\n";
            return 0;
        };
    });
}

} // namespace tesra::server::admin
