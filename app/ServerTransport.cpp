#include "app/ServerTransport.h"

#include <memory>
#include <utility>

#include "engine/net/WebClient.h"

namespace Tesra {

Pellix::AccountManager::ServerPut ServerTransport::Put() {
    return [](const std::string& url, const std::string& body,
              std::function<void(const Pellix::AccountManager::ServerReply&)> done) {
        engine::WebRequest request = engine::WebRequest::put(url, body, "application/json");
        request.timeoutSeconds = TIMEOUT_SECONDS;
        engine::WebClient::shared()
            .send(std::move(request),
                  [done = std::move(done)](engine::WebResponse& r) {
                      Pellix::AccountManager::ServerReply reply;
                      reply.failed = !r.ok();
                      reply.status = r.status;
                      reply.body = std::move(r.body);
                      reply.error = r.error;
                      done(reply);
                  })
            .detach();
    };
}

} // namespace Tesra
