/*
 * Turns the text an operator types into an event definition. toDefinition parses each field into a
 * JSON object and hands that to EventDefinition::fromJson, so typed input passes the same checks
 * as a definition given as JSON. describeEvent goes the other way, for display. Nothing is kept
 * between calls; the current time is passed in.
 */
#include "server/EventInput.h"

#include <ctime>
#include <stdexcept>

namespace tesra::server {

namespace {

// `used` receives the index just after the number, so callers can judge the rest of the text.
// std::logic_error covers both of stoll's exceptions, no number and out of range.
long long wholeNumber(const std::string& text, size_t* used, const std::string& what) {
    try {
        return std::stoll(text, used);
    } catch (const std::logic_error&) {
        throw std::invalid_argument(what + " \"" + text + "\" does not start with a number");
    }
}

} // namespace

int64_t parseDuration(const std::string& text) {
    size_t used = 0;
    const long long n = wholeNumber(text, &used, "duration");
    if (n < 0) throw std::invalid_argument("duration \"" + text + "\" is negative");
    // For "30m", `n` is 30 and `used` is 2, which leaves "m" and gives 1,800,000 ms.
    const std::string unit = text.substr(used);
    if (unit.empty() || unit == "ms") return n;
    if (unit == "s") return n * 1000;
    if (unit == "m") return n * 60'000;
    if (unit == "h") return n * 3'600'000;
    if (unit == "d") return n * 86'400'000;
    throw std::invalid_argument("duration \"" + text + "\": use ms, s, m, h or d");
}

int64_t parseInstant(const std::string& text, int64_t nowMs) {
    if (text == "now") return nowMs;
    // Up to 18 digits fit in 64 bits, so stoll cannot overflow here.
    if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos)
        return std::stoll(text);
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    // `end` must be at the end of the text, or trailing characters would go unnoticed.
    if (!end || *end != '\0')
        throw std::invalid_argument("start \"" + text + "\": use now, Unix ms or YYYY-MM-DDTHH:MM:SSZ");
    // timegm reads the fields as UTC, where mktime would apply the server's time zone.
    return static_cast<int64_t>(timegm(&tm)) * 1000;
}

void addPrize(nlohmann::json& prizes, const std::string& text) {
    const size_t colon = text.find(':'), eq = text.find('=');
    // Rank and fund must both be non-empty: "0:gold=500" has its colon at 1 and '=' at 6, so the
    // fund is the 4 characters from 2.
    if (colon == std::string::npos || eq == std::string::npos || eq < colon || colon == 0 || eq == colon + 1)
        throw std::invalid_argument("prize \"" + text + "\": use RANK:FUND=AMOUNT, e.g. 0:gold=500");
    size_t used = 0;
    const std::string rankText = text.substr(0, colon), amountText = text.substr(eq + 1);
    const long long rank = wholeNumber(rankText, &used, "prize rank");
    if (used != rankText.size() || rank < 0) throw std::invalid_argument("prize \"" + text + "\": ranks count from 0");
    const long long amount = wholeNumber(amountText, &used, "prize amount");
    if (used != amountText.size()) throw std::invalid_argument("prize \"" + text + "\": the amount is a whole number");
    // The key is made from the parsed number, so "00" is stored under "0", the form prizeForRank
    // looks up.
    prizes[std::to_string(rank)] = {{text.substr(colon + 1, eq - colon - 1), amount}};
}

EventDefinition toDefinition(const EventInput& in, int64_t nowMs) {
    nlohmann::json def = {{"eid", in.eid},
                          {"start", parseInstant(in.start, nowMs)},
                          {"duration", parseDuration(in.duration)},
                          {"delay", parseDuration(in.delay)},
                          {"looping", in.looping},
                          {"bracket_size", in.bracketSize},
                          {"client_data", nlohmann::json::object()}};
    if (!in.puzzleType.empty()) def["client_data"]["puzzleType"] = in.puzzleType;
    nlohmann::json prizes = nlohmann::json::object();
    for (const auto& p : in.prizes) addPrize(prizes, p);
    if (!prizes.empty()) def["client_data"]["prizes"] = prizes;
    return EventDefinition::fromJson(def);
}

nlohmann::json describeEvent(const EventDefinition& d) {
    nlohmann::json j = d.toJson();
    // toJson leaves these two out.
    j["bracket_size"] = d.bracketSize;
    j["ended"] = d.ended;
    return j;
}

} // namespace tesra::server
