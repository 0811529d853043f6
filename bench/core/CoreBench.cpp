// The application core's hot paths: decoding and encoding the account
// document (done on every load and every account change) next to the JSON
// library doing the same text directly, and firing the per-frame bus.

#include <benchmark/benchmark.h>

#include "bench/support/AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/Convert.h"
#include "core/EventBus.h"


namespace {

// An account document of about 5 KB with the game's key families.
std::string accountText() {
    using Pellix::Document;
    using Pellix::JsonNode;
    using Pellix::Value;
    Document funds{{"gold", 1325}, {"brainpower", 46}, {"random_tip", 3}, {"target_tip", 2},
                   {"multi_tip", 1}, {"remove_ads", 0}};
    // The saved board is kept as JSON text inside a string value, so its quotes have to be escaped
    // on encoding and unescaped on decoding. That puts string escaping into the measured work as
    // well as plain nesting.
    std::string snapshot = R"({"boardID":"p0Zt3N2kQmSx9h8vYc1AaQ","level":127,"guessed":[)";
    for (int i = 0; i < 60; ++i) {
        if (i) snapshot.push_back(',');
        // Multiplying by 7 modulo 53 scatters the indices: 0, 7, 14 and so on, with i = 8 giving
        // 56 % 53 = 3. The first 53 values are all different; from i = 53 the sequence starts
        // over, so the last seven repeat the first seven.
        snapshot.append(std::to_string(i * 7 % 53));
    }
    snapshot += R"(],"bonus":["TEAR","RATE","TARE","EAT","TEA"],"shuffle":[3,1,4,0,2]})";
    // The daily snapshot is cut at 180 characters, which falls inside the guessed list. It is
    // therefore not valid JSON by itself and can only be carried as an opaque string.
    Document progression{{"level", 127}, {"apex", 131}, {"stars", 17},
                         {"dailyTimestamp", std::int64_t{1767139200}}, {"snapshot", snapshot},
                         {"dailySnapshot", snapshot.substr(0, 180)}};
    Document settings{{"music", 1}, {"sound", 0}};
    Document meta{{"starRating", 5}, {"referralReward", false}, {"last_daily_reward_day", 351},
                  {"last_daily_reward_year", 2025}, {"subscription_active", false},
                  {"subscription_bought_once", true}};
    Document history, saleStart;
    for (const char* sku : {"com.tesra.gold_small", "com.tesra.gold_medium", "com.tesra.gold_large",
                            "com.tesra.hints_pack", "com.tesra.membership_weekly", "com.tesra.starter_bundle"}) {
        history.set(sku, 2);
        saleStart.set(sku, 1767139200.5);
    }
    // Fractions such as .25, .5 and .75 have exact binary forms, so these times put doubles in the
    // document without rounding noise.
    Document sales{{"adSalePopupAttempts", 3}, {"hudRewardedVideoMultiplierIndex", 2},
                   {"hudRewardedVideoRefreshTime", 1767142800.25}, {"onResumeAdRefreshTime", 1767141000.0},
                   {"salePopupRefreshTime", 1767150000.75}, {"purchaseHistory", history}, {"saleStart", saleStart}};
    // The end time is about 1.77e12, far beyond the 32-bit range, so this entry needs a 64-bit
    // integer all the way through.
    Document event{{"rank", 12}, {"endTime", std::int64_t{1767830400000}}};
    Document tutorial;
    // Every third flag, starting with index 0, is false: 15 false and 30 true among the 45.
    for (int i = 0; i < 45; ++i) tutorial.set("tut_" + std::to_string(i) + "_wheel_intro", i % 3 != 0);
    Document awarded;
    for (int i = 0; i < 50; ++i) awarded.set("grant-" + Pellix::Convert::compactGuid(), true);
    Document experiments{{"hintCost", "B"}, {"dailyGift", "control"}, {"adCadence", "fast"}};
    // The families built above are nested here under their top-level keys. The name with a
    // non-ASCII letter makes both libraries handle multi-byte UTF-8, and the last entry adds an
    // array of strings.
    Document doc{{"funds", funds},
                 {"progression", progression},
                 {"settings", settings},
                 {"meta", meta},
                 {"sales", sales},
                 {"event", event},
                 {"tutorial", tutorial},
                 {"extdata", Document{{"awarded", awarded}}},
                 {"_aid", Pellix::Convert::compactGuid()},
                 {"_pid", Pellix::Convert::compactGuid()},
                 {"_lid", "10223344556677889"},
                 {"_dob", std::int64_t{1735689600}},
                 {"_lut", std::int64_t{1767225600}},
                 {"_experiments", experiments},
                 {"fbreward", true},
                 {"total_spend", 19.97},
                 {"eventUserName", "Wordsmith Ünal"},
                 {"eventUserImg", 7},
                 {"recentWords", Value(JsonNode::array({"TEAR", "RATE", "TARE", "EAT", "TEA", "ATE"}))}};
    return Pellix::Convert::jsonEncode(doc);
}

// Builds the document on first use and keeps it for the life of the process. The identifiers in it
// are generated, so sharing one string is what guarantees that the benchmarks compared here work
// on the same bytes.
const std::string& text() {
    static const std::string t = accountText();
    return t;
}

// Times a full round trip. The value and the output string are created inside the loop, so freeing
// them is part of the cost too.
void BM_Core_DecodeEncode(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        Pellix::Value v = Pellix::Convert::jsonDecode(t);
        std::string out = Pellix::Convert::jsonEncode(v);
        benchmark::DoNotOptimize(out.data());
    }
    // The input size is counted once per iteration although the text is both read and written, so
    // the rate is documents per second times document size. The two library benchmarks count the
    // same way, which keeps the rates comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
    state.counters["text_bytes"] = static_cast<double>(t.size());
}
BENCHMARK(BM_Core_DecodeEncode);

