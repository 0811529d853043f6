// Push settings on a real server: the log-in of the game's notification
// package records the device and answers the settings, which the operator
// changes with `admin push` for every account or for one.

#include <gtest/gtest.h>

#include "server/Ids.h"
#include "tests/support/TestServer.h"

using namespace tesra::server;
using nlohmann::json;

namespace {

// Everything but the uid, which login() puts in front. The info value is percent-encoded and reads
// "linux/Debian/PC"; the token and did are looked for again in the operator's device list.
const std::string kLoginQuery =
    "sku=tesra&cfg=prod&cert=prod&token=tok1&info=linux%2FDebian%2FPC&did=dev1&pushEnabled=false&region=&name=&lang=en";

// Logs in with the same device each time and returns the settings as the server answers them at
// that moment, so calling it again after an admin command shows that command's effect.
json login(const engine::testing::TestServer& srv, const std::string& uid) {
    auto r = srv.post("/push/login?uid=" + uid + "&" + kLoginQuery);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
}

// The complete object expected for one category. Comparing whole objects also catches a missing or
// an extra field.
json category(bool local, bool toast, bool on, const std::string& name) {
    return {{"name", name}, {"local", local}, {"toast", toast}, {"on", on}};
}

TEST(PushLogin, RecordsTheDeviceAndAnswersTheSettings) {
    engine::testing::TestServer srv;
    srv.start();
    const std::string uid = newCompactGuid();
    const json settings = login(srv, uid);
    EXPECT_EQ(settings["allowAll"], true);
    EXPECT_EQ(settings["categories"]["dailyReward"], category(true, true, true, "dailyReward"));
    EXPECT_EQ(srv.post("/push/login?uid=nope&" + kLoginQuery).status, 400);
    EXPECT_EQ(srv.post("/push/login?uid=" + uid + "&sku=tesra&cfg=beta&cert=prod&did=d&pushEnabled=true").status, 400);

    auto devices = srv.admin({"push", "devices", "--account", uid});
    ASSERT_EQ(devices.exitCode, 0) << devices.output;
    const json listed = json::parse(devices.output);
    // One entry also shows that the refused log-in for this uid, which carried another did,
    // recorded no device.
    ASSERT_EQ(listed.size(), 1u) << listed;
    EXPECT_EQ(listed[0]["did"], "dev1");
    EXPECT_EQ(listed[0]["token"], "tok1");
    EXPECT_EQ(listed[0]["pushEnabled"], false);
}

TEST(PushLogin, TheOperatorSetsTheDefaultsAndOneAccountsOwnSettings) {
    engine::testing::TestServer srv;
    srv.start();
    const std::string a = newCompactGuid(), b = newCompactGuid();
    auto admin = [&srv](const std::vector<std::string>& args) {
        auto r = srv.admin(args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
    };

    admin({"push", "set", "--allow-all", "false"});
    // The order of these three commands matters: this one gives B settings of its own after
    // allow-all was turned off but before "weekly" exists, so B has the first change and not the
    // second.
    admin({"push", "set", "--account", b, "--category", "dailyReward", "--on", "false"});
    admin({"push", "set", "--category", "weekly", "--toast", "false"});

    const json forA = login(srv, a), forB = login(srv, b);
    EXPECT_EQ(forA["allowAll"], false);
    EXPECT_EQ(forA["categories"]["dailyReward"], category(true, true, true, "dailyReward"));
    // Only toast was given when the category was created; local and on were left out and come out
    // as true.
    EXPECT_EQ(forA["categories"]["weekly"], category(true, false, true, "weekly"));
    // B's own settings started from the defaults of that time.
    EXPECT_EQ(forB["allowAll"], false);
    EXPECT_EQ(forB["categories"]["dailyReward"], category(true, true, false, "dailyReward"));
    EXPECT_FALSE(forB["categories"].contains("weekly")) << forB;

    admin({"push", "set", "--category", "weekly", "--remove"});
    // Dropping B's own settings puts B back on the defaults, so both accounts must get equal
    // answers from here on.
    admin({"push", "reset", "--account", b});
    EXPECT_EQ(login(srv, b), login(srv, a));
    EXPECT_FALSE(login(srv, b)["categories"].contains("weekly"));
    // Without an account the reset applies to the defaults themselves, which undoes the allow-all
    // change made at the start.
    admin({"push", "reset"});
    EXPECT_EQ(login(srv, a)["allowAll"], true);

    // Refused: nothing to change, flags without a category, bad ids and
    // names, removing what is not there. None of them stores anything.
    const json before = login(srv, a);
    // Each list breaks one rule, and the one that combines --remove with --on is refused although
    // the category exists. The lists must not be empty, because the failure message reads their
    // last element.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"push", "set"},
             {"push", "set", "--on", "false"},
             {"push", "set", "--account", "nope", "--allow-all", "false"},
             {"push", "set", "--category", "a b", "--on", "false"},
             {"push", "set", "--category", "missing", "--remove"},
             {"push", "set", "--category", "dailyReward", "--remove", "--on", "true"},
             {"push", "set", "--allow-all", "maybe"},
             {"push", "devices"}}) {
        auto r = srv.admin(args);
        EXPECT_NE(r.exitCode, 0) << args.back() << ": " << r.output;
    }
    // Comparing the whole answer with the one taken before the loop would show a change left
    // behind by any of the refused commands to what A sees.
    EXPECT_EQ(login(srv, a), before);
}

} // namespace
