#pragma once
// TesraIdSignInAgain — the game server refuses the requests of an account
// linked to a Tesra ID (401) when this computer's kept sign-in is lost or has
// ended. The player is then shown the sign-in sheet, with the reason; the
// account and its unsent changes stay as they are, and once signed in the
// account is resolved again through its link, so the changes go out.
// GameApp asks this at most once a run.

class TesraIdSignInAgain {
public:
    static constexpr const char* MESSAGE = "Your Tesra ID sign-in has ended. Sign in again to keep your progress saved online.";

    // Opens the sheet (through the social wrapper) for the linked account.
    static void Ask();
};
