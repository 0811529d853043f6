#pragma once
// Telemetry chunks as devices upload them: each chunk whole, with the device
// it came from and when it arrived, once per device and content.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesra::server::store {

struct LogChunk {
    int64_t id = 0;
    std::string deviceId;
    int64_t receivedAtMs = 0;  // Unix milliseconds
    int64_t records = 0;       // entries in the chunk
    std::string body;          // the JSON array as received
};

class LogStore {
public:
    virtual ~LogStore() = default;
    // Stores the chunk (id and time are set here); returns its id. A device
    // whose answer got lost sends the same chunk again: a chunk with the
    // hash of one already stored from that device is not stored twice
    // (nullopt).
    virtual std::optional<int64_t> append(const std::string& deviceId, int64_t records, const std::string& body,
                                          const std::string& bodyHash) = 0;
    virtual std::vector<LogChunk> chunksOf(const std::string& deviceId) = 0;
    // Every chunk received at or after `sinceMs` (Unix ms), oldest first.
    virtual std::vector<LogChunk> chunksSince(int64_t sinceMs) = 0;
};

} // namespace tesra::server::store