void BM_Nlohmann_ParseDump(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(t);
        std::string out = j.dump();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_Nlohmann_ParseDump);

// Unlike nlohmann::json, which sorts object keys, ordered_json keeps them in insertion order, so
// its output follows the order of the input.
void BM_NlohmannOrdered_ParseDump(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(t);
        std::string out = j.dump();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_NlohmannOrdered_ParseDump);

void BM_Core_DecodeOnly(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        Pellix::Value v = Pellix::Convert::jsonDecode(t);
        benchmark::DoNotOptimize(&v);
    }
}
BENCHMARK(BM_Core_DecodeOnly);

// The decoding happens once, before the loop, so only encoding and the release of the output
// string are timed.
void BM_Core_EncodeOnly(benchmark::State& state) {
    const Pellix::Value v = Pellix::Convert::jsonDecode(text());
    for (auto _ : state) {
        std::string out = Pellix::Convert::jsonEncode(v);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Core_EncodeOnly);

// ---- EventBus.fire with ten persistent subscribers ----

struct Subscriber {
    // Grows by the label's length on each call, 11 for "updateEvent", so the callbacks have a
    // visible effect.
    long long seen = 0;
    void onUpdate(const std::string& label) { seen += static_cast<long long>(label.size()); }
};

void BM_EventBus_Fire10(benchmark::State& state) {
    Pellix::EventBus<std::string> bus;
    Subscriber subs[10];
    // Each callback is bound to the address of an array element, so the subscribers must stay in
    // place for as long as the bus fires.
    for (Subscriber& s : subs) bus.on(Pellix::EventBus<std::string>::Cb(&s, &Subscriber::onUpdate));
    const std::string label = "updateEvent";
    // One uncounted fire comes first, so that any allocation made only on the first call stays out
    // of the figure below.
    bus.fire(label);  // warm
    const long long before = benchsupport::allocations();
    for (auto _ : state) bus.fire(label);
    const long long allocs = benchsupport::allocations() - before;
    benchmark::DoNotOptimize(subs[0].seen);
    state.counters["allocs_per_fire"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EventBus_Fire10);

} // namespace

BENCHMARK_MAIN();
