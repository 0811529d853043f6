// admin friends: the reward an accepted invitation grants to both players.
//
//   friends reward '{"funds":{"gold":325}}'
//   friends show

#include <ostream>

#include <nlohmann/json.hpp>

#include "server/Grants.h"
#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

// Both commands use the same document, "friend-reward" of owner "config": `reward` replaces it
// whole and `show` reads it back. Amounts from an earlier reward are not merged in.
void addFriendCommands(CLI::App& admin, AdminContext& context) {
    auto* friends = admin.add_subcommand("friends", "the referral reward of friend invitations");
    friends->require_subcommand(1);

    auto values = std::make_shared<std::string>();
    auto* reward = friends->add_subcommand("reward", "set the reward both players get (default {\"funds\":{\"gold\":325}})");
    reward->add_option("values", *values, "JSON object of amounts, e.g. {\"funds\":{\"gold\":325}}")->required();
    reward->callback([&context, values] {
        context.action = [&context, values] {
            // Malformed text gives a discarded value instead of an exception, so the check on the
            // next line has to come before put().
            const auto doc = nlohmann::json::parse(*values, nullptr, false);
            checkGrantAmounts(doc);  // throws with what is wrong
            // The parsed JSON is written out again, so spaces typed by the operator are dropped: {
            // "funds": {"gold": 325} } is stored as {"funds":{"gold":325}}.
            context.store().documents().put("config", "friend-reward", doc.dump());
            context.out << doc.dump() << "\n";
            return 0;
        };
    });
    friends->add_subcommand("show", "print the reward")->callback([&context] {
        context.action = [&context] {
            auto text = context.store().documents().get("config", "friend-reward");
            // Without a stored document the built-in default is shown; it is not written to the
            // store.
            context.out << (text ? *text : std::string(store::kDefaultReferralReward)) << "\n";
            return 0;
        };
    });
}

} // namespace tesra::server::admin
