// Friend invitations end to end on a real server: the invited player opens
// the inviter's link, the game accepts it over the stream, and once the friend
// has played far enough both players receive the reward on "sdata.extdata",
// once. Operator grants reach an open feed the same way.

#include <gtest/gtest.h>

#include <chrono>

#include "server/Ids.h"
#include "tests/server/StreamClient.h"
#include "tests/support/TestServer.h"

namespace {

using engine::testing::TestServer;
using nlohmann::json;
using namespace std::chrono_literals;
using tesra::server::newCompactGuid;

struct Player {
    std::string account = newCompactGuid(), device = newCompactGuid(), pid = newCompactGuid();
    std::string query() const { return "?accountid=" + account + "&deviceid=" + device; }
};

void sync(const TestServer& srv, const Player& p, const json& values) {
    json doc = values;
    doc["_pid"] = p.pid;
    ASSERT_EQ(srv.put("/api/clientdata/resolve" + p.query(), "{}").status, 200);
    auto r = srv.put("/api/clientdata/syncdoc" + p.query(), json{{"doc", doc}, {"op", "update"}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
}

// Opens the player's grants feed and returns its first content.
json openGrants(StreamClient& c, const Player& p) {
    c.openSession();
    c.send("_fee", {{"_int", "_opn"}, {"_ent", {{{"_pat", "sdata.extdata"}, {"_uid", p.account}}}}});
    auto ini = c.waitFor("_fee", "_ini");
    return ini ? (*ini)["_pay"]["doc"] : json();
}

// The sources of the grants an update adds.
std::vector<std::string> grantSources(const json& update) {
    std::vector<std::string> out;
    for (const auto& [id, g] : update["_pay"]["doc"]["extdata"].items()) out.push_back(g["meta"]["source"]);
    return out;
}

TEST(FriendInvite, AcceptedInvitationRewardsBothPlayersOnceTheFriendPlayedFarEnough) {
    TestServer srv;
    srv.start();
    Player inviter, friendPlayer;
    sync(srv, inviter, {{"progression.level", 40}});
    sync(srv, friendPlayer, {{"progression.level", 3}});

    StreamClient inviterFeed(srv.port()), friendFeed(srv.port());
    EXPECT_EQ(openGrants(inviterFeed, inviter), json({{"extdata", json::object()}}));
    openGrants(friendFeed, friendPlayer);

    auto page = srv.get("/friend/invite/" + inviter.pid);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(srv.get("/friend/invite/..%2F..%2Fetc").status, 400);

    StreamClient game(srv.port());
    game.openSession();
    auto award = [&] {
        game.send("_fri", {{"_int", "issueReferralAward"}, {"_uid", friendPlayer.account}});
        game.send("_hbt", {{"_int", "_pin"}});  // the pong says the award was handled
        ASSERT_TRUE(game.waitFor("_hbt", "_pon"));
    };
    game.send("_fri", {{"_int", "accept"}, {"_uid", friendPlayer.account}, {"os", "Debian 12"}, {"device", "PC"}});
    award();  // level 3: too early, nothing granted
    sync(srv, friendPlayer, {{"progression.level", 14}});
    award();

    auto forFriend = friendFeed.waitFor("_fee", "_upd", 2s);
    auto forInviter = inviterFeed.waitFor("_fee", "_upd", 2s);
    ASSERT_TRUE(forFriend && forInviter);
    EXPECT_EQ(grantSources(*forFriend), std::vector<std::string>{"friend-invite"});
    EXPECT_EQ(grantSources(*forInviter), std::vector<std::string>{"friend-accepted"});
    for (const auto& [id, g] : (*forFriend)["_pay"]["doc"]["extdata"].items())
        EXPECT_EQ(g["doc"], json({{"funds", {{"gold", 325}}}}));

    award();  // a second time: nothing more
    const auto shown = srv.admin({"account", "show", friendPlayer.account});
    EXPECT_EQ(json::parse(shown.output.substr(shown.output.find('{')))["grants"].size(), 1u) << shown.output;
}

// A code typed in the game is used once: the first acceptance makes the
// inviter the friend's referrer and pays both once the friend has played far
// enough; a replay of the code, another code, or the friend's own code is
// refused with the reason and pays nothing more.
TEST(FriendInvite, AnInvitationCodeIsAcceptedOnceAndAReplayIsRefusedWithItsReason) {
    TestServer srv;
    srv.start();
    Player inviter, other, friendPlayer;
    sync(srv, inviter, {{"progression.level", 40}});
    sync(srv, other, {{"progression.level", 40}});
    sync(srv, friendPlayer, {{"progression.level", 20}});
    auto accept = [&](const Player& p, const json& body) {
        return engine::testing::httpRequest(srv.port(), "POST", "/api/friend/accept?accountid=" + p.account, body.dump());
    };
    const struct {
        const char* what;
        json body;
        int status;
        const char* error;
    } refusedFirst[] = {
        {"no code", json::object(), 400, "That is not an invitation code."},
        {"a code that is no id", {{"code", "../../etc"}}, 400, "That is not an invitation code."},
        {"a code of no player", {{"code", newCompactGuid()}}, 404, "No player has that invitation code."},
        {"the friend's own code", {{"code", friendPlayer.pid}}, 409, "That is your own invitation code."},
    };
    for (const auto& c : refusedFirst) {
        auto r = accept(friendPlayer, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.json().value("error", ""), c.error) << c.what;
    }
    auto first = accept(friendPlayer, {{"code", inviter.pid}});
    EXPECT_EQ(first.status, 200) << first.body;
    for (const Player* code : {&inviter, &other}) {
        auto again = accept(friendPlayer, {{"code", code->pid}});
        EXPECT_EQ(again.status, 409) << again.body;
        EXPECT_EQ(again.json().value("error", ""), "You have already accepted an invitation.");
    }

    StreamClient game(srv.port());
    game.openSession();
    for (int i = 0; i < 2; ++i) {
        game.send("_fri", {{"_int", "issueReferralAward"}, {"_uid", friendPlayer.account}});
        game.send("_hbt", {{"_int", "_pin"}});
        ASSERT_TRUE(game.waitFor("_hbt", "_pon"));
    }
    auto grants = [&](const Player& p) {
        const auto shown = srv.admin({"account", "show", p.account});
        return json::parse(shown.output.substr(shown.output.find('{')))["grants"].size();
    };
    EXPECT_EQ(grants(friendPlayer), 1u);
    EXPECT_EQ(grants(inviter), 1u);
    EXPECT_EQ(grants(other), 0u);
}

TEST(FriendInvite, AnOperatorGrantReachesTheOpenFeedWithinASecond) {
    TestServer srv;
    srv.start();
    Player p;
    StreamClient c(srv.port());
    openGrants(c, p);
    ASSERT_EQ(srv.admin({"grant", "add", "--account", p.account, "--source", "support", "--values",
                         R"({"funds":{"gold":50}})"})
                  .exitCode,
              0);
    const auto granted = std::chrono::steady_clock::now();
    auto upd = c.waitFor("_fee", "_upd", 3s);
    EXPECT_LT(std::chrono::steady_clock::now() - granted, 1s);
    ASSERT_TRUE(upd);
    EXPECT_EQ(grantSources(*upd), std::vector<std::string>{"support"});
}

} // namespace
