/*
 * Each test runs against process-wide state that the fixture swaps in: SetUp points storage at a
 * temporary folder, installs the clock and hooks the log, and TearDown undoes all three. The file
 * helpers read and write that same folder, while logged lines flow through the hook into two
 * vectors that a test can search.
 */
#pragma once
// What the account tests share: a fresh data folder, a manual clock and a
// record of the core's log lines for each test, and the game's default
// document of a new player.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/AccountManager.h"
#include "account/ReplacedFileCloser.h"
#include "core/Log.h"
#include "engine/storage/Storage.h"
#include "engine/time/Clock.h"
#include "tests/support/TempDir.h"

namespace accounttest {

namespace fs = std::filesystem;

inline std::vector<std::pair<std::string, Pellix::Value>> gameDefaults() {
    return {{"funds.gold", 210}, {"funds.brainpower", 0}, {"progression.level", 0},
            {"settings.music", 1}, {"settings.sound", 1}};
}

class AccountTest : public ::testing::Test {
protected:
    static constexpr double kNow = 1767225600.0;  // 2026-01-01 UTC

    void SetUp() override {
        _temp = std::make_unique<engine::testing::TempDir>("account");
        _dir = _temp->path();
        engine::Storage::setDataDir(_dir);
        engine::Clock::install(&clock);
        // The hook captures this fixture, so it must be gone before the fixture is. Levels other
        // than Warning all land in debug.
        _previousHook = Pellix::Log::setHook([this](Pellix::Log::Level level, std::string_view line) {
            (level == Pellix::Log::Level::Warning ? warnings : debug).emplace_back(line);
        });
    }
    void TearDown() override {
        // Goes first, so lines logged by the steps below no longer reach this fixture's vectors.
        Pellix::Log::setHook(std::move(_previousHook));
        engine::Clock::install(nullptr);
        // This and the drain run while the folder still exists; it is released last.
        engine::AtomicFile::syncAll();
        Pellix::ReplacedFileCloser::drain();
        engine::Storage::setDataDir({});
        _temp.reset();
    }

    // A file that cannot be opened gives nullopt, an empty one an empty string.
    std::optional<std::string> file(const std::string& name) const {
        std::ifstream in(_dir / name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    void writeFile(const std::string& name, const std::string& bytes) const { _temp->write(name, bytes); }
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(_dir)) names.push_back(e.path().filename().string());
        // Directory iteration has no specified order, so sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    bool warned(std::string_view part) const {
        for (const std::string& w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }

    engine::ManualClock clock{kNow};
    std::vector<std::string> warnings;
    std::vector<std::string> debug;
    std::unique_ptr<engine::testing::TempDir> _temp;
    fs::path _dir;

private:
    Pellix::Log::Hook _previousHook;
};

} // namespace accounttest
