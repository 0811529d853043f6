#pragma once
// Where the game keeps things, and how it writes them.
//
// Data folder: $TESRA_DATA_DIR, else $XDG_DATA_HOME/tesra, else
// ~/.local/share/tesra (created on first use). Assets folder: $TESRA_ASSETS_DIR,
// else the assets/ folder the build was configured with.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

namespace fs = std::filesystem;

class Storage {
public:
    static fs::path dataDir();
    static fs::path assetsDir();
    // Overrides (the --data-dir flag, tests). An empty path restores the default.
    static void setDataDir(const fs::path& dir);
    static void setAssetsDir(const fs::path& dir);

    // Whole-file read. nullopt when the file does not exist or cannot be read.
    static std::optional<std::string> readFile(const fs::path& path);
};

// Atomic replacement of a whole file.
//
// write() puts the bytes in a temporary file next to the target and renames it
// over the target before returning, so the target always holds either the old
// or the new contents, and a process killed right after write() returns keeps
// the new ones. The fsync of the new file and of its folder runs on a
// background thread so that the frame never waits for the disk. Until it has
// run, a power cut may fall back to the previous contents. On a journalled
// filesystem that orders a replacing rename after the new file's data (ext4's
// default data=ordered with auto_da_alloc, the usual desktop case) the file is
// never empty or torn; a filesystem without that ordering may, in the moment
// between the rename and the fsync, lose the new contents to zeros.
class AtomicFile {
public:
    // Throws std::system_error (with the path in the message) when the
    // temporary file cannot be created or written or the rename fails; the
    // target is then untouched.
    static void write(const fs::path& path, std::string_view bytes);
    // Blocks until every write so far has been synced to the disk.
    static void syncAll();
    // Number of writes whose fsync has not run yet.
    static size_t pendingSyncs();
    // Off: write() syncs on the calling thread instead (tools, shutdown).
    static void setBackgroundSync(bool on);
    // Deletes the temporary files that writes of processes no longer running
    // left in `dir` (a process killed between creating and renaming one).
    // Returns how many were removed.
    static size_t removeStaleTemporaries(const fs::path& dir);
};

} // namespace engine
