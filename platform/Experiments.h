#pragma once
// Experiments — the cohorts of the experiments the store can test. A player
// is assigned a cohort the first time an experiment is asked about, kept in
// the account under "_experiments.<key>" and announced by the telemetry
// event "ExperimentCohortAssignment". Players created outside the
// experiment's time bounds (the account's "_dob") are in its first cohort,
// the control, and nothing is stored for them.
//
//   Experiments::Install({&account, &logStream});
//   Experiments::Register("hint_price", {"control", "cheap"}, 0, 0);
//   std::optional<std::string> cohort = Experiments::GetCohortID("hint_price");
//
// The game registers no experiment itself. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pellix {
class AccountManager;
namespace LogStream {
class Stream;
}
} // namespace Pellix

class Experiments {
public:
    struct Entry {
        std::string _key;
        std::vector<std::string> _cohorts;  // the first is the control
        std::int64_t _startTime = 0;        // 0: no bound
        std::int64_t _endTime = 0;
    };
    struct Services {
        Pellix::AccountManager* account = nullptr;
        Pellix::LogStream::Stream* logStream = nullptr;
        // A uniform pick from 0 to n - 1; empty: the standard generator.
        std::function<std::size_t(std::size_t n)> randomBelow;
    };
    static void Install(Services services);
    static void Uninstall();

    // A key registered already logs "Experiment <key> has already been
    // registered" and is ignored; so is one without cohorts.
    static void Register(const std::string& key, std::vector<std::string> cohorts, std::int64_t startTime = 0,
                         std::int64_t endTime = 0);
    // The player's cohort; none for an unregistered key or without an account.
    static std::optional<std::string> GetCohortID(const std::string& key);
    // Tests: forget every registration.
    static void ClearForTests();
};
