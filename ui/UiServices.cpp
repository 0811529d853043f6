/*
 * Keeps one copy of the installed services; Get returns a pointer into it, which must not be kept
 * past Uninstall.
 */
#include "ui/UiServices.h"

#include <optional>

#include "account/AccountManager.h"

namespace {
std::optional<UiServices> g_services;
}

void UiServices::Install(UiServices services) { g_services = services; }
void UiServices::Uninstall() { g_services.reset(); }
UiServices* UiServices::Get() { return g_services ? &*g_services : nullptr; }

Pellix::AccountManager* UiServices::LoadedAccount() {
    Pellix::AccountManager* a = g_services ? g_services->account : nullptr;
    return a && a->IsLoaded() ? a : nullptr;
}
