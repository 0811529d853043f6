#pragma once
// Writes telemetry records as JSON lines into rotating chunk files in the
// data folder:
//
//   Pellix.LogStream.ChunkFile.<basename>.<creation time>.chunk
//
// The creation time is UTC Unix seconds as a plain decimal number, taken when
// the name is generated (at start-up and right after each rotation), so the
// names sort in the order the files were made. A file holds at most 51199
// bytes, except that one record bigger than that gets a file of its own; a
// file that has been idle for 15 whole seconds is closed. Each closed file is
// handed to the sender through its ChunkFileQueue.
//
// Records are appended with write() on a file descriptor that stays open
// between records: once WriteMessage returns, the line is in the kernel and
// survives the process being killed. A failed write is cut back off the file
// so that the file only ever holds whole lines.
//
// Main thread only. Time comes from engine::Clock::current().

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Pellix::LogStream {

class ChunkFileQueue;

class ChunkFileMessageWriter {
public:
    static constexpr std::int64_t MAX_FILE_BYTES = 51199;
    // A file with records is closed once more than this many seconds have
    // passed since its last write.
    static constexpr std::int64_t MAX_IDLE_SECONDS = 14;
    // At start-up only the newest files below this count are queued.
    static constexpr std::size_t MAX_QUEUED_OLD_FILES = 2500;

    static constexpr std::string_view FILE_PREFIX = "Pellix.LogStream.ChunkFile.";
    static constexpr std::string_view FILE_EXTENSION = ".chunk";

    // rootPath: the folder the chunk files live in.
    explicit ChunkFileMessageWriter(std::filesystem::path rootPath);
    // Closes an open file without handing it on: it stays on disk and is
    // queued at the next start.
    virtual ~ChunkFileMessageWriter();
    ChunkFileMessageWriter(const ChunkFileMessageWriter&) = delete;
    ChunkFileMessageWriter& operator=(const ChunkFileMessageWriter&) = delete;

    // Closes the current file (if one is open) and hands it on.
    virtual void Flush();
    // Hands a closed file to the sender.
    virtual void FlushCallback(const std::string& filepath);
    // Appends one record as a compact JSON line.
    virtual void WriteMessage(const nlohmann::ordered_json& payload);
    virtual void Dispose();

    // Appends one already-serialised record; `line` must end in "\n".
    void WriteLine(std::string_view line);

    // The queue the closed files go to (not owned).
    void SetMessageQueue(ChunkFileQueue* queue) { messageQueue = queue; }
    // Stores the basename, queues the files earlier runs left, and prepares
    // the first file name.
    void SetBasename(const std::string& name);
    // Per-frame idle check.
    void Update();

    bool ShouldRotate(std::int64_t bytesToWrite) const;

    const std::string& Basename() const { return basename; }
    const std::string& Filepath() const { return _filepath; }
    std::int64_t BytesWritten() const { return _bytesWritten; }
    bool IsFileOpen() const { return _fs >= 0; }
    std::int64_t LastWriteTimestamp() const { return _lastWriteTimestamp; }
    const std::filesystem::path& RootPath() const { return _rootPath; }

    // Nobody in the game sets this; a closed file is then left on disk
    // instead of being handed on.
    void SetBeingDestroyed(bool value) { _isBeingDestroyed = value; }

    // "Pellix.LogStream.ChunkFile." + basename + "." + time + ".chunk"
    static std::string FileName(std::string_view basename, std::int64_t creationTime);
    // The creation time in a chunk file name of this basename; -1 when the
    // name is not a chunk file name of it with a decimal time.
    static std::int64_t CreationTimeOf(std::string_view filename, std::string_view basename);

private:
    void SendExistingChunkFiles();
    void CreateFileStreamIfNecessary();
    void _appendAll(std::string_view bytes);
    void _generateFilepath();
    bool _nameTaken(const std::string& path) const;
    static std::int64_t _now();

    ChunkFileQueue* messageQueue = nullptr;
    std::string basename;
    std::string _filepath;
    std::int64_t _bytesWritten = 0;
    bool _isBeingDestroyed = false;
    int _fs = -1;
    std::int64_t _lastWriteTimestamp = 0;

    std::filesystem::path _rootPath;
    // Creation time of the last name handed out; the next one is later, so
    // names never repeat within a run and keep the order of creation.
    std::int64_t _lastCreationTime = -1;
    std::string _lineBuffer;
};

} // namespace Pellix::LogStream
