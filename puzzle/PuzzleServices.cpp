/*
 * Holds the one set of services that the puzzle components share and gives checked access to it.
 * Install fills the shared slot and Uninstall empties it; the accessors go through Get and throw
 * when something they need is absent. Telemetry, sound and server sync instead carry on quietly
 * without an installed set, so they can be called at any time.
 */
#include "puzzle/PuzzleServices.h"

#include <optional>
#include <stdexcept>

#include "account/AccountManager.h"
#include "audio/content/Events.h"
#include "core/Value.h"
#include "telemetry/Stream.h"

namespace {
std::optional<PuzzleServices> g_services;

// Turns a null manager into an exception that names it, such as "PuzzleServices: no account
// installed", instead of a crash at the point of use.
template <class T>
T& need(T* p, const char* what) {
    if (!p) throw std::logic_error(std::string("PuzzleServices: no ") + what + " installed");
    return *p;
}
} // namespace

// Replaces the whole previous set. The managers are held as plain pointers, so their owner must
// keep them alive until Uninstall or the next Install.
void PuzzleServices::Install(PuzzleServices services) { g_services = std::move(services); }
void PuzzleServices::Uninstall() { g_services.reset(); }
bool PuzzleServices::Installed() { return g_services.has_value(); }

PuzzleServices& PuzzleServices::Get() {
    if (!g_services) throw std::logic_error("PuzzleServices are not installed");
    return *g_services;
}

Pellix::AccountManager& PuzzleServices::Account() { return need(Get().account, "account"); }
::LevelMgr& PuzzleServices::Levels() { return need(Get().levelMgr, "level manager"); }
::WordListMgr& PuzzleServices::Words() { return need(Get().wordList, "word list"); }
::PlayerProgression& PuzzleServices::Progression() { return need(Get().progression, "progression"); }
Pellix::EventBus<std::string>& PuzzleServices::Update() { return need(Get().updateEvent, "update bus"); }

void PuzzleServices::WriteEvent(const std::string& name, const Pellix::Document& fields) {
    if (!g_services || !g_services->logStream) return;
    g_services->logStream->WriteEvent(name, fields);
}

void PuzzleServices::WriteEvent(const std::string& name) {
    if (!g_services || !g_services->logStream) return;
    g_services->logStream->WriteEvent(name);
}

void PuzzleServices::Sound(Audio::Event e) { Sound(e, Pellix::Audio::EventParams{}); }

void PuzzleServices::Sound(Audio::Event e, const Pellix::Audio::EventParams& params) {
    // The observer is told before playback, and whether or not the sound is heard.
    if (g_services && g_services->soundObserver) g_services->soundObserver(e, params);
    if (params.isEmpty()) Audio::Events::Play(e);
    else Audio::Events::Play(e, params);
}

// Unlike Sound, this throws when no services are installed. doubleIfSubscribed matters only to the
// awardGold hook; the direct path adds exactly amount, so 50 stays 50.
void PuzzleServices::AwardGold(int amount, const std::string& context, bool doubleIfSubscribed) {
    PuzzleServices& s = Get();
    if (s.awardGold) s.awardGold(amount, context, doubleIfSubscribed);
    else Account().IncrementValue("funds.gold", amount, 0, context);
}

// The two hooks are independent: either may be empty, and the sync is called before the referral
// request.
void PuzzleServices::SyncWithServer() {
    if (!g_services) return;
    if (g_services->syncWithServer) g_services->syncWithServer();
    if (g_services->issueReferralAward) g_services->issueReferralAward();
}
