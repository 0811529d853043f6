/*
 * Holds the one installed set of services and forwards calls to whichever pieces it has, so
 * callers need no null checks of their own. Install replaces the whole set; a piece left out of
 * the new one is gone.
 */
#include "economy/EconomyServices.h"

#include <optional>

#include "account/AccountManager.h"
#include "audio/content/Events.h"
#include "core/Value.h"
#include "telemetry/Stream.h"

namespace {
std::optional<EconomyServices> g_services;
}

void EconomyServices::Install(EconomyServices services) { g_services = std::move(services); }
void EconomyServices::Uninstall() { g_services.reset(); }
EconomyServices* EconomyServices::Get() { return g_services ? &*g_services : nullptr; }

// Stays null until the account is loaded, unlike the raw account field that Get() exposes.
Pellix::AccountManager* EconomyServices::Account() {
    Pellix::AccountManager* a = g_services ? g_services->account : nullptr;
    return a && a->IsLoaded() ? a : nullptr;
}

void EconomyServices::AwardGold(int amount, const std::string& context, bool doubleIfSubscribed) {
    if (g_services && g_services->awardGold) g_services->awardGold(amount, context, doubleIfSubscribed);
}

void EconomyServices::SyncWithServer() {
    if (g_services && g_services->syncWithServer) g_services->syncWithServer();
}

void EconomyServices::WriteEvent(const std::string& name, const Pellix::Document& fields) {
    if (g_services && g_services->logStream) g_services->logStream->WriteEvent(name, fields);
}

void EconomyServices::Sound(Audio::Event e, const Pellix::Audio::EventParams& params) {
    // The observer comes first and also gets empty parameters.
    if (g_services && g_services->soundObserver) g_services->soundObserver(e, params);
    if (params.isEmpty()) Audio::Events::Play(e);
    else Audio::Events::Play(e, params);
}
