#pragma once
// The engine's persistent key/value preferences: string keys to string
// values, kept in one file ("preferences.json", a JSON object) in the data
// folder (Storage::dataDir()).
//
// Reads and writes work on an in-memory copy loaded from the file at first
// use (and again whenever the data folder changes). save() writes the whole
// file with AtomicFile::write, so once it returns the preferences survive the
// process being killed; a power cut falls back to the previous file, never to
// a torn one. A missing or unreadable file reads as no preferences.
//
// Thread-safe (one lock); the game calls it from the main thread.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Preferences {
public:
    static constexpr const char* kFileName = "preferences.json";

    static std::optional<std::string> getString(std::string_view key);
    static bool hasKey(std::string_view key);
    // Changes the in-memory preferences; save() writes them.
    static void setString(std::string_view key, std::string_view value);
    static void deleteKey(std::string_view key);
    // Writes the preferences file now (atomically). Throws std::system_error
    // when the file cannot be written; the in-memory values stay changed.
    static void save();
    // Forgets the in-memory copy; the next access reads the file again.
    static void reload();
};

} // namespace engine
