/*
 * Answers the console's JSON requests about events, published content, players and telemetry. Each
 * handler checks its input, works on the shared store and builds a JSON answer. Bad input is
 * reported by throwing, an unknown event, asset or player by a 404 answer. The handlers are
 * wrapped by the guard, which checks the session before they run, so they contain no sign-in
 * checks of their own. They keep references into `services`, which must outlive the router.
 */
#include "server/ConsoleApi.h"

#include <algorithm>

#include "server/AccountReport.h"
#include "server/ConsoleAuth.h"
#include "server/ContentHash.h"
#include "server/EventInput.h"
#include "server/Grants.h"
#include "server/Ids.h"
#include "server/Router.h"
#include "server/Services.h"
#include "server/TelemetryReport.h"
#include "server/UnixTime.h"
#include "server/VersionsDocument.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

using nlohmann::json;

// Assets are whole configuration documents or files.
constexpr size_t kAssetBodyLimit = 4 * 1024 * 1024;

// The funds an operator may grant: gold and the three hint tokens.
constexpr const char* kGrantFunds[] = {"gold", "random_tip", "target_tip", "multi_tip"};

// A missing field and an explicit null both give the fallback; a value of another type is refused
// rather than converted.
std::string optionalString(const json& body, const char* field, std::string fallback = {}) {
    auto it = body.find(field);
    if (it == body.end() || it->is_null()) return fallback;
    if (!it->is_string()) throw BadRequest(std::string("field \"") + field + "\" must be a string");
    return it->get<std::string>();
}

// nullopt lets callers tell a field that was not given from one given as 0. A number with a
// fraction, such as 1.5, is refused.
std::optional<long long> optionalInt(const json& body, const char* field) {
    auto it = body.find(field);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) throw BadRequest(std::string("field \"") + field + "\" must be an integer");
    return it->get<long long>();
}

// Adds to the event's description where it stands at `now`. The caller passes one `now` for the
// whole list, so all events are judged at the same instant.
json eventStatus(store::EventStore& events, const EventDefinition& d, int64_t now) {
    json j = describeEvent(d);
    const int64_t iteration = d.schedule.iteration(now);
    // The order decides: an event ended by an operator shows "ended" even if its schedule would
    // still have it running, and "waiting" is what remains when no other state fits.
    const char* state = d.ended                                  ? "ended"
                        : d.schedule.over(now)                   ? "over"
                        : d.schedule.active(iteration, now)      ? "running"
                                                                 : "waiting";
    j["state"] = state;
    j["iteration"] = iteration;
    j["run_start"] = d.schedule.runStart(iteration);
    j["run_end"] = d.schedule.runEnd(iteration);
    // A negative iteration has no boards to look up, so the store is not asked.
    j["boards"] = iteration >= 0 ? events.boards(d.eid, iteration) : json::array();
    return j;
}

// Only "eid" and "duration" are required. The texts for start, duration and delay are passed on as
// they came; toDefinition() turns them into an event.
EventInput eventInput(const json& body) {
    EventInput in;
    in.eid = requireString(body, "eid");
    in.start = optionalString(body, "start", "now");
    in.duration = requireString(body, "duration");
    in.delay = optionalString(body, "delay", "0");
    in.puzzleType = optionalString(body, "puzzle_type");
    if (auto looping = body.find("looping"); looping != body.end()) {
        if (!looping->is_boolean()) throw BadRequest("field \"looping\" must be true or false");
        in.looping = looping->get<bool>();
    }
    // Clamped before the cast so that a huge number cannot wrap into a plausible size: 4294967297
    // would become 1 as a 32-bit int, but is passed on as 1001.
    if (auto size = optionalInt(body, "bracket_size")) in.bracketSize = static_cast<int>(std::clamp(*size, -1LL, 1001LL));
    if (auto prizes = body.find("prizes"); prizes != body.end()) {
        if (!prizes->is_array()) throw BadRequest("field \"prizes\" must be an array of \"RANK:FUND=AMOUNT\"");
        for (const auto& p : *prizes) {
            // One entry that is not a string refuses the whole request; nothing has been stored at
            // this point.
            if (!p.is_string()) throw BadRequest("field \"prizes\" must be an array of \"RANK:FUND=AMOUNT\"");
            in.prizes.push_back(p.get<std::string>());
        }
    }
    return in;
}

