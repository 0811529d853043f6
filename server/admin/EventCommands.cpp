// admin events: define, list and end live events.
//
//   events define --eid spring --start now --duration 2d --delay 1d --looping
//                 --bracket-size 50 --puzzle-type Campaign --prize 0:gold=500 --prize 1:random_tip=3
//   events list
//   events end spring

#include <chrono>
#include <ctime>
#include <ostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/EventSchedule.h"
#include "server/UnixTime.h"
#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

namespace {

struct EventFlags {
    std::string eid, start = "now", duration, delay = "0", puzzleType;
    bool looping = false;
    int bracketSize = 50;
    std::vector<std::string> prizes;
};

// "90s", "30m", "2h", "3d", or plain milliseconds.
int64_t parseDuration(const std::string& text) {
    size_t used = 0;
    const long long n = std::stoll(text, &used);
    const std::string unit = text.substr(used);
    if (unit.empty() || unit == "ms") return n;
    if (unit == "s") return n * 1000;
    if (unit == "m") return n * 60'000;
    if (unit == "h") return n * 3'600'000;
    if (unit == "d") return n * 86'400'000;
    throw std::invalid_argument("duration \"" + text + "\": use ms, s, m, h or d");
}

// "now", Unix milliseconds, or UTC "YYYY-MM-DDTHH:MM:SSZ".
int64_t parseInstant(const std::string& text) {
    if (text == "now") return unixMillis();
    if (text.find_first_not_of("0123456789") == std::string::npos && !text.empty()) return std::stoll(text);
    std::tm tm{};
    if (!strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm))
        throw std::invalid_argument("start \"" + text + "\": use now, Unix ms or YYYY-MM-DDTHH:MM:SSZ");
    return static_cast<int64_t>(timegm(&tm)) * 1000;
}

// "RANK:FUND=AMOUNT" with RANK counted from 0 (the winner).
void addPrize(nlohmann::json& prizes, const std::string& text) {
    const size_t colon = text.find(':'), eq = text.find('=');
    if (colon == std::string::npos || eq == std::string::npos || eq < colon)
        throw std::invalid_argument("prize \"" + text + "\": use RANK:FUND=AMOUNT, e.g. 0:gold=500");
    const int rank = std::stoi(text.substr(0, colon));
    if (rank < 0) throw std::invalid_argument("prize \"" + text + "\": ranks count from 0");
    prizes[std::to_string(rank)] = {{text.substr(colon + 1, eq - colon - 1), std::stoll(text.substr(eq + 1))}};
}

std::string describe(const EventDefinition& d) {
    nlohmann::json j = d.toJson();
    j["bracket_size"] = d.bracketSize;
    j["ended"] = d.ended;
    return j.dump();
}

} // namespace

void addEventCommands(CLI::App& admin, AdminContext& context) {
    auto* events = admin.add_subcommand("events", "live events: define, list, end");
    events->require_subcommand(1);

    auto f = std::make_shared<EventFlags>();
    auto* define = events->add_subcommand("define", "add an event, or replace the one with the same id");
    define->add_option("--eid", f->eid, "event id (letters, digits, - and _)")->required();
    define->add_option("--start", f->start, "first run's start: now, Unix ms or YYYY-MM-DDTHH:MM:SSZ");
    define->add_option("--duration", f->duration, "length of a run: ms, or 90s, 30m, 2h, 3d")->required();
    define->add_option("--delay", f->delay, "pause between runs of a looping event");
    define->add_flag("--looping", f->looping, "runs repeat every duration + delay");
    define->add_option("--bracket-size", f->bracketSize, "players per leaderboard")->check(CLI::Range(1, 1000));
    define->add_option("--puzzle-type", f->puzzleType, "Campaign or Daily (empty: any)");
    define->add_option("--prize", f->prizes, "RANK:FUND=AMOUNT, rank 0 is the winner (repeatable)");
    define->callback([&context, f] {
        context.action = [&context, f] {
            nlohmann::json def = {{"eid", f->eid},
                                  {"start", parseInstant(f->start)},
                                  {"duration", parseDuration(f->duration)},
                                  {"delay", parseDuration(f->delay)},
                                  {"looping", f->looping},
                                  {"bracket_size", f->bracketSize},
                                  {"client_data", nlohmann::json::object()}};
            if (!f->puzzleType.empty()) def["client_data"]["puzzleType"] = f->puzzleType;
            nlohmann::json prizes = nlohmann::json::object();
            for (const auto& p : f->prizes) addPrize(prizes, p);
            if (!prizes.empty()) def["client_data"]["prizes"] = prizes;
            const EventDefinition d = EventDefinition::fromJson(def);
            context.store().events().defineEvent(d);
            context.out << describe(d) << "\n";
            return 0;
        };
    });

    events->add_subcommand("list", "print every event, one JSON line each")->callback([&context] {
        context.action = [&context] {
            for (const auto& d : context.store().events().events()) context.out << describe(d) << "\n";
            return 0;
        };
    });

    auto endId = std::make_shared<std::string>();
    auto* end = events->add_subcommand("end", "end an event now (no more scores; prizes can be claimed)");
    end->add_option("eid", *endId, "event id")->required();
    end->callback([&context, endId] {
        context.action = [&context, endId] {
            if (!context.store().events().endEvent(*endId)) {
                context.err << "events end: no event \"" << *endId << "\"\n";
                return 1;
            }
            context.out << "ended " << *endId << "\n";
            return 0;
        };
    });
}

} // namespace tesra::server::admin
