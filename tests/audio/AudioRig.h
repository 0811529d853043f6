/*
 * Runs the real Audio::Main with its surroundings replaced by memory: maps stand for account
 * values and user settings, and clips are silence of a length chosen by name. A test plays events,
 * steps frames and then reads from the silent device which clips started after a mark. Loads
 * finish at once or stay pending until the test completes them, so late clips can be tried as
 * well. A separate helper records log lines by taking over the global log hook while it lives.
 */
#pragma once
// A silent audio root on a manual clock, with in-memory clips whose loading
// the test controls, and helpers to step frames and read what started.

#include "audio/content/Main.h"
#include "core/Log.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/time/Clock.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_audio {

// rfind with position 0 matches only a prefix, so "music_a" lasts 20 s while "a_music_" falls
// through to 0.3 s.
inline double clipLength(const std::string& name) {
    if (name.rfind("music_", 0) == 0) return 20.0;
    if (name.rfind("vo_", 0) == 0) return 1.0;
    return 0.3;
}

// Captures the core's diagnostic lines for the life of the object.
struct LogCapture {
    std::vector<std::string> lines;
    Pellix::Log::Hook old;
    bool wasDebug = Pellix::Log::debugEnabled();
    // The hook holds this object's address, so the object must stay where it is; nested captures
    // must end in reverse order to restore the right hook.
    LogCapture() {
        Pellix::Log::setDebugEnabled(true);
        old = Pellix::Log::setHook([this](Pellix::Log::Level, std::string_view m) { lines.emplace_back(m); });
    }
    ~LogCapture() {
        Pellix::Log::setHook(old);
        Pellix::Log::setDebugEnabled(wasDebug);
    }
    int count(const std::string& s) const {
        int n = 0;
        for (auto& l : lines) n += l == s;
        return n;
    }
};

// Member order matters: main is declared last and so destroyed first, while the device and the
// maps its callbacks use still exist.
struct Rig {
    engine::ManualClock clock;
    engine::ScopedClock scoped{clock};
    engine::SilentAudioDevice device;
    std::map<std::string, std::shared_ptr<engine::ClipRequest>> requests;
    std::map<std::string, long long> account;
    std::map<std::string, bool> user;
    bool loadAtOnce = true;
    std::unique_ptr<Audio::Main> main;

    explicit Rig(bool loaded = true, std::map<std::string, long long> acc = {},
                 std::map<std::string, bool> usr = {})
        : account(std::move(acc)), user(std::move(usr)), loadAtOnce(loaded) {
        Audio::Services s;
        s.loadClip = [this](const std::string& name) {
            auto r = std::make_shared<engine::ClipRequest>(name);
            if (loadAtOnce) r->complete(engine::AudioClip::silence(name, clipLength(name), 1000));
            // Keeps the latest request per name; a repeated load replaces the earlier one, which
            // finishLoading can then no longer reach.
            requests[name] = r;
            return r;
        };
        s.accountInt = [this](const std::string& k) -> std::optional<long long> {
            auto it = account.find(k);
            if (it == account.end()) return std::nullopt;
            return it->second;
        };
        s.setAccountInt = [this](const std::string& k, long long v) { account[k] = v; };
        s.userSetting = [this](const std::string& k) -> std::optional<bool> {
            auto it = user.find(k);
            if (it == user.end()) return std::nullopt;
            return it->second;
        };
        main = std::make_unique<Audio::Main>(device, s);
        main->Initialize();
    }

    // Throws std::out_of_range if the clip was never asked for.
    void finishLoading(const std::string& name) {
        requests.at(name)->complete(engine::AudioClip::silence(name, clipLength(name), 1000));
    }

    // One frame of the game's audio step and of the device.
    void frame(float dt = 1.0f / 60) {
        // The clock moves first, so both updates see the time at the end of the frame.
        clock.advance(dt);
        main->Update(dt);
        device.update(dt);
    }
    void run(float seconds, float dt = 1.0f / 60) {
        // The small tolerance keeps rounding in the summed time from adding a frame: 0.05 s at
        // 1/60 gives 3 frames.
        for (float t = 0; t < seconds - 1e-6f; t += dt) frame(dt);
    }

    size_t mark() const { return device.started().size(); }
    // Clip names started since a mark.
    std::vector<std::string> startedSince(size_t m) const {
        std::vector<std::string> out;
        for (size_t i = m; i < device.started().size(); ++i) out.push_back(device.started()[i].clip);
        return out;
    }
    // Unlike startedSince, this needs m to be no larger than the number of clips started.
    std::vector<engine::PlayRecord> recordsSince(size_t m) const {
        return {device.started().begin() + static_cast<long>(m), device.started().end()};
    }

    void play(Audio::Event e, const Audio::Params& p = {}) { main->Events.PlayEvent(e, p); }
};

} // namespace testing_audio
