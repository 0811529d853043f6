/*
 * Adapts the web request helpers to the callback shapes that the account store and the Tesra ID
 * client expect. Put, TesraIdPost and TesraIdGet send nothing themselves: they return functions
 * that start one task on the runner per call. When the response arrives, a completion callback
 * copies or moves its fields into the client's reply type and calls done. AcceptInviteCode sends
 * at once and turns the response into a text for the player. The returned functions hold the
 * runner by reference, so it must outlive them.
 */
#include "app/ServerTransport.h"

#include <utility>

#include "engine/tasks/TaskRunner.h"
#include "core/Convert.h"
#include "core/PercentEncoding.h"
#include "net/ServerUtils.h"

namespace Tesra {

Pellix::AccountManager::ServerPut ServerTransport::Put(engine::TaskRunner& runner,
                                                      std::function<std::string()> authorization) {
    // The authorization function is captured, not its result, and is asked again for each request,
    // so a sign-in that changes between two requests is picked up by the second.
    return [&runner, authorization](const std::string& url, const Pellix::Document& body,
                                    std::function<void(const Pellix::AccountManager::ServerReply&)> done) {
        engine::WebHeaders headers;
        // Both a missing function and an empty answer leave the header out.
        if (authorization)
            if (std::string a = authorization(); !a.empty()) headers.emplace_back("Authorization", std::move(a));
        runner.start(Pellix::ServerUtils::PUT(url, Pellix::Value(body),
                                              [done = std::move(done)](engine::WebResponse& r) {
                                                  Pellix::AccountManager::ServerReply reply;
                                                  // Any response that is not ok() counts as failed
                                                  // here, unlike the Tesra ID replies, where only a
                                                  // network error does.
                                                  reply.failed = !r.ok();
                                                  reply.status = r.status;
                                                  reply.body = std::move(r.body);
                                                  reply.error = r.error;
                                                  done(reply);
                                              },
                                              std::move(headers)),
                     "AccountManager request");
    };
}

namespace {

// A Tesra ID answer as the client reads it: its status and body.
Pellix::ServerUtils::CompletionCallback tesraIdReply(std::function<void(const Tesra::Sdk::TesraIdClient::Reply&)> done) {
    return [done = std::move(done)](engine::WebResponse& r) {
        Tesra::Sdk::TesraIdClient::Reply reply;
        // An HTTP error is still an answer: a 400 response arrives with failed false, status 400
        // and its body, so the client can read the reason. Callers must check the status as well.
        reply.failed = r.networkError;
        reply.status = r.status;
        reply.body = std::move(r.body);
        done(reply);
    };
}

} // namespace

Tesra::Sdk::TesraIdClient::Post ServerTransport::TesraIdPost(engine::TaskRunner& runner) {
    return [&runner](const std::string& url, const std::string& body, const std::string& bearer,
                     std::function<void(const Tesra::Sdk::TesraIdClient::Reply&)> done) {
        engine::WebHeaders headers;
        // The value goes into the header exactly as given, so it must already carry its scheme; an
        // empty one sends the request without the header.
        if (!bearer.empty()) headers.emplace_back("Authorization", bearer);
        // The client hands over its body as text, while POST takes a value, so the text is parsed
        // first.
        runner.start(Pellix::ServerUtils::POST(url, Pellix::ServerUtils::DeserializeData(body), tesraIdReply(std::move(done)),
                                               std::move(headers)),
                     "Tesra ID request");
    };
}

Tesra::Sdk::TesraIdClient::Get ServerTransport::TesraIdGet(engine::TaskRunner& runner) {
    return [&runner](const std::string& url, std::function<void(const Tesra::Sdk::TesraIdClient::Reply&)> done) {
        runner.start(Pellix::ServerUtils::GET(url, tesraIdReply(std::move(done))), "Tesra ID request");
    };
}

void ServerTransport::AcceptInviteCode(engine::TaskRunner& runner, const std::string& baseUrl, const std::string& accountId,
                                       const std::string& code, std::function<void(bool, const std::string&)> done) {
    Pellix::Document body;
    body.set("code", code);
    // The account ID is encoded because characters such as & or # would otherwise end the query
    // value early.
    const std::string url = baseUrl + "/api/friend/accept?accountid=" + Pellix::PercentEncoding::encode(accountId);
    runner.start(Pellix::ServerUtils::POST(url, Pellix::Value(body),
                                           [done = std::move(done)](engine::WebResponse& r) {
                                               if (r.ok()) return done(true, ACCEPTED_TEXT);
                                               Pellix::Value v = Pellix::Convert::jsonDecode(r.body);
                                               // This points into v, which must therefore stay
                                               // alive until the text has been passed on. A body
                                               // that is not a document gives null.
                                               const Pellix::Value* e = v.isDocument() ? v.asDocument().find("error") : nullptr;
                                               if (e && e->isString() && !e->asString().empty()) return done(false, e->asString());
                                               // Reached when the server gave no usable reason. A
                                               // network error has no meaningful status, so it gets
                                               // its own text; a 500 reads "The code could not be
                                               // accepted (HTTP 500)."
                                               done(false, r.networkError ? "The game server cannot be reached. Try again later."
                                                                          : "The code could not be accepted (HTTP " +
                                                                                std::to_string(r.status) + ").");
                                           }),
                 "invitation code");
}

} // namespace Tesra
