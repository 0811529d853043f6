// The frame never waits on the network: what one frame of the protocol costs
// with 100 frames queued (one is taken, decoded and routed per frame).
#include "tests/net/StreamServer.h"

#include "core/EventBus.h"
#include "core/FrameBus.h"
#include "core/Log.h"
#include "engine/time/Clock.h"
#include "net/Channels.h"
#include "net/DravoProtocol.h"
#include "net/FeedChannel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Runs step about once a millisecond until done holds, and throws after 30 seconds. The condition
// is tested first, so one that already holds runs no step. The limit uses real time because the
// benchmark's own clock moves only when a frame advances it.
void waitFor(const std::function<bool()>& done, const std::function<void()>& step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the loopback server did not answer");
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_ProtocolFrameWith100Queued(benchmark::State& state) {
    Pellix::Log::setDebugEnabled(false);
    engine::ManualClock clock;
    engine::ScopedClock scoped(clock);
    Pellix::EventBus<std::string> bus;
    Pellix::FrameBus::setUpdate(&bus);
    {
        StreamServer server;
        Pellix::DravoProtocol proto(std::make_unique<Pellix::WebSocket>(server.url()));
        // One frame moves the manual clock on by 1/60 s and then fires the update bus, which
        // drives the protocol.
        auto frame = [&] {
            clock.advance(1.0 / 60);
            bus.fire("frame");
        };
        proto.start();
        auto& session = proto.channel<Pellix::SessionChannel>();
        waitFor([&] { return session.isResolved(); }, frame);
        int updates = 0;
        Pellix::FeedDef feed{"sdata.all", "acc",
                             Pellix::FeedDef::UpdateCallback([&](const Pellix::FeedUpdateEvent&) { ++updates; })};
        proto.channel<Pellix::FeedChannel>().openFeeds({feed});
        server.send(R"({"_cha":"_fee","_pay":{"_int":"_ini","_pat":"sdata.all","_uid":"acc","_pay":{"doc":{"funds":{"gold":100}}}}})");
        waitFor([&] { return updates == 1; }, frame);
        const std::string update =
            R"({"_cha":"_fee","_pay":{"_int":"_upd","_pat":"sdata.all","_uid":"acc","_pay":{"doc":{"funds":{"gold":125},"progression":{"level":14}},"ctx":"victory"}}})";
        // The empty step matters: running frames while waiting would drain the queue being filled.
        // Starting from 99 queued, a refill can bring it to 199, so refills come roughly once per
        // 100 frames.
        auto refill = [&] {
            for (int i = 0; i < 100; ++i) server.send(update);
            waitFor([&] { return proto.conn()->queued() >= 100; }, [] {});
        };
        refill();
        for (auto _ : state) {
            // Topping up is kept out of the timing, so only the frame itself is measured.
            if (proto.conn()->queued() < 100) {
                state.PauseTiming();
                refill();
                state.ResumeTiming();
            }
            frame();
        }
        state.counters["queued"] = static_cast<double>(proto.conn()->queued());
        // Includes the initial feed message handled during set-up, not just the updates from the
        // loop.
        state.counters["handled"] = updates;
        proto.stop();
        frame();
        frame();
    }
    // The bus is a local variable, so the global pointer to it must be cleared before returning.
    // The inner block has already destroyed the protocol and the server by then.
    Pellix::FrameBus::setUpdate(nullptr);
}
BENCHMARK(BM_ProtocolFrameWith100Queued)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
