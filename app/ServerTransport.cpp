#include "app/ServerTransport.h"

#include <utility>

#include "engine/tasks/TaskRunner.h"
#include "net/ServerUtils.h"

namespace Tesra {

Pellix::AccountManager::ServerPut ServerTransport::Put(engine::TaskRunner& runner) {
    return [&runner](const std::string& url, const Pellix::Document& body,
                     std::function<void(const Pellix::AccountManager::ServerReply&)> done) {
        runner.start(Pellix::ServerUtils::PUT(url, Pellix::Value(body),
                                              [done = std::move(done)](engine::WebResponse& r) {
                                                  Pellix::AccountManager::ServerReply reply;
                                                  reply.failed = !r.ok();
                                                  reply.status = r.status;
                                                  reply.body = std::move(r.body);
                                                  reply.error = r.error;
                                                  done(reply);
                                              }),
                     "AccountManager request");
    };
}

} // namespace Tesra
