// The same load on one tesra-server on SQLite and on the local cluster
// (scripts/cluster.sh: three processes on one PostgreSQL behind HAProxy),
// in one run: 5,000 WebSocket sessions opened and each sent heartbeats, then,
// with the sessions still open, account syncs from 500 concurrent clients
// on keep-alive connections for 5 s. Counters: sessions opened per second,
// heartbeat round trips p50/p99, syncs per second and their p50/p99.
//
//   build/release/bench/bench_server --benchmark_filter=BM_Load
//   TESRA_BENCH_SERVER=OTHER/tesra-server build/release/bench/bench_server ...

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "LoadClients.h"

namespace {

using namespace tesra::bench;

// The cluster for one benchmark: up at construction, down at destruction.
class Cluster {
public:
    // Runs the script to completion, then takes the port from haproxy.port; the command asks for
    // port 0, so the number is known only after up has returned. A non-zero exit status throws
    // before the port is read.
    Cluster() {
        if (std::system(command("up").c_str()) != 0) throw std::runtime_error("scripts/cluster.sh up failed");
        std::ifstream(dir.path / "c" / "haproxy.port") >> port;
    }
    // Members are destroyed after this body, so the folder still exists while down runs and is
    // removed afterwards.
    ~Cluster() { (void)std::system(command("down").c_str()); }
    ScratchDir dir;
    uint16_t port = 0;

private:
    // Both calls name the same folder c, so down works on the cluster that up started.
    std::string command(const char* what) const {
        return "TESRA_CLUSTER_DIR='" + (dir.path / "c").string() + "' TESRA_CLUSTER_PORT=0 TESRA_SERVER='" +
               serverBinary() + "' TESRA_CLUSTER_SERVER_ARGS=--quiet " + TESRA_SOURCE_DIR + "/scripts/cluster.sh " +
               what + " >/dev/null";
    }
};

void BM_Load(benchmark::State& state) {
    constexpr int kSessions = 5000, kSyncClients = 500;
    constexpr auto kSyncRun = std::chrono::seconds(5);
    const bool cluster = state.range(0) == 1;
    for (auto _ : state) {
        // Declared outside the branch so that the chosen server lives until the end of the
        // iteration. Locals go in reverse order: the sockets first, then io, then the server.
        std::unique_ptr<ServerProcess> single;
        std::unique_ptr<Cluster> three;
        if (cluster) three = std::make_unique<Cluster>();
        else single = std::make_unique<ServerProcess>();
        const uint16_t port = cluster ? three->port : single->port;

        asio::io_context io;
        std::vector<std::unique_ptr<ws::stream<beast::tcp_stream>>> socks;
        beast::flat_buffer buf;
        // The opening time covers connect, handshake, first message and its reply, one session
        // after another: 5,000 sessions in 2.5 s would give 2,000 per second.
        const auto opening = Clock::now();
        for (int i = 0; i < kSessions; ++i) {
            auto s = std::make_unique<ws::stream<beast::tcp_stream>>(io);
            beast::get_lowest_layer(*s).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
            s->handshake("127.0.0.1", "/stream");
            s->write(asio::buffer(std::string(R"({"_cha":"_ses","_pay":{"_int":"_ses","_ses":"","_pay":{}}})")));
            // read appends to the buffer, so without the clear an earlier reply would remain in
            // front of the new one.
            buf.clear();
            s->read(buf);
            socks.push_back(std::move(s));
        }
        const double openSecs = std::chrono::duration<double>(Clock::now() - opening).count();
        std::vector<double> beats;
        int answered = 0;
        // Two rounds over 5,000 sessions give 10,000 samples, taken with one heartbeat in flight
        // at a time. A reply without _pon still adds its time, but not to answered.
        for (int round = 0; round < 2; ++round)
            for (auto& s : socks) {
                const auto t0 = Clock::now();
                s->write(asio::buffer(std::string(R"({"_cha":"_hbt","_pay":{"_int":"_pin"}})")));
                buf.clear();
                s->read(buf);
                beats.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                answered += beast::buffers_to_string(buf.data()).find("_pon") != std::string::npos;
            }

        // One vector per client, sized before the threads start, so each thread appends to its own
        // element without a lock.
        std::vector<std::vector<double>> lat(kSyncClients);
        std::atomic<long> ok{0}, failed{0};
        std::vector<std::thread> threads;
        const auto begin = Clock::now();
        const auto end = begin + kSyncRun;
        for (int c = 0; c < kSyncClients; ++c) {
            // c is copied because the loop goes on changing it; the rest is captured by reference
            // and outlives the threads, which are joined below.
            threads.emplace_back([&, c] {
                std::mt19937_64 rng(static_cast<uint64_t>(c) + 1);
                const std::string account = guid(rng), device = guid(rng);
                const std::string query = "?accountid=" + account + "&deviceid=" + device;
                // An exception leaving a thread would end the process. Caught here, it stops this
                // client and counts as one failure, while its earlier samples stay.
                try {
                    HttpConn conn(port);
                    conn.request(http::verb::put, "/api/clientdata/resolve" + query, "{}");
                    // The deadline is checked only before a request, so the last one may end after
                    // it; the rate therefore divides by the time measured after the joins.
                    for (int i = 0; Clock::now() < end; ++i) {
                        const auto t0 = Clock::now();
                        const int status = conn.request(http::verb::put, "/api/clientdata/syncdoc" + query, syncBody(i));
                        lat[static_cast<size_t>(c)].push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                        (status == 200 ? ok : failed)++;
                    }
                } catch (const std::exception&) {
                    failed++;
                }
            });
        }
        for (auto& t : threads) t.join();
        const double secs = std::chrono::duration<double>(Clock::now() - begin).count();
        std::vector<double> all;
        for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
        state.counters["sessions"] = static_cast<double>(socks.size());
        state.counters["sessions_per_s"] = static_cast<double>(socks.size()) / openSecs;
        state.counters["heartbeats_answered"] = answered;
        state.counters["heartbeat_p50_ms"] = percentile(beats, 0.50);
        state.counters["heartbeat_p99_ms"] = percentile(beats, 0.99);
        state.counters["syncs_per_s"] = static_cast<double>(ok.load()) / secs;
        state.counters["syncs_failed"] = static_cast<double>(failed.load());
        state.counters["sync_p50_ms"] = percentile(all, 0.50);
        state.counters["sync_p99_ms"] = percentile(all, 0.99);
        for (auto& s : socks) {
            beast::error_code ec;
            // Closes the TCP socket without a WebSocket closing handshake; the error_code overload
            // keeps a failed close from throwing.
            beast::get_lowest_layer(*s).socket().close(ec);
        }
    }
}
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->ArgNames({"cluster"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
