#pragma once
// Holds the data folder for one running game.
//
// Two games writing one data folder would each keep their own copy of the
// account and overwrite the other's saves. The game takes an exclusive
// advisory lock (flock) on the file "tesra.lock" in the data folder at
// start-up and holds it until the process ends; the kernel drops it when
// the process dies, so a crash never leaves the folder locked.
//
//   engine::DataDirLock lock;
//   if (!lock.acquire(engine::Storage::dataDir())) { "already running"; exit }

#include <filesystem>

namespace engine {

class DataDirLock {
public:
    static constexpr const char* FILE_NAME = "tesra.lock";

    DataDirLock() = default;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock();

    // Takes the lock without waiting (creating the folder and the lock file
    // when needed). False when another process holds it; std::system_error
    // when the file cannot be opened at all.
    bool acquire(const std::filesystem::path& dataDir);
    void release();
    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

} // namespace engine
