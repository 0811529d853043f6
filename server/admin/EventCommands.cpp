// admin events: define, list and end live events.
//
//   events define --eid spring --start now --duration 2d --delay 1d --looping
//                 --bracket-size 50 --puzzle-type Campaign --prize 0:gold=500 --prize 1:random_tip=3
//   events list
//   events end spring

#include <ostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/EventInput.h"
#include "server/EventSchedule.h"
#include "server/UnixTime.h"
#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace tesra::server::admin {

namespace {

// dump() without an indent writes no line breaks and escapes those inside strings, which keeps
// `events list` at one event per line.
std::string describe(const EventDefinition& d) { return describeEvent(d).dump(); }

} // namespace

// The options are collected as the operator typed them, and toDefinition() turns them into an
// event when the action runs. A mistake it throws on is therefore reported by runAdmin() with exit
// code 1, not by the option parser.
void addEventCommands(CLI::App& admin, AdminContext& context) {
    auto* events = admin.add_subcommand("events", "live events: define, list, end");
    events->require_subcommand(1);

    auto f = std::make_shared<EventInput>();
    auto* define = events->add_subcommand("define", "add an event, or replace the one with the same id");
    define->add_option("--eid", f->eid, "event id (letters, digits, - and _)")->required();
    define->add_option("--start", f->start, "first run's start: now, Unix ms or YYYY-MM-DDTHH:MM:SSZ");
    define->add_option("--duration", f->duration, "length of a run: ms, or 90s, 30m, 2h, 3d")->required();
    define->add_option("--delay", f->delay, "pause between runs of a looping event");
    // With --duration 2d and --delay 1d, each run starts 3 days after the one before.
    define->add_flag("--looping", f->looping, "runs repeat every duration + delay");
    // Both ends are allowed; 0 or 1001 is refused during parsing, before the action exists.
    define->add_option("--bracket-size", f->bracketSize, "players per leaderboard")->check(CLI::Range(1, 1000));
    define->add_option("--puzzle-type", f->puzzleType, "Campaign or Daily (empty: any)");
    define->add_option("--prize", f->prizes, "RANK:FUND=AMOUNT, rank 0 is the winner (repeatable)");
    define->callback([&context, f] {
        context.action = [&context, f] {
            // The clock is read once, when the command runs, and handed in, so the whole
            // definition is worked out from one moment. If the input is refused by an exception,
            // defineEvent() is not reached and an existing event with this id stays.
            const EventDefinition d = toDefinition(*f, unixMillis());
            context.store().events().defineEvent(d);
            // Shows the definition as built from the input, so the operator can check how the
            // times and prizes were understood.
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
            // False means that no event has this id: the message goes to the error stream and the
            // exit code is 1.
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
