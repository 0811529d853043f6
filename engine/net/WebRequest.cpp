/*
 * Builds web requests, looks up response headers and turns local paths into file URLs. get() and
 * put() start from a default request and move their arguments in; post() goes through put() and
 * changes only the method, so the two share one setup.
 */
#include "engine/net/WebRequest.h"

#include <cctype>

namespace engine {

WebRequest WebRequest::get(std::string url) {
    WebRequest r;
    r.url = std::move(url);
    return r;
}

WebRequest WebRequest::put(std::string url, std::string body, std::string contentType) {
    WebRequest r;
    r.url = std::move(url);
    r.method = "PUT";
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

WebRequest WebRequest::post(std::string url, std::string body, std::string contentType) {
    WebRequest r = put(std::move(url), std::move(body), std::move(contentType));
    r.method = "POST";
    return r;
}

const std::string* WebResponse::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (k.size() != name.size()) continue;
        bool same = true;
        // The casts are needed because tolower is undefined for negative values, which bytes above
        // 127 become where char is signed.
        for (size_t i = 0; i < k.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(k[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return &v;
    }
    return nullptr;
}

std::string fileUrl(const std::filesystem::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string p = std::filesystem::absolute(path).lexically_normal().generic_string();
    std::string out = "file://";
    for (const char ch : p) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // A space, 0x20, becomes %20: its high four bits pick the digit 2 and its low four
            // bits pick 0.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace engine
