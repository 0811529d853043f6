#include "telemetry/ChunkFileMessageWriter.h"

#include <cerrno>
#include <cmath>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/JsonWriter.h"
#include "engine/time/Clock.h"
#include "telemetry/ChunkFileQueue.h"
#include "telemetry/ChunkFileSystem.h"

namespace Pellix::LogStream {

namespace fs = std::filesystem;

ChunkFileMessageWriter::ChunkFileMessageWriter(fs::path rootPath) : _rootPath(std::move(rootPath)) {}

ChunkFileMessageWriter::~ChunkFileMessageWriter()
{
    if (_fs >= 0)
        ::close(_fs);
}

std::int64_t ChunkFileMessageWriter::_now()
{
    return static_cast<std::int64_t>(std::floor(engine::Clock::current().wallClock()));
}

std::string ChunkFileMessageWriter::FileName(std::string_view basename, std::int64_t creationTime)
{
    std::string name;
    name.reserve(FILE_PREFIX.size() + basename.size() + 1 + 20 + FILE_EXTENSION.size());
    name.append(FILE_PREFIX).append(basename).append(".");
    name.append(std::to_string(creationTime)).append(FILE_EXTENSION);
    return name;
}

std::int64_t ChunkFileMessageWriter::CreationTimeOf(std::string_view filename, std::string_view basename)
{
    const std::size_t head = FILE_PREFIX.size() + basename.size() + 1;
    if (filename.size() <= head + FILE_EXTENSION.size())
        return -1;
    if (filename.substr(0, FILE_PREFIX.size()) != FILE_PREFIX
        || filename.substr(FILE_PREFIX.size(), basename.size()) != basename
        || filename[head - 1] != '.'
        || filename.substr(filename.size() - FILE_EXTENSION.size()) != FILE_EXTENSION)
        return -1;
    const std::string_view digits = filename.substr(head, filename.size() - head - FILE_EXTENSION.size());
    if (digits.size() > 18)
        return -1;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool ChunkFileMessageWriter::ShouldRotate(std::int64_t bytesToWrite) const
{
    if (_bytesWritten < 1)
        return bytesToWrite + _bytesWritten > MAX_FILE_BYTES;
    return _now() - _lastWriteTimestamp > MAX_IDLE_SECONDS
        || bytesToWrite + _bytesWritten > MAX_FILE_BYTES;
}

void ChunkFileMessageWriter::SetBasename(const std::string& name)
{
    basename = name;
    SendExistingChunkFiles();
    _generateFilepath();
}

void ChunkFileMessageWriter::SendExistingChunkFiles()
{
    std::deque<std::string> existing = ChunkFileSystem::GetChunkFilepaths(_rootPath, basename);

    // New names must sort after every file already on disk, whatever the
    // clock says now, so that name order stays creation order.
    for (const std::string& path : existing)
        _lastCreationTime = std::max(_lastCreationTime,
                                     CreationTimeOf(fs::path(path).filename().string(), basename));

    // Only the newest ones are sent now; the rest stay for the janitor.
    while (existing.size() >= MAX_QUEUED_OLD_FILES)
        existing.pop_front();
    if (messageQueue == nullptr)
        return;
    for (const std::string& path : existing)
        messageQueue->EnqueueFilepath(path);
}

bool ChunkFileMessageWriter::_nameTaken(const std::string& path) const
{
    if (messageQueue != nullptr && messageQueue->IsClaimed(path))
        return true;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    return fs::exists(st);
}

void ChunkFileMessageWriter::_generateFilepath()
{
    // One-second names: a rotation within the second of the previous name
    // takes the next free second instead of reusing a name that is still on
    // its way to the server (or any file still on disk).
    std::int64_t t = std::max(_now(), _lastCreationTime + 1);
    std::string path = (_rootPath / FileName(basename, t)).string();
    while (_nameTaken(path))
        path = (_rootPath / FileName(basename, ++t)).string();
    _lastCreationTime = t;
    _filepath = std::move(path);
}

void ChunkFileMessageWriter::CreateFileStreamIfNecessary()
{
    if (_filepath.empty())
        throw Pellix::InvalidOperationError("ChunkFileMessageWriter: You must configure a basename for the chunk file stream.");
    if (_fs >= 0)
        return;
    if (_bytesWritten != 0)
        throw Pellix::InvalidOperationError("ChunkFileMessageWriter: File stream is null but bytes written is not zero");
    // The name was free when it was generated. Should a file of that name
    // have appeared since (another copy of the game on the same folder), the
    // records go to the next free name rather than into someone else's file.
    for (;;) {
        const int fd = ::open(_filepath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            _fs = fd;
            return;
        }
        if (errno != EEXIST)
            throw std::system_error(errno, std::generic_category(),
                                    "ChunkFileMessageWriter: cannot open " + _filepath);
        _generateFilepath();
    }
}

void ChunkFileMessageWriter::_appendAll(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(_fs, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        const int err = n == 0 ? EIO : errno;
        if (err == EINTR)
            continue;
        // Take the partial line back off the end so the next record does not
        // run into it.
        if (done > 0) {
            const off_t end = ::lseek(_fs, 0, SEEK_END);
            if (end >= static_cast<off_t>(done) && ::ftruncate(_fs, end - static_cast<off_t>(done)) != 0) {
                // Nothing more to do: the reader skips a line it cannot decode.
            }
        }
        throw std::system_error(err, std::generic_category(),
                                "ChunkFileMessageWriter: cannot write " + _filepath);
    }
}

void ChunkFileMessageWriter::WriteMessage(const nlohmann::ordered_json& payload)
{
    _lineBuffer.clear();
    Pellix::JsonWriter(_lineBuffer, false).write(payload);
    _lineBuffer.push_back('\n');
    WriteLine(_lineBuffer);
}

void ChunkFileMessageWriter::WriteLine(std::string_view line)
{
    const auto n = static_cast<std::int64_t>(line.size());
    if (ShouldRotate(n))
        Flush();
    CreateFileStreamIfNecessary();
    _appendAll(line);
    _bytesWritten += n;
    _lastWriteTimestamp = _now();
    // Closes a file that one oversized record has just taken past the limit.
    if (ShouldRotate(0))
        Flush();
}

void ChunkFileMessageWriter::Update()
{
    if (ShouldRotate(0))
        Flush();
}

void ChunkFileMessageWriter::Flush()
{
    if (_fs < 0)
        return;
    // Records go to the kernel with every write; there is nothing buffered
    // here to flush before closing.
    ::close(_fs);
    _fs = -1;
    if (!_isBeingDestroyed)
        FlushCallback(_filepath);
    _bytesWritten = 0;
    _generateFilepath();
}

void ChunkFileMessageWriter::FlushCallback(const std::string& filepath)
{
    if (messageQueue != nullptr)
        messageQueue->EnqueueFilepath(filepath);
}

void ChunkFileMessageWriter::Dispose()
{
    Flush();
}

} // namespace Pellix::LogStream
