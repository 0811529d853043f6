#pragma once
// Opens a URL (a web page, a mailto: message) with the desktop's handler:
// xdg-open is started with the URL as its one argument, directly, never
// through a shell, and reaped when it ends. False when it could not start.

#include <string>

namespace Tesra {

struct UrlOpener {
    static bool Open(const std::string& url);
};

} // namespace Tesra