void registerEventApi(Router& router, Services& services, const ConsoleGuard& guard) {
    // The handlers capture this by reference, which binds them to `services.store` itself and not
    // to the local name, so they stay valid after this function returns.
    auto& store = services.store;
    router.add("GET", "/console/api/events", guard.api([&store](const HttpRequest&) {
        const int64_t now = unixMillis();
        json list = json::array();
        for (const auto& d : store.events().events()) list.push_back(eventStatus(store.events(), d, now));
        return HttpResponse::json({{"now", now}, {"events", std::move(list)}});
    }));
    router.add("POST", "/console/api/events", guard.api([&store](const HttpRequest& r) {
        // The definition is completed before the store is touched, so input that is refused here
        // leaves no event behind.
        const EventDefinition d = toDefinition(eventInput(jsonObjectBody(r)), unixMillis());
        store.events().defineEvent(d);
        return HttpResponse::json(describeEvent(d));
    }));
    router.add("POST", "/console/api/events/end", guard.api([&store](const HttpRequest& r) {
        const std::string eid = requireString(jsonObjectBody(r), "eid");
        if (!store.events().endEvent(eid)) return HttpResponse::error(404, "no such event");
        return HttpResponse::json({{"result", "OK"}, {"eid", eid}});
    }));
}

void registerContentApi(Router& router, Services& services, const ConsoleGuard& guard) {
    auto& store = services.store;
    router.add("GET", "/console/api/content", guard.api([&store](const HttpRequest&) {
        json assets = json::array();
        for (const auto& a : store.assets().list())
            assets.push_back({{"name", a.name}, {"hash", a.hash}, {"config", a.config}});
        return HttpResponse::json({{"versions", loadVersions(store)}, {"assets", std::move(assets)}});
    }));
    router.add("GET", "/console/api/asset", guard.api([&store](const HttpRequest& r) {
        const std::string name(r.param("name").value_or(""));
        if (!isAssetName(name)) throw BadRequest("query field \"name\" is not an asset name");
        auto a = store.assets().get(name);
        if (!a) return HttpResponse::error(404, "no such asset");
        return HttpResponse::json({{"name", a->name}, {"hash", a->hash}, {"config", a->config}, {"content", a->content}});
    }));
    router.add("POST", "/console/api/versions", guard.api([&store](const HttpRequest& r) {
        const json body = jsonObjectBody(r);
        VersionChange change;
        change.platform = optionalString(body, "platform", "linux");
        // Left as nullopt when not given, so a request can carry only one of the two bounds.
        change.min = optionalInt(body, "min");
        change.current = optionalInt(body, "current");
        // An empty text counts as not given, so this route cannot set an empty URL.
        if (auto url = optionalString(body, "appurl"); !url.empty()) change.appurl = url;
        return HttpResponse::json(applyVersionChange(store, change));
    }));
    router.add(
        "POST", "/console/api/asset",
        guard.api([&store](const HttpRequest& r) {
            const json body = jsonObjectBody(r);
            store::Asset a;
            a.name = requireString(body, "name");
            if (!isAssetName(a.name)) throw BadRequest("asset names are 1-128 of A-Z a-z 0-9 . _ -");
            a.content = requireString(body, "content");
            a.config = body.value("config", true);
            // With exceptions off, malformed text parses to a discarded value, which is not an
            // object either, so this one test refuses both broken JSON and JSON of another kind.
            // Files with "config" false skip it.
            if (a.config && !json::parse(a.content, nullptr, false).is_object())
                throw BadRequest("a configuration asset is a JSON object");
            // Computed here from the content, not taken from the request. The asset routes compare
            // this hash with the one a device holds, so it must change whenever the content does.
            a.hash = contentHash(a.content);
            store.assets().put(a);
            return HttpResponse::json({{"name", a.name}, {"hash", a.hash}, {"config", a.config}});
        }),
        kAssetBodyLimit);
}

