#pragma once
// PuzzleServices — what the puzzle screens reach outside themselves: the
// account, the level manager, the word list, the progression, the telemetry
// stream, the per-frame bus and the sound events.
//
// The application (GameApp::InstallServices) installs its managers once at
// start-up:
//
//   PuzzleServices::Install({&app.Account(), &app.LevelMgr, &app.WordListMgr,
//                            &app.PlayerProgression, &app.LogStream(), &app.updateEvent(),
//                            app.CLIENT_VERSION()});
//
// and a test fixture installs its own. Every puzzle component reads them
// through PuzzleServices::Get(): layouts build components by class name,
// with no constructor arguments, so the services are installed where the
// components can find them rather than handed to each.

#include <functional>
#include <string>

#include "audio/EventParams.h"
#include "audio/content/Event.h"
#include "core/EventBus.h"

class LevelMgr;
class WordListMgr;
namespace engine {
struct Color;
}
class PlayerProgression;
namespace Pellix {
class AccountManager;
class Document;
namespace LogStream {
class Stream;
}
} // namespace Pellix

struct PuzzleServices {
    Pellix::AccountManager* account = nullptr;
    ::LevelMgr* levelMgr = nullptr;
    ::WordListMgr* wordList = nullptr;
    ::PlayerProgression* progression = nullptr;
    Pellix::LogStream::Stream* logStream = nullptr;  // null: telemetry is not written
    Pellix::EventBus<std::string>* updateEvent = nullptr;
    int clientVersion = 53;
    // The account rules: gold awards (amount, context, doubled for members)
    // and a sync with the game server after an important change; empty:
    // gold is added to "funds.gold" directly and nothing is synced.
    std::function<void(int amount, const std::string& context, bool doubleIfSubscribed)> awardGold;
    std::function<void()> syncWithServer;
    // Asks the server for a referral award when the player qualifies.
    std::function<void()> issueReferralAward;
    // Opens the store (a power-up the player cannot pay for); may be empty.
    std::function<void()> openStore;
    // The results screen's Play button: an interstitial advertisement, or
    // else the sale offer; may be empty.
    std::function<void()> offerAfterLevel;
    // The puzzle's theme colour, for what the economy puts on the puzzle
    // screen (the rewarded-video button); may be empty.
    std::function<void(const engine::Color&)> themeChanged;
    // Sees every sound event the puzzle plays (tests, diagnostics); may be empty.
    std::function<void(Audio::Event, const Pellix::Audio::EventParams&)> soundObserver;

    static void Install(PuzzleServices services);
    static void Uninstall();
    static bool Installed();
    // The installed services; std::logic_error when none are.
    static PuzzleServices& Get();

    // Shorthands that check the pointer they use.
    static Pellix::AccountManager& Account();
    static ::LevelMgr& Levels();
    static ::WordListMgr& Words();
    static ::PlayerProgression& Progression();
    static Pellix::EventBus<std::string>& Update();

    static void AwardGold(int amount, const std::string& context, bool doubleIfSubscribed);
    static void SyncWithServer();

    // Writes a telemetry event when a stream is installed.
    static void WriteEvent(const std::string& name, const Pellix::Document& fields);
    static void WriteEvent(const std::string& name);  // without fields
    // Plays a sound event (nothing happens before audio has started).
    static void Sound(Audio::Event e);
    static void Sound(Audio::Event e, const Pellix::Audio::EventParams& params);
};
