/*
 * Describes the machine to the rest of the program: system and model names, screen, locale and a
 * stable device id. Most answers are read afresh from system files, uname or the environment on
 * each call. The screen is whatever setScreen last stored, and the id is computed once and cached.
 * One mutex guards the stored screen, the id cache and the machine id override.
 */
#include "engine/device/Device.h"

#include "engine/storage/Storage.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace engine {

namespace {

std::mutex g_m;
Device::Screen g_screen;
std::filesystem::path g_machineIdFile;  // empty: the system's
std::string g_deviceId;                 // cached

std::string trim(std::string s) {
    // Takes unsigned char because isspace is undefined for negative char values, which UTF-8 bytes
    // can be.
    auto sp = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), sp));
    // base() of the reverse iterator points just past the last non-space character, so only the
    // tail is erased.
    s.erase(std::find_if_not(s.rbegin(), s.rend(), sp).base(), s.end());
    return s;
}

// A file that cannot be read and one holding only blanks both come back as an empty string.
std::string readTrimmed(const std::filesystem::path& p) {
    auto text = Storage::readFile(p);
    return text ? trim(*text) : std::string();
}

// PRETTY_NAME from os-release, unquoted.
std::string distribution() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        auto text = Storage::readFile(path);
        if (!text) continue;
        size_t pos = 0;
        while (pos < text->size()) {
            size_t end = text->find('\n', pos);
            if (end == std::string::npos) end = text->size();
            std::string line = text->substr(pos, end - pos);
            pos = end + 1;
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test. A file without the key falls through to the next path.
            if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
            std::string v = trim(line.substr(12));
            // The length check keeps a lone quote from matching itself as both the opening and the
            // closing one.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// Rejects filler that firmware reports in place of a real name. The whole string must match,
// ignoring case: "OEM" is dropped but "OEM Tower" is kept.
bool meaningful(const std::string& s) {
    static const char* placeholders[] = {"to be filled by o.e.m.", "system product name", "system manufacturer",
                                         "default string", "not specified", "none", "o.e.m.", "oem"};
    std::string l = s;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l.empty()) return false;
    for (const char* p : placeholders)
        if (l == p) return false;
    return true;
}

std::string localeName() {
    // The POSIX order of precedence; a variable that is set but empty counts as unset.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

// "en_US.UTF-8@euro" -> {"en", "US"}.
std::pair<std::string, std::string> splitLocale(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    size_t us = name.find('_');
    std::string_view lang = name.substr(0, us);
    std::string_view country = us == std::string_view::npos ? std::string_view() : name.substr(us + 1);
    auto allOf = [](std::string_view s, int (*pred)(int)) {
        return std::all_of(s.begin(), s.end(), [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
    };
    std::string l, c;
    // Names such as "C" and "POSIX" fail the length test and give two empty strings. The country
    // is looked at only after a valid language.
    if ((lang.size() == 2 || lang.size() == 3) && allOf(lang, std::isalpha)) {
        for (char ch : lang) l += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Accepts two letters or a three-digit area code: "es_419" gives {"es", "419"}, while
        // "en_USA" keeps "en" and drops the country.
        if ((country.size() == 2 && allOf(country, std::isalpha)) || (country.size() == 3 && allOf(country, std::isdigit)))
            for (char ch : country) c += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return {l, c};
}

std::string hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // High half first: byte 0xAF gives 'a' (10) and then 'f' (15).
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string machineId() {
    // With an override set, the system files are not consulted, even if the override turns out
    // empty.
    if (!g_machineIdFile.empty()) return readTrimmed(g_machineIdFile);
    for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id = readTrimmed(p);
        // "uninitialized" is what systemd writes before an id has been assigned; it would be the
        // same on many machines.
        if (!id.empty() && id != "uninitialized") return id;
    }
    return {};
}

// A random stand-in for a missing machine id, made once and kept.
std::string storedRandomId() {
    const std::filesystem::path file = Storage::dataDir() / "device_id";
    std::string id = readTrimmed(file);
    if (!id.empty()) return id;
    unsigned char bytes[16];
    // Without random bytes nothing is stored, and the empty result lets a later call try again.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    id = hex(bytes, sizeof bytes);
    try {
        std::filesystem::create_directories(file.parent_path());
        AtomicFile::write(file, id + "\n");
    } catch (const std::exception& e) {
        // A failed write is not fatal: the new id still serves this process through deviceId's
        // cache, but the next run will make a different one.
        std::cerr << "[device] cannot keep the device id: " << e.what() << std::endl;
    }
    return id;
}

} // namespace

std::string Device::osDescription() {
    std::string out;
    utsname u{};
    if (::uname(&u) == 0)
        out = std::string(u.sysname) + " " + u.release;
    else
        out = "Linux";
    std::string distro = distribution();
    if (!distro.empty()) out += " / " + distro;
    return out;
}

std::string Device::deviceModel() {
    std::string vendor = readTrimmed("/sys/class/dmi/id/sys_vendor");
    std::string product = readTrimmed("/sys/class/dmi/id/product_name");
    // The product name decides: a vendor alone is not used, and without a usable product the
    // result is like "Linux PC (x86_64)".
    if (meaningful(product)) return meaningful(vendor) ? vendor + " " + product : product;
    utsname u{};
    std::string arch = ::uname(&u) == 0 ? u.machine : "";
    return arch.empty() ? "Linux PC" : "Linux PC (" + arch + ")";
}

std::string Device::platformName() { return "linux"; }

Device::Screen Device::screen() {
    std::lock_guard lk(g_m);
    // Copied under the lock, so width, height and dpi come from the same setScreen call.
    return g_screen;
}

void Device::setScreen(int width, int height, double dpi) {
    std::lock_guard lk(g_m);
    g_screen = Screen{width, height, dpi};
}

std::string Device::localeCountry() { return countryOf(localeName()); }
std::string Device::localeLanguage() { return languageOf(localeName()); }
std::string Device::countryOf(std::string_view localeName) { return splitLocale(localeName).second; }
std::string Device::languageOf(std::string_view localeName) { return splitLocale(localeName).first; }

// Derives the id as an HMAC-SHA256 keyed with the machine id over a fixed text, so the same
// machine id gives the same result without being shown itself. The first 16 of the 32 bytes are
// kept, giving 32 hex digits. Changing the text or the length would change every device's id.
std::string Device::deviceIdFor(std::string_view machineId) {
    static const char app[] = "tesra";
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), machineId.data(), static_cast<int>(machineId.size()),
              reinterpret_cast<const unsigned char*>(app), sizeof app - 1, mac, &len) ||
        len < 16)
        return {};
    return hex(mac, 16);
}

std::string Device::deviceId() {
    // Held across the file work too, so two threads cannot each create and store a random id.
    std::lock_guard lk(g_m);
    if (g_deviceId.empty()) {
        std::string id = machineId();
        if (id.empty()) id = storedRandomId();
        // A random id goes through the same derivation as a real one. If no id could be had, the
        // cache stays empty and the next call starts over.
        if (!id.empty()) g_deviceId = deviceIdFor(id);
    }
    return g_deviceId;
}

void Device::setMachineIdFile(const std::filesystem::path& path) {
    std::lock_guard lk(g_m);
    g_machineIdFile = path;
    // Drops the cached id so that the next deviceId() reads the new source. An empty path goes
    // back to the system's files.
    g_deviceId.clear();
}

} // namespace engine
