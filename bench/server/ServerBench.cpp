// tesra-server under load over loopback, each benchmark against a fresh
// server process with its own database:
//   - Syncdoc: 200 clients on keep-alive connections, each sending account
//     updates back to back; requests per second, p50 and p99 latency.
//   - StreamSessions: 2,000 WebSocket sessions open at once, each with a
//     session and a heartbeat; the server's resident memory per session
//     (from /proc).
//   - LogIngest: POST /log of 60 KiB bodies from 8 clients for 2 s; MB/s stored.
//   - SqliteInsert: the rows of the two above inserted by a plain loop into a
//     SQLite file with the server's settings, for comparison.
//
//   ./build/release/bench/bench_server

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "LoadClients.h"

using namespace tesra::bench;

namespace {

// The syncs' rate over `secs`, their count, and their latencies' p50 and p99
// over every client's requests.
void reportSyncs(benchmark::State& state, const std::vector<std::vector<double>>& lat, long ok, long failed,
                 double secs) {
    std::vector<double> all;
    for (const auto& l : lat) all.insert(all.end(), l.begin(), l.end());
    state.counters["req_per_s"] = static_cast<double>(ok + failed) / secs;
    state.counters["ok"] = static_cast<double>(ok);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
}

void BM_Syncdoc200Clients(benchmark::State& state) {
    constexpr int kClients = 200;
    constexpr auto kRun = std::chrono::seconds(5);
    for (auto _ : state) {
        ServerProcess srv;
        std::vector<std::vector<double>> lat(kClients);
        std::atomic<long> ok{0}, failed{0};
        std::vector<std::thread> threads;
        const auto end = Clock::now() + kRun;
        const auto begin = Clock::now();
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                std::mt19937_64 rng(static_cast<uint64_t>(c) + 1);
                const std::string account = guid(rng), device = guid(rng);
                const std::string target = "/api/clientdata/syncdoc?accountid=" + account + "&deviceid=" + device;
                HttpConn conn(srv.port);
                conn.request(http::verb::put, "/api/clientdata/resolve?accountid=" + account + "&deviceid=" + device, "{}");
                for (int i = 0; Clock::now() < end; ++i) {
                    const auto t0 = Clock::now();
                    const int status = conn.request(http::verb::put, target, syncBody(i));
                    lat[static_cast<size_t>(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    (status == 200 ? ok : failed)++;
                }
            });
        }
        for (auto& t : threads) t.join();
        reportSyncs(state, lat, ok.load(), failed.load(), std::chrono::duration<double>(Clock::now() - begin).count());
    }
}
BENCHMARK(BM_Syncdoc200Clients)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 200 clients at the rate the server is sized for, 5,000 syncs a
// second in all (each client every 40 ms): the latency a device sees when
// the server is not driven past that rate. Each request's time counts from
// when it was due, so a late start counts against the server.
void BM_Syncdoc200ClientsAt5000PerSecond(benchmark::State& state) {
    constexpr int kClients = 200;
    constexpr auto kRun = std::chrono::seconds(5);
    constexpr auto kEvery = std::chrono::microseconds(1'000'000 * kClients / 5000);
    for (auto _ : state) {
        ServerProcess srv;
        std::vector<std::vector<double>> lat(kClients);
        std::atomic<long> ok{0}, failed{0};
        std::vector<std::thread> threads;
        const auto begin = Clock::now() + std::chrono::milliseconds(500);  // every client connected
        const auto end = begin + kRun;
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                std::mt19937_64 rng(static_cast<uint64_t>(c) + 1);
                const std::string account = guid(rng), device = guid(rng);
                const std::string target = "/api/clientdata/syncdoc?accountid=" + account + "&deviceid=" + device;
                HttpConn conn(srv.port);
                conn.request(http::verb::put, "/api/clientdata/resolve?accountid=" + account + "&deviceid=" + device, "{}");
                // Spread over the first interval so that the clients do not all send at once.
                auto due = begin + kEvery * c / kClients;
                for (int i = 0; due < end; ++i, due += kEvery) {
                    std::this_thread::sleep_until(due);
                    const int status = conn.request(http::verb::put, target, syncBody(i));
                    lat[static_cast<size_t>(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
                    (status == 200 ? ok : failed)++;
                }
            });
        }
        for (auto& t : threads) t.join();
        reportSyncs(state, lat, ok.load(), failed.load(), std::chrono::duration<double>(kRun).count());
    }
}
BENCHMARK(BM_Syncdoc200ClientsAt5000PerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamSessions2000(benchmark::State& state) {
    constexpr int kSessions = 2000;
    for (auto _ : state) {
        ServerProcess srv;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long before = srv.rssBytes();
        asio::io_context io;
        std::vector<std::unique_ptr<ws::stream<beast::tcp_stream>>> socks;
        beast::flat_buffer buf;
        int answered = 0;
        for (int i = 0; i < kSessions; ++i) {
            auto s = std::make_unique<ws::stream<beast::tcp_stream>>(io);
            beast::get_lowest_layer(*s).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), srv.port));
            s->handshake("127.0.0.1", "/stream");
            s->write(asio::buffer(std::string(R"({"_cha":"_ses","_pay":{"_int":"_ses","_ses":"","_pay":{}}})")));
            buf.clear();
            s->read(buf);
            socks.push_back(std::move(s));
        }
        for (auto& s : socks) {  // a heartbeat on every session
            s->write(asio::buffer(std::string(R"({"_cha":"_hbt","_pay":{"_int":"_pin"}})")));
            buf.clear();
            s->read(buf);
            answered += beast::buffers_to_string(buf.data()).find("_pon") != std::string::npos;
        }
        const long after = srv.rssBytes();
        state.counters["sessions"] = answered;
        state.counters["rss_MB"] = static_cast<double>(after) / 1e6;
        state.counters["KB_per_session"] = static_cast<double>(after - before) / kSessions / 1e3;
        for (auto& s : socks) {
            beast::error_code ec;
            beast::get_lowest_layer(*s).socket().close(ec);
        }
    }
}
BENCHMARK(BM_StreamSessions2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A chunk of telemetry records of one device, as the game uploads them.
std::string logBody(size_t bytes) {
    nlohmann::json records = nlohmann::json::array();
    const nlohmann::json one = {{"meta", {{"@device_id", "AAAAAAAAAAAAAAAAAAAAAA"}, {"@time", 1798175000000}}},
                                {"name", "LevelComplete"},
                                {"fields", {{"level", 12}, {"gold", 25}, {"moves", 17}}}};
    const size_t each = one.dump().size() + 1;
    for (size_t size = 2; size + each < bytes; size += each) records.push_back(one);
    return records.dump();
}

void BM_LogIngest(benchmark::State& state) {
    constexpr int kClients = 8;
    // Short: at 150 MB/s the run stores about 300 MB.
    constexpr auto kRun = std::chrono::seconds(2);
    const std::string body = logBody(60 * 1024);
    for (auto _ : state) {
        ServerProcess srv;
        std::atomic<long> bytes{0}, failed{0};
        std::vector<std::thread> threads;
        const auto begin = Clock::now();
        const auto end = begin + kRun;
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&] {
                const std::string target = "/log";
                HttpConn conn(srv.port);
                while (Clock::now() < end) {
                    if (conn.request(http::verb::post, target, body) == 200) bytes += static_cast<long>(body.size());
                    else failed++;
                }
            });
        }
        for (auto& t : threads) t.join();
        const double secs = std::chrono::duration<double>(Clock::now() - begin).count();
        state.counters["MB_per_s"] = static_cast<double>(bytes.load()) / 1e6 / secs;
        state.counters["failed"] = static_cast<double>(failed.load());
    }
}
BENCHMARK(BM_LogIngest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows with a plain prepared-statement loop, one transaction per
// row (as the server commits each request), WAL and synchronous=NORMAL.
void BM_SqliteInsert(benchmark::State& state) {
    const bool logRows = state.range(0) == 1;
    const std::string body = logRows ? logBody(60 * 1024) : syncBody(1);
    for (auto _ : state) {
        ScratchDir dir;
        sqlite3* db = nullptr;
        sqlite3_open((dir.path / "plain.sqlite").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                         "CREATE TABLE rows (id INTEGER PRIMARY KEY, owner TEXT NOT NULL, body TEXT NOT NULL, at INTEGER NOT NULL)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO rows (owner, body, at) VALUES (?1, ?2, ?3)", -1, &ins, nullptr);
        const auto begin = Clock::now();
        long rows = 0;
        while (Clock::now() - begin < std::chrono::seconds(2)) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_text(ins, 1, "AAAAAAAAAAAAAAAAAAAAAA", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
            sqlite3_bind_int64(ins, 3, rows);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            ++rows;
        }
        const double secs = std::chrono::duration<double>(Clock::now() - begin).count();
        state.counters["rows_per_s"] = static_cast<double>(rows) / secs;
        state.counters["MB_per_s"] = static_cast<double>(rows) * static_cast<double>(body.size()) / 1e6 / secs;
        sqlite3_finalize(ins);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SqliteInsert)->Arg(0)->Arg(1)->ArgNames({"log_rows"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
