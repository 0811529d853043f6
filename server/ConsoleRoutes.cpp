// /console: the operator console's sign-in, pages and static files. The
// pages are plain HTML from the console folder (Services::consoleDir); their
// scripts fetch the JSON of /console/api/ (server/ConsoleApi.cpp) and show
// every value as text.

#include <fstream>
#include <memory>
#include <sstream>

#include "server/ConsoleApi.h"
#include "server/ConsoleAuth.h"
#include "server/Router.h"
#include "server/Routes.h"
#include "server/Services.h"
#include "server/UnixTime.h"

namespace tesra::server {

namespace {

// The pages: each is page.html around its own part (NAME.html) and script
// (static/NAME.js); the telemetry page also loads the chart library.
struct Page {
    // The name serves as the URL under /console/, as the stem of NAME.html and static/NAME.js, and
    // as the {{page}} text, so a rename here needs both files renamed too.
    const char* name;
    // Put into the page as raw HTML, so it must be escaped here already, as with "&amp;".
    const char* title;
    bool charts;
};
constexpr Page kPages[] = {{"events", "Live events", false},
                           {"content", "Versions &amp; assets", false},
                           {"player", "Player", false},
                           {"telemetry", "Telemetry", true}};

// Gives nullopt when the file cannot be opened; an empty file gives "". Binary mode keeps the
// bytes of images as they are.
std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The search goes on after the inserted text, so a `with` that contains `what` is not expanded
// again. `what` must not be empty, or the loop would never end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Static file names: letters, digits, '-', '_' and one or more dots inside.
bool isStaticName(std::string_view name) {
    // With no '/' among the allowed characters and no "..", a name cannot lead out of the static
    // folder. "uPlot.iife.min.js" passes; "", ".x", "a..b" and "a/b" do not.
    if (name.empty() || name.size() > 64 || name.front() == '.' || name.find("..") != std::string_view::npos)
        return false;
    return name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
           std::string_view::npos;
}

// The endings are matched with case, so "a.JS" is served as application/octet-stream.
std::string contentTypeOf(std::string_view name) {
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".svg")) return "image/svg+xml";
    if (name.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

HttpResponse notInstalled() {
    return HttpResponse::text("The console's files are not installed with this server (see --console-dir).\n", 503);
}

// Clearing needs the same name and path as setting, or the browser would keep the old cookie;
// Max-Age=0 makes it expire at once. Path=/console covers the pages, the static files and the API
// alike.
std::string sessionCookie(const std::string& value, bool clear) {
    return std::string(ConsoleSessions::kCookie) + "=" + value + "; Path=/console; HttpOnly; SameSite=Strict" +
           (clear ? "; Max-Age=0" : "");
}

// The form field `name` of an application/x-www-form-urlencoded body.
std::string formField(const std::string& body, std::string_view name) {
    // A form body has the syntax of a query string, so it is set behind a "?" and read by the
    // query parser. An absent field gives "".
    HttpRequest fields;
    fields.target = "?" + body;
    parseTarget(fields);
    return std::string(fields.param(name).value_or(""));
}

} // namespace

// Makes one ConsoleSessions, which every copy of `guard` in the handlers shares. `services` is
// captured by reference and must outlive the router's handlers; the folder's path is copied.
void registerConsoleRoutes(Router& router, Services& services) {
    const ConsoleGuard guard(std::make_shared<ConsoleSessions>());
    const std::filesystem::path dir = services.consoleDir;

    router.add("GET", "/console", [](const HttpRequest&) { return HttpResponse::redirect("/console/events"); });

    router.add("GET", "/console/signin", [dir](const HttpRequest& r) {
        auto page = readFile(dir / "signin.html");
        auto style = readFile(dir / "static" / "console.css");
        // With an empty `dir` the paths above would be relative to the working directory, so
        // whatever was read there is dropped.
        if (dir.empty() || !page || !style) return notInstalled();
        // The style is written into the page because /console/static/ needs a session, which a
        // visitor has not got yet.
        replaceAll(*page, "/*style*/", *style);
        replaceAll(*page, "{{message}}", r.param("failed") ? "That is not the operator token." : "");
        HttpResponse response = HttpResponse::html(std::move(*page));
        addConsoleHeaders(response);
        return response;
    });

    // Not wrapped in guard.api, since there is no session or CSRF token before sign-in; the origin
    // is therefore checked here, ahead of the token.
    router.add("POST", "/console/signin", [&services, guard](const HttpRequest& r) {
        HttpResponse response;
        if (!sameOrigin(r)) {
            response = HttpResponse::error(403, "sign in from the console's own page");
        } else if (!isOperatorToken(services.store, formField(r.body, "token"))) {
            response = HttpResponse::redirect("/console/signin?failed=1");
        } else {
            // Only the id goes into the cookie. The CSRF token reaches the browser later, in the
            // pages built below.
            const auto session = guard.sessions().open(unixMillis());
            response = HttpResponse::redirect("/console/events");
            response.headers.emplace_back("Set-Cookie", sessionCookie(session.id, false));
        }
        addConsoleHeaders(response);
        return response;
    });

    router.add("POST", "/console/signout", guard.api([guard](const HttpRequest& r) {
        // guard.api has already required a live session, so the cookie names the one to end. The
        // answer then clears the cookie in the browser as well.
        guard.sessions().close(cookieValue(r, ConsoleSessions::kCookie));
        HttpResponse response = HttpResponse::json({{"result", "OK"}});
        response.headers.emplace_back("Set-Cookie", sessionCookie("", true));
        return response;
    }));

    for (const Page& p : kPages) {
        router.add("GET", std::string("/console/") + p.name,
                   guard.page([dir, p](const HttpRequest&, const std::string& csrf) {
                       // Both files are read anew on each request, so a changed page shows without
                       // a restart.
                       auto page = readFile(dir / "page.html");
                       auto main = readFile(dir / (std::string(p.name) + ".html"));
                       if (dir.empty() || !page || !main) return notInstalled();
                       const std::string script = std::string("<script src=\"/console/static/") + p.name + ".js\"></script>\n";
                       replaceAll(*page, "{{head}}",
                                  p.charts ? "<link rel=\"stylesheet\" href=\"/console/static/uPlot.min.css\">\n" : "");
                       replaceAll(*page, "{{scripts}}",
                                  (p.charts ? "<script src=\"/console/static/uPlot.iife.min.js\"></script>\n" : "") + script);
                       // The part goes in before {{title}}, {{page}} and {{csrf}} are filled, so
                       // it may use these three itself. A {{head}} or {{scripts}} inside it would
                       // stay as it is.
                       replaceAll(*page, "{{main}}", *main);
                       replaceAll(*page, "{{title}}", p.title);
                       replaceAll(*page, "{{page}}", p.name);
                       replaceAll(*page, "{{csrf}}", csrf);
                       return HttpResponse::html(std::move(*page));
                   }));
    }

    router.addPrefix("GET", "/console/static/", guard.api([dir](const HttpRequest& r) {
        // The route matches by this prefix, so the path is at least as long. The bare prefix
        // leaves "", which isStaticName refuses.
        const std::string_view name = std::string_view(r.path).substr(std::string_view("/console/static/").size());
        if (!isStaticName(name)) return HttpResponse::error(404, "no such file");
        auto content = dir.empty() ? std::nullopt : readFile(dir / "static" / std::string(name));
        if (!content) return HttpResponse::error(404, "no such file");
        HttpResponse response = HttpResponse::text(std::move(*content));
        response.contentType = contentTypeOf(name);
        return response;
    }));

    // The API gets the same guard, so a session opened by the sign-in above is valid there too.
    registerConsoleApi(router, services, guard);
}

} // namespace tesra::server
