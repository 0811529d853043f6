#include "app/ServerTransport.h"

#include <utility>

#include "engine/tasks/TaskRunner.h"
#include "net/ServerUtils.h"

namespace Tesra {

Pellix::AccountManager::ServerPut ServerTransport::Put(engine::TaskRunner& runner,
                                                      std::function<std::string()> authorization) {
    return [&runner, authorization](const std::string& url, const Pellix::Document& body,
                                    std::function<void(const Pellix::AccountManager::ServerReply&)> done) {
        engine::WebHeaders headers;
        if (authorization)
            if (std::string a = authorization(); !a.empty()) headers.emplace_back("Authorization", std::move(a));
        runner.start(Pellix::ServerUtils::PUT(url, Pellix::Value(body),
                                              [done = std::move(done)](engine::WebResponse& r) {
                                                  Pellix::AccountManager::ServerReply reply;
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

Tesra::Sdk::TesraIdClient::Post ServerTransport::TesraIdPost(engine::TaskRunner& runner) {
    return [&runner](const std::string& url, const std::string& body, const std::string& bearer,
                     std::function<void(const Tesra::Sdk::TesraIdClient::Reply&)> done) {
        engine::WebHeaders headers;
        if (!bearer.empty()) headers.emplace_back("Authorization", bearer);
        runner.start(Pellix::ServerUtils::POST(url, Pellix::ServerUtils::DeserializeData(body),
                                               [done = std::move(done)](engine::WebResponse& r) {
                                                   Tesra::Sdk::TesraIdClient::Reply reply;
                                                   reply.failed = r.networkError;
                                                   reply.status = r.status;
                                                   reply.body = std::move(r.body);
                                                   done(reply);
                                               },
                                               std::move(headers)),
                     "Tesra ID request");
    };
}

} // namespace Tesra
