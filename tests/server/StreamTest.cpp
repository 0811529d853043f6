// The /stream WebSocket of a real server over loopback: sessions and their
// resumption, pings, time synchronisation, feeds that hear of an admin
// change made by another process, and frames the server cannot use.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "tests/server/StreamClient.h"
#include "tests/support/TestServer.h"

namespace {

using engine::testing::TestServer;
using nlohmann::json;
using namespace std::chrono_literals;

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { srv.start(); }
    TestServer srv;
};

TEST_F(StreamTest, SessionsResumePingsAreAnsweredAndTheClockOffsetIsFound) {
    std::string id;
    {
        StreamClient c(srv.port());
        c.send("_hbt", {{"_int", "_pin"}});
        EXPECT_TRUE(c.waitFor("_hbt", "_pon"));
        id = c.openSession();
        EXPECT_EQ(id.size(), 22u);

        // The client answers each probe with its clock, here 2.5 s ahead.
        c.send("_tsy", {{"_int", "_opn"}});
        std::optional<json> result;
        for (int i = 0; i < 10 && !result; ++i) {
            auto text = c.readText();
            ASSERT_TRUE(text);
            auto frame = json::parse(*text);
            if (frame["_cha"] != "_tsy") continue;
            if (frame["_pay"]["_int"] == "_pin") c.send("_tsy", {{"_int", "_pon"}, {"_pay", nowMs() + 2500}});
            else if (frame["_pay"]["_int"] == "_cls") result = frame["_pay"]["_pay"];
        }
        ASSERT_TRUE(result && result->is_number());
        EXPECT_LT(std::fabs(result->get<double>() + 2500.0), 50.0) << *result;
    }
    StreamClient again(srv.port());
    EXPECT_EQ(again.openSession(id), id);
    StreamClient fresh(srv.port());
    EXPECT_NE(fresh.openSession(), id);
}

TEST_F(StreamTest, AnOpenFeedHearsOfAnAdminChangeWithinASecond) {
    StreamClient c(srv.port());
    c.openSession();
    c.send("_fee", {{"_int", "_opn"}, {"_ent", {{{"_pat", "gdata.doc"}, {"_uid", "versions"}}}}});
    auto ini = c.waitFor("_fee", "_ini");
    ASSERT_TRUE(ini);
    EXPECT_EQ((*ini)["_pay"], json({{"doc", json::object()}}));

    ASSERT_EQ(srv.admin({"versions", "set", "--min", "3"}).exitCode, 0);
    const auto changed = std::chrono::steady_clock::now();
    auto upd = c.waitFor("_fee", "_upd", 3s);
    const auto took = std::chrono::steady_clock::now() - changed;
    ASSERT_TRUE(upd);
    EXPECT_EQ((*upd)["_pat"], "gdata.doc");
    EXPECT_EQ((*upd)["_pay"]["doc"]["min"]["linux"], 3);
    EXPECT_LT(took, 1s);
}

TEST_F(StreamTest, FramesTheServerCannotUseAreDroppedAndTooLargeOnesCloseTheConnection) {
    StreamClient c(srv.port());
    for (const std::string text : {"not json", R"({"_cha":"_iap","_pay":{"_int":"x"}})", R"({"_cha":"_hbt"})",
                                   R"({"_cha":"_ses","_pay":{"_int":"_ses","_ses":"' OR 1=1 --"}})"}) {
        c.sendText(text);
        // Nothing comes back for it: the next frame is the answer to a ping.
        c.send("_hbt", {{"_int", "_pin"}});
        auto next = c.readText();
        ASSERT_TRUE(next) << text;
        EXPECT_EQ(json::parse(*next), json({{"_cha", "_hbt"}, {"_pay", {{"_int", "_pon"}}}})) << text;
    }
    EXPECT_NE(srv.log().find("frame dropped (unknown channel)"), std::string::npos);

    // The server may close while the frame is still being written: the
    // write then fails, which is the same refusal seen from here.
    bool written = true;
    try {
        c.sendText(R"({"_cha":"_hbt","_pay":{"pad":")" + std::string(300 * 1024, 'a') + "\"}}");
    } catch (const std::exception&) {
        written = false;
    }
    if (written) {
        EXPECT_FALSE(c.readText());
        EXPECT_TRUE(c.closed());
    }
    StreamClient after(srv.port());  // the server goes on
    after.send("_hbt", {{"_int", "_pin"}});
    EXPECT_TRUE(after.waitFor("_hbt", "_pon"));
}

} // namespace
