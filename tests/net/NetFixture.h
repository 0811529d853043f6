#pragma once
// The realtime tests' frame loop: a manual clock (so "5 seconds of silence"
// is a call), the per-frame bus the transport and the timers run on, and
// waits for what the I/O threads do, with a little clock time per frame.

#include "core/EventBus.h"
#include "core/FrameBus.h"
#include "core/Log.h"
#include "engine/time/Clock.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class NetFixture : public ::testing::Test {
protected:
    NetFixture() : _clock(1767225600.0), _scoped(_clock) {
        Pellix::FrameBus::setUpdate(&updateEvent);
        _previousHook = Pellix::Log::setHook([this](Pellix::Log::Level, std::string_view line) {
            std::lock_guard lock(_logMutex);
            _log.emplace_back(line);
        });
        Pellix::Log::setDebugEnabled(true);
    }
    ~NetFixture() override {
        Pellix::Log::setHook(_previousHook);
        Pellix::FrameBus::setUpdate(nullptr);
    }

    // One frame, `seconds` of clock time after the last.
    void frame(double seconds = 0.001) {
        _clock.advance(seconds);
        updateEvent.fire("frame");
        ++frames;
    }
    // Frames (and a little real time for the I/O threads) until `done`.
    void pumpUntil(const char* what, const std::function<bool()>& done) {
        engine::testing::waitUntil(what, done, [this] {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // Moves the clock on by `seconds` in frames of `step`.
    void advance(double seconds, double step = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += step) frame(step);
    }
    bool logged(const std::string& part) const {
        std::lock_guard lock(_logMutex);
        for (const auto& l : _log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    static nlohmann::json parse(const std::string& s) { return nlohmann::json::parse(s); }

    Pellix::EventBus<std::string> updateEvent;
    long frames = 0;
    engine::ManualClock _clock;

private:
    engine::ScopedClock _scoped;
    Pellix::Log::Hook _previousHook;
    mutable std::mutex _logMutex;
    std::vector<std::string> _log;
};
