#pragma once
// TesraIdClient — the social sign-in of the desktop: a Tesra ID served by
// tesra-server ("/api/tesraid/..."). Signing in asks the player for a
// profile name and password on the sign-in sheet (a new ID also picks a
// picture from the game's avatar set), checks them with the same rules the
// server applies, and sends them once; the answer's session (link id,
// profile name, picture and the session token) is kept in the file
// "TesraID" of the data folder (replaced atomically) until the player signs
// out, so the next start is signed in again.
//
//   client.SetServer(baseUrl, post);          // the HTTP way to the server
//   client.sheet = [](std::function<void(std::optional<Credentials>)> answer) { ... };
//   client.Load();
//   client.SignIn([](bool ok, const std::string& text) { ... });
//   client.Bearer();                           // "Bearer <token>" for requests of the signed-in player
//   client.FetchProfile(linkId, [](const TesraIdClient::Profile* p) { ... });   // another player's
//
// No game knowledge: the account link and its reward are the wrapper's
// callers' business (PellixFB, the connect button).

#include <functional>
#include <optional>
#include <string>

namespace Tesra::Sdk {

class TesraIdClient {
public:
    static constexpr const char* SESSION_FILENAME = "TesraID";

    struct Session {
        std::string linkId, name, picture, token;
    };
    struct Credentials {
        bool create = false;  // a new ID (else sign in to an existing one)
        std::string name, password, picture;
    };
    struct Reply {
        bool failed = true;  // no answer at all
        long status = 0;
        std::string body;
    };
    // POSTs `body` (JSON) to `url` with the Authorization header `bearer`
    // when it is not empty; `done` gets the outcome on the main thread.
    using Post = std::function<void(const std::string& url, const std::string& body, const std::string& bearer,
                                    std::function<void(const Reply&)> done)>;
    // GETs `url`; `done` gets the outcome on the main thread.
    using Get = std::function<void(const std::string& url, std::function<void(const Reply&)> done)>;
    // Asks the player; `answer(nullopt)` is a cancelled sign-in. The sheet
    // may call `answer` again after a refusal (see showProblem).
    using Sheet = std::function<void(std::function<void(std::optional<Credentials>)> answer)>;
    Sheet sheet;
    // Tells the open sheet why the last attempt was refused.
    std::function<void(const std::string& problem)> showProblem;
    // Closes the sheet after a sign-in.
    std::function<void()> closeSheet;

    void SetServer(std::string baseUrl, Post post, Get get = {});
    // Reads the kept session (a file that is not one is ignored with a warning).
    void Load();

    // Shows the sheet and signs in with what the player gives. `done(true,
    // profile JSON)` once signed in; `done(false, "")` when cancelled.
    // Refusals (a wrong password, a name that is taken, rules) stay on the
    // sheet for another try.
    void SignIn(std::function<void(bool ok, const std::string& text)> done);
    // Ends the session here and on the server.
    void SignOut();

    bool IsSignedIn() const { return _session.has_value(); }
    const std::optional<Session>& CurrentSession() const { return _session; }
    // "Bearer <token>", or "" when signed out.
    std::string Bearer() const;

    // Another player's name and picture name, as the server answers them
    // (untrusted), by link id; `done(nullptr)` when there is none, the id is
    // not a link id, or the server cannot be reached.
    struct Profile {
        std::string name, picture;
    };
    void FetchProfile(const std::string& linkId, std::function<void(const Profile*)> done) const;

private:
    void attempt(const Credentials& c, std::function<void(bool, const std::string&)> done);
    void keep(std::optional<Session> session);

    std::string _baseUrl;
    Post _post;
    Get _get;
    std::optional<Session> _session;
};

} // namespace Tesra::Sdk
