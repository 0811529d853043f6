// The realtime connection against a real tesra-server on loopback, on the
// system clock (the server's time sync compares real clocks).
#include "tests/support/TestServer.h"
#include "tests/support/Wait.h"

#include "core/Convert.h"
#include "core/EventBus.h"
#include "core/FrameBus.h"
#include "net/Channels.h"
#include "net/DravoProtocol.h"
#include "net/FeedChannel.h"
#include "net/GameMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using Pellix::DravoProtocol;
using Pellix::FeedDef;
using Pellix::FeedUpdateEvent;

namespace {

// Members go in reverse order, and the destructor drops `proto` itself first, so the protocol is
// gone while the bus and the test server still exist.
class LiveServer : public ::testing::Test {
protected:
    LiveServer() { Pellix::FrameBus::setUpdate(&updateEvent); }
    ~LiveServer() override {
        // The protocol must go before the bus is unset. Unsetting it then keeps FrameBus from
        // pointing at `updateEvent` after the fixture is destroyed.
        proto.reset();
        Pellix::FrameBus::setUpdate(nullptr);
    }
    // Builds the protocol without starting it, so a test can add channels and open feeds before
    // `proto->start()`.
    void connect() {
        proto = std::make_unique<DravoProtocol>(std::make_unique<Pellix::WebSocket>(srv.baseUrl() + "/stream"));
    }
    // Frames of about 1 ms until `done`.
    void pumpUntil(const char* what, const std::function<bool()>& done) {
        // Real sleep between frames gives the server and the I/O threads time to work.
        engine::testing::waitUntil(what, done, [this] {
            updateEvent.fire("frame");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    Pellix::SessionChannel& session() { return proto->channel<Pellix::SessionChannel>(); }

    Pellix::EventBus<std::string> updateEvent;
    engine::testing::TestServer srv;
    std::unique_ptr<DravoProtocol> proto;
};

TEST_F(LiveServer, SessionTimeOffsetAndAFeedUpdatedByTheAdminCommand) {
    srv.start();
    connect();
    std::vector<FeedUpdateEvent> updates;
    std::chrono::steady_clock::time_point updatedAt;
    const FeedDef versions{"gdata.doc", "versions", FeedDef::UpdateCallback([&](const FeedUpdateEvent& e) {
                               updates.push_back(e);
                               // Stamped inside the callback, so the delay measured below leaves
                               // out the polling in pumpUntil.
                               updatedAt = std::chrono::steady_clock::now();
                           })};
    proto->channel<Pellix::FeedChannel>().openFeeds({versions});
    auto& tsy = proto->channel<Pellix::TimeSyncChannel>();
    bool synced = false;
    // The "_cls" message is taken as the end of the time sync exchange; the offset is not read
    // before it.
    tsy.messageEvent.on(Pellix::EventBus<Pellix::DravoMsg>::Cb([&](const Pellix::DravoMsg& m) {
        if (m.intent == "_cls") synced = true;
    }));
    proto->start();
    pumpUntil("a session", [&] { return session().isResolved(); });
    EXPECT_EQ(session().sessionid().size(), 22u);
    EXPECT_FALSE(session().isResumed());

    pumpUntil("the time sync result", [&] { return synced; });
    // Client and server share one machine's clock, so the offset should be near zero; fabs accepts
    // either sign.
    EXPECT_LT(std::fabs(tsy.offset()), 50.0) << tsy.offset();

    pumpUntil("the feed's content", [&] { return !updates.empty(); });
    EXPECT_EQ(updates[0].intent, "_ini");
    auto r = srv.admin({"versions", "set", "--min", "3"});
    // Stops here with the command's output rather than waiting for an update that would not come.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Taken after the admin command has returned, so its own running time does not count towards
    // the one second allowed.
    const auto changedAt = std::chrono::steady_clock::now();
    pumpUntil("the update", [&] { return updates.size() >= 2; });
    EXPECT_EQ(updates[1].intent, "_upd");
    EXPECT_LT(std::chrono::duration<double>(updatedAt - changedAt).count(), 1.0);
    // The default of 0 makes a missing "min.linux" fail the comparison with 3.
    EXPECT_EQ(updates[1].data.getValue<int>("min.linux", 0), 3);
}

TEST_F(LiveServer, AGameMessageSentWhileTheServerIsDownIsAppliedOnceWhenItReturns) {
    srv.start();
    connect();
    auto& gm = proto->addChannel(std::make_unique<Pellix::GameMessages>(Pellix::GameMessages::Handlers{},
                                                                        Pellix::GameMessages::Callbacks{}));
    // A fresh id per run, used for both the feed and the message's "_uid", so the change shows up
    // on the feed being watched.
    const std::string account = Pellix::Convert::compactGuid();
    std::vector<FeedUpdateEvent> data;
    const FeedDef all{"sdata.all", account, FeedDef::UpdateCallback([&](const FeedUpdateEvent& e) { data.push_back(e); })};
    proto->channel<Pellix::FeedChannel>().openFeeds({all});
    proto->start();
    pumpUntil("a session", [&] { return session().isResolved(); });
    const std::string id = session().sessionid();
    // -1 means no feed data yet, or data without "gold", so waiting for `gold() >= 0` waits for
    // real content.
    const auto gold = [&] { return data.empty() ? -1.0 : data.back().data.getValue<double>("gold", -1); };

    srv.stop();
    // Without this wait the message could still go out on the old connection, and the offline case
    // would not be tested.
    pumpUntil("the connection ends", [&] { return !proto->connected(); });
    gm.send(Pellix::Document{{"_int", "modifyServerData"}, {"_uid", account}, {"_idx", Pellix::Convert::compactGuid()},
                             {"_ent", Pellix::Document{{"gold", 5}}}, {"_pat", "h"}, {"_pay", Pellix::Document{}}});
    srv.start();
    pumpUntil("the change on the feed", [&] { return gold() == 5.0; });
    EXPECT_EQ(session().sessionid(), id);
    EXPECT_TRUE(session().isResumed());
    // The buffer must be empty before the next restart, or the message would still be due for
    // resending.
    pumpUntil("the acknowledgement", [&] { return gm.messages().msgs.empty(); });

    // Another restart: nothing is sent again, nothing applied twice.
    srv.stop();
    pumpUntil("the connection ends", [&] { return !proto->connected(); });
    // Old updates are cleared once the connection is down, so gold() is -1 until the new
    // connection delivers the feed.
    data.clear();
    srv.start();
    pumpUntil("the feed again", [&] { return gold() >= 0; });
    EXPECT_EQ(gold(), 5.0);
}

} // namespace
