/*
 * Replaces a refused sign-in: the kept session is dropped, a new sign-in is started, and its
 * success resolves the account again through the new user ID.
 */
#include "platform/TesraIdSignInAgain.h"

#include "account/TesraAccount.h"
#include "core/Log.h"
#include "platform/PellixFB.h"
#include "platform/SocialServices.h"
#include "platform/TesraIdSheet.h"

void TesraIdSignInAgain::Ask() {
    SocialServices* s = SocialServices::Get();
    if (!s || !s->fb || !s->tesraAccount) return;
    PellixFB* fb = s->fb;
    Pellix::TesraAccount* account = s->tesraAccount;
    Pellix::Log::Warning("Tesra ID: the server refused this account's sign-in; the player is asked to sign in again");
    // A kept session the server refuses is no longer one.
    if (fb->IsLoggedIn()) fb->LogOut();
    // Set before Authenticate, so a callback that runs at once still leaves the flag false.
    account->awaitingLinkID = true;
    fb->Authenticate([account, fb](bool ok, const std::string&) {
        account->awaitingLinkID = false;
        if (ok) account->UpdateAccountLinkID(fb->UserID(), {});
    });
    // Looked up after Authenticate, since that call is what brings up the sheet.
    if (TesraIdSheet* sheet = TesraIdSheet::Current()) sheet->notice = MESSAGE;
}