void registerPlayerApi(Router& router, Services& services, const ConsoleGuard& guard) {
    auto& store = services.store;
    router.add("GET", "/console/api/player", guard.api([&store](const HttpRequest& r) {
        const std::string query(r.param("q").value_or(""));
        if (query.empty() || query.size() > 128) throw BadRequest("give an account id, link id or Tesra ID name");
        const auto account = findAccount(store, query);
        // Either step can come back empty: the query matches nothing, or the account found has no
        // report. Both end in the same 404.
        auto report = account ? accountReport(store, *account) : std::nullopt;
        if (!report) return HttpResponse::error(404, "no account matches");
        return HttpResponse::json(*report);
    }));
    router.add("POST", "/console/api/grant", guard.api([&store](const HttpRequest& r) {
        const json body = jsonObjectBody(r);
        const std::string account = requireString(body, "account");
        const std::string fund = requireString(body, "fund");
        const long long amount = requireInt(body, "amount");
        const std::string reason = requireString(body, "reason");
        // The form is checked first, so a malformed id is never looked up in the store.
        if (!isCompactGuid(account) || !store.accounts().account(account)) throw BadRequest("no such account", 404);
        // A name outside the list is refused before it can become a key of the grant document. The
        // message below names the same four funds and must change with the list.
        if (std::find(std::begin(kGrantFunds), std::end(kGrantFunds), fund) == std::end(kGrantFunds))
            throw BadRequest("fund must be gold, random_tip, target_tip or multi_tip");
        if (amount <= 0 || amount > 1'000'000) throw BadRequest("amount must be 1 to 1000000");
        if (reason.empty() || reason.size() > 200) throw BadRequest("give a reason of up to 200 characters");
        store::Grant g;
        g.accountId = account;
        g.grantId = newCompactGuid();
        g.meta = json{{"source", "operator"}, {"reason", reason}}.dump();
        // For 50 gold this gives {"funds":{"gold":50}}. The reason goes into `meta`, apart from
        // the amounts.
        g.doc = json{{"funds", {{fund, amount}}}}.dump();
        // Checks the very text that will be stored, and must come before add(). Once added, the
        // grant stays until the device reports it through delextdata.
        checkGrantAmounts(json::parse(g.doc));
        store.grants().add(g);
        return HttpResponse::json({{"grant", g.grantId}});
    }));
}

void registerTelemetryApi(Router& router, Services& services, const ConsoleGuard& guard) {
    auto& store = services.store;
    router.add("GET", "/console/api/telemetry", guard.api([&store](const HttpRequest& r) {
        long long days = 30;
        if (auto text = r.param("days")) {
            // Text that does not start with a number reads as 0 and fails the range check below.
            days = std::atoll(std::string(*text).c_str());
            if (days < 1 || days > 365) throw BadRequest("days must be 1 to 365");
        }
        const int64_t now = unixMillis();
        // Milliseconds: 30 days are 2,592,000,000, more than a 32-bit int holds, which is why
        // `days` is a long long.
        const int64_t since = now - days * 86'400'000;
        TelemetryReportLimits limits;
        limits.fromSeconds = since / 1000;
        // The limits are in seconds, unlike `since`. The upper one lies a day after now.
        limits.toSeconds = now / 1000 + 86'400;
        json report = telemetryReport(store.logs().chunksSince(since), limits);
        report["since"] = since;
        return HttpResponse::json(report);
    }));
}

} // namespace

// `guard` is needed only during this call, because each wrapped handler keeps its own copy of it.
void registerConsoleApi(Router& router, Services& services, const ConsoleGuard& guard) {
    registerEventApi(router, services, guard);
    registerContentApi(router, services, guard);
    registerPlayerApi(router, services, guard);
    registerTelemetryApi(router, services, guard);
}

} // namespace tesra::server
