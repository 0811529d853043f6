/*
 * Signs a player in through HTTP callbacks it is given and holds the session in memory and on
 * disk. SignIn() opens the sheet, each answer goes to attempt(), and a good reply ends in keep(),
 * which changes the session in both places; SignOut() uses keep() too, with no session.
 * SetServer() has to come before any request, while Load() needs only the data folder.
 */
#include "platform/sdk/TesraIdClient.h"

#include "core/Convert.h"
#include "core/Log.h"
#include "core/TesraIdRules.h"
#include "engine/storage/Storage.h"

#include <filesystem>

namespace Tesra::Sdk {

namespace {

// A missing key and a value that is not a string both give "", so callers have one case to test.
std::string field(const Pellix::Document& d, const char* key) {
    const Pellix::Value* v = d.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

// The error text of a refusal, or a plain one when the server gave none.
std::string problemOf(const TesraIdClient::Reply& r) {
    // A failed reply that still carries a status goes on to the checks below; a 500 without an
    // error text gives "Signing in failed (HTTP 500)."
    if (r.failed && r.status == 0) return "The Tesra ID server cannot be reached. Try again later.";
    Pellix::Value v = Pellix::Convert::jsonDecode(r.body);
    if (v.isDocument())
        if (std::string e = field(v.asDocument(), "error"); !e.empty()) return e;
    if (r.status == 413) return "The name or password is too long.";
    return "Signing in failed (HTTP " + std::to_string(r.status) + ").";
}

} // namespace

// Each path added later starts with a slash, so a base ending in "//" loses both.
void TesraIdClient::SetServer(std::string baseUrl, Post post, Get get) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    _baseUrl = std::move(baseUrl);
    _post = std::move(post);
    _get = std::move(get);
}

void TesraIdClient::FetchProfile(const std::string& linkId, std::function<void(const Profile*)> done) const {
    // A link id is a compact GUID: it goes into the URL as it stands.
    const bool usable = !linkId.empty() && linkId.size() <= 64 &&
                        linkId.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
    // Here done runs before the call returns, otherwise from the reply. The character check lets
    // the id join the query without escaping.
    if (!usable || !_get || _baseUrl.empty()) return done(nullptr);
    _get(_baseUrl + "/api/tesraid/profile?linkid=" + linkId, [done = std::move(done)](const Reply& r) {
        Pellix::Value v = r.failed || r.status != 200 ? Pellix::Value() : Pellix::Convert::jsonDecode(r.body);
        if (!v.isDocument()) {
            Pellix::Log::Warning("TesraIdClient: no profile (HTTP " + std::to_string(r.status) + ")");
            return done(nullptr);
        }
        // The profile lives only as long as this call, so done must copy what it wants to keep.
        const Profile p{field(v.asDocument(), "name"), field(v.asDocument(), "picture")};
        done(&p);
    });
}

void TesraIdClient::Load() {
    _session.reset();
    auto text = engine::Storage::readFile(engine::Storage::dataDir() / SESSION_FILENAME);
    if (!text) return;
    Pellix::Value v = Pellix::Convert::jsonDecode(*text);
    if (v.isDocument()) {
        const Pellix::Document& d = v.asDocument();
        Session s{field(d, "linkid"), field(d, "name"), field(d, "picture"), field(d, "token")};
        // Only the link id and token are required; an empty name or picture still makes a session.
        if (!s.linkId.empty() && !s.token.empty()) {
            _session = std::move(s);
            return;
        }
    }
    Pellix::Log::Warning("TesraIdClient: the kept sign-in \"" + std::string(SESSION_FILENAME) +
                         "\" is not one; signed out");
}

// Memory changes first, so after a failed write the player stays signed in for this run. Without a
// session the file is removed, and the error code keeps that from throwing.
void TesraIdClient::keep(std::optional<Session> session) {
    _session = std::move(session);
    const auto path = engine::Storage::dataDir() / SESSION_FILENAME;
    if (!_session) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return;
    }
    std::string bytes;
    {
        Pellix::Document d;
        d.set("linkid", _session->linkId);
        d.set("name", _session->name);
        d.set("picture", _session->picture);
        d.set("token", _session->token);
        bytes = Pellix::Convert::jsonEncode(d);
    }
    try {
        engine::AtomicFile::write(path, bytes);
    } catch (const std::exception& e) {
        Pellix::Log::Warning(std::string("TesraIdClient: the sign-in could not be kept: ") + e.what());
    }
}

std::string TesraIdClient::Bearer() const { return _session ? "Bearer " + _session->token : std::string(); }

void TesraIdClient::SignIn(std::function<void(bool, const std::string&)> done) {
    if (!sheet) {
        Pellix::Log::Warning("TesraIdClient: no sign-in sheet; the sign-in is cancelled");
        if (done) done(false, "");
        return;
    }
    // done is copied, not moved, because the sheet may answer again after a refusal and each
    // attempt needs it.
    sheet([this, done](std::optional<Credentials> c) {
        if (!c) {
            if (done) done(false, "");
            return;
        }
        attempt(*c, done);
    });
}

// A refusal goes to showProblem and leaves done uncalled; success keeps the session, closes the
// sheet and calls done. The rule checks come first, so a bad name or password sends nothing.
void TesraIdClient::attempt(const Credentials& c, std::function<void(bool, const std::string&)> done) {
    auto refuse = [this](const std::string& why) {
        if (showProblem) showProblem(why);
    };
    if (auto why = Pellix::TesraIdRules::nameProblem(c.name)) return refuse(*why);
    if (auto why = Pellix::TesraIdRules::passwordProblem(c.password)) return refuse(*why);
    if (!_post || _baseUrl.empty()) return refuse("No Tesra ID server is configured.");
    Pellix::Document body;
    body.set("name", c.name);
    body.set("password", c.password);
    if (c.create && !c.picture.empty()) body.set("picture", c.picture);
    const std::string url = _baseUrl + (c.create ? "/api/tesraid/register" : "/api/tesraid/login");
    _post(url, Pellix::Convert::jsonEncode(body), "", [this, done, refuse](const Reply& r) {
        Pellix::Value v = r.failed || r.status != 200 ? Pellix::Value() : Pellix::Convert::jsonDecode(r.body);
        if (!v.isDocument()) return refuse(problemOf(r));
        const Pellix::Document& d = v.asDocument();
        Session s{field(d, "linkid"), field(d, "name"), field(d, "picture"), field(d, "token")};
        if (s.linkId.empty() || s.token.empty()) return refuse("The Tesra ID server gave an answer without a session.");
        keep(s);
        if (closeSheet) closeSheet();
        // The token is left out of the profile handed to the caller.
        Pellix::Document profile;
        profile.set("linkid", s.linkId);
        profile.set("name", s.name);
        profile.set("picture", s.picture);
        if (done) done(true, Pellix::Convert::jsonEncode(profile));
    });
}

void TesraIdClient::SignOut() {
    if (!_session) return;
    // Read before keep() drops the session, after which Bearer() is empty. The sign-out holds here
    // whatever the server answers.
    const std::string bearer = Bearer();
    keep(std::nullopt);
    if (_post && !_baseUrl.empty()) _post(_baseUrl + "/api/tesraid/logout", "{}", bearer, [](const Reply&) {});
}

} // namespace Tesra::Sdk
