// The server's request and frame handlers against untrusted bytes: whatever
// arrives, a handler answers (or drops the frame) and never crashes, and an
// answer is always JSON or empty. One store (a temporary SQLite file) serves
// every input, so inputs also meet the state earlier ones left.
//
// Input: a first line "WS" sends the rest, line by line, as frames of one
// stream connection; otherwise the first line is "METHOD TARGET" and the
// rest is the request body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "server/ChangeWatcher.h"
#include "server/FeedHub.h"
#include "server/Http.h"
#include "server/Router.h"
#include "server/Routes.h"
#include "server/ServerLog.h"
#include "server/Services.h"
#include "server/StreamFeeds.h"
#include "server/StreamSession.h"
#include "server/WebSocket.h"
#include "server/store/Store.h"

using namespace tesra::server;

namespace {

class NullConnection : public WebSocketConnection {
public:
    void send(std::string text) override {
        if (nlohmann::json::parse(text, nullptr, false).is_discarded()) std::abort();  // the server sent non-JSON
    }
    void close() override {}
    const std::string& remote() const override { return _remote; }
    size_t queuedBytes() const override { return 0; }

private:
    std::string _remote = "127.0.0.1:1";
};

struct World {
    std::filesystem::path dir;
    std::unique_ptr<store::Store> db;
    std::unique_ptr<ChangeWatcher> watcher;
    std::unique_ptr<Services> services;
    Router router;
    std::unique_ptr<FeedHub> hub;
    std::unique_ptr<StreamServices> stream;

    World() {
        log::setInfoEnabled(false);
        std::string tmpl = (std::filesystem::temp_directory_path() / "tesra-fuzz-server-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        db = store::openSqliteStore(dir / "server.sqlite");
        watcher = std::make_unique<ChangeWatcher>(db->changes());
        services = std::make_unique<Services>(Services{*db, *watcher});
        registerRoutes(router, *services);
        hub = std::make_unique<FeedHub>(
            [this](const std::string& p, const std::string& u) { return feedDocument(*db, p, u); });
        stream = std::make_unique<StreamServices>(StreamServices{db->stream(), *hub, [] { return int64_t{1'700'000'000'000}; }, [] {}});
    }
};

World& world() {
    static World w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nl = input.find('\n');
    const std::string_view head = input.substr(0, nl);
    const std::string_view rest = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    if (head == "WS") {
        auto conn = std::make_shared<NullConnection>();
        StreamSession session(*w.stream, conn);
        size_t start = 0;
        while (start <= rest.size()) {
            const size_t end = rest.find('\n', start);
            session.onText(rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        w.hub->changedAll();
        session.onClose();
        return 0;
    }
    HttpRequest request;
    const size_t space = head.find(' ');
    request.method = std::string(head.substr(0, space));
    request.target = space == std::string_view::npos ? "/" : std::string(head.substr(space + 1));
    request.body = std::string(rest);
    request.remote = "127.0.0.1:1";
    try {
        parseTarget(request);
    } catch (const BadRequest&) {
        return 0;
    }
    const HttpResponse response = w.router.handle(request);
    if (response.status >= 500) std::abort();  // an input the handlers did not expect
    return 0;
}
