/*
 * Holds the one process-wide set of services. Install replaces the previous set and Uninstall
 * frees it, so a pointer from Get must not be kept across either call.
 */
#include "platform/SocialServices.h"

#include <memory>

#include "account/TesraAccount.h"
#include "platform/PellixFB.h"

namespace {
std::unique_ptr<SocialServices> g_services;
}

void SocialServices::Install(SocialServices services) { g_services = std::make_unique<SocialServices>(std::move(services)); }
void SocialServices::Uninstall() { g_services.reset(); }
SocialServices* SocialServices::Get() { return g_services.get(); }

bool SocialServices::Authenticated() {
    SocialServices* s = Get();
    if (!s) return false;
    // Either source is enough, and each may be null.
    return (s->fb && s->fb->IsLoggedIn()) || (s->tesraAccount && s->tesraAccount->HasValidLinkID());
}
