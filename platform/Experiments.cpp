/*
 * Holds the registered experiments and the installed services for the whole process and settles a
 * player's cohort on demand. GetCohortID() tries the time bounds first, then the cohort stored in
 * the account, and draws a new one only when neither decides.
 */
#include "platform/Experiments.h"

#include <map>
#include <random>

#include "account/AccountManager.h"
#include "core/Log.h"
#include "telemetry/Stream.h"

namespace {
std::map<std::string, Experiments::Entry> g_registry;
// The account and stream pointers are not owned; they must stay valid until Uninstall() or another
// Install().
Experiments::Services g_services;

std::size_t pick(std::size_t n) {
    // The remainder keeps a supplied function's result in range: 5 with n = 3 gives 2. n must not
    // be 0, which Register() ensures by refusing empty cohort lists.
    if (g_services.randomBelow) return g_services.randomBelow(n) % n;
    static std::mt19937_64 rng{std::random_device{}()};
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}
} // namespace

void Experiments::Install(Services services) { g_services = std::move(services); }
void Experiments::Uninstall() { g_services = {}; }

void Experiments::Register(const std::string& key, std::vector<std::string> cohorts, std::int64_t startTime,
                           std::int64_t endTime) {
    if (g_registry.count(key)) {
        Pellix::Log::Warning("Experiment <" + key + "> has already been registered");
        return;
    }
    if (cohorts.empty()) {
        Pellix::Log::Warning("Experiment <" + key + "> has no cohorts and is ignored");
        return;
    }
    g_registry[key] = Entry{key, std::move(cohorts), startTime, endTime};
}

std::optional<std::string> Experiments::GetCohortID(const std::string& key) {
    auto found = g_registry.find(key);
    Pellix::AccountManager* account = g_services.account;
    if (found == g_registry.end() || !account || !account->IsLoaded()) return std::nullopt;
    const Entry& e = found->second;
    const std::int64_t dob = account->GetValue<long long>("_dob", 0);
    // Both bounds are inclusive: with 100 and 200, a "_dob" of 100 or 200 takes part, 99 or 201
    // gets the control. A missing "_dob" counts as 0, so it falls before any positive start.
    if ((e._startTime != 0 && dob < e._startTime) || (e._endTime != 0 && dob > e._endTime)) return e._cohorts.front();
    const std::string accountKey = "_experiments." + key;
    const Pellix::Value& stored = account->GetValue(accountKey);
    // Returned as stored, without a check against the registered cohorts.
    if (stored.isString()) return stored.asString();
    const std::string cohort = e._cohorts.size() == 1 ? e._cohorts.front() : e._cohorts[pick(e._cohorts.size())];
    account->SetValue(accountKey, Pellix::Value(cohort), nullptr);
    if (g_services.logStream)
        g_services.logStream->WriteEvent("ExperimentCohortAssignment", Pellix::Document{{"Experiment", key}, {"CohortID", cohort}});
    return cohort;
}

void Experiments::ClearForTests() { g_registry.clear(); }
