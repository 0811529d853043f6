#pragma once
// The game's telemetry entry point. Code anywhere in the game writes
//
//   log records    WriteLog(message, "clientLog", fields)
//   event records  WriteEvent(name, fields)
//
// Each record becomes one compact JSON line
//
//   {"msg":…,"method":…,"app":"client","meta":{"@device_id":…,…, caller's fields}}
//
// appended to the current "logs" or "events" chunk file in the data folder.
// The metadata values are read at the moment of writing from the sources the
// application wires in (SetMetaDataSources); a source left unset gives an
// empty string (or 0 for the version).
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/Value.h"
#include "telemetry/ApplicationLifecycleHooks.h"
#include "telemetry/ChunkFileSystem.h"

namespace engine {
class WebClient;
}

namespace Pellix::LogStream {

// Where the metadata of every record comes from.
struct MetaDataSources {
    std::function<std::string()> deviceId;     // "@device_id": the account store's device id
    std::function<std::string()> accountId;    // "@account_id": the account store's account id
    std::function<std::string()> linkId;       // "@link_id": the account store's link id
    std::function<std::string()> platformName; // the runtime platform's name; "@platform" is it
                                               // without "Player", lower-cased
    std::function<int()> clientVersion;        // "@version": the application's client version
    std::function<std::string()> countryCode;  // "@country": the locale's country; left out when empty
};

class Stream {
public:
    static constexpr const char* LOGS_BASENAME = "logs";
    static constexpr const char* EVENTS_BASENAME = "events";

    // Draws the boot id.
    Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void SetMetaDataSources(MetaDataSources sources) { _sources = std::move(sources); }
    // What the lifecycle hooks report about the device; set before Configure.
    void SetDeviceInfoSource(DeviceInfoSource source) { _deviceInfo = std::move(source); }

    // The first call sets up the "logs" and then the "events" chunk files
    // (in the data folder, or in rootPath) with the upload endpoint, draws
    // the foreground id and makes the lifecycle hooks, which the application
    // object drives from then on (Hooks()). Later calls do nothing.
    void Configure(const std::string& endpoint);
    void Configure(const std::string& endpoint, const std::filesystem::path& rootPath);

    // metaData / eventData: the record's fields, in their order, or none.
    // Field names must not be metadata keys (the "@" ones).
    void WriteLog(const std::string& message, const std::string& method, const Pellix::Document& metaData);
    void WriteLog(const std::string& message, const std::string& method, std::nullptr_t = nullptr);
    void WriteEvent(const std::string& eventName, const Pellix::Document& eventData);
    void WriteEvent(const std::string& eventName, std::nullptr_t = nullptr);

    void RotateForegroundID();
    // Closes both current chunk files ("logs" first) and queues them for upload.
    void Flush();
    // Per-frame step of both chunk file systems.
    void Update();
    // Disposes both writers (the same as flushing them).
    void Dispose();

    // At quit: runs the uploads of the files already queued (no writes, no
    // new files) until none is queued, read, sent or deleted, an upload
    // fails, or maxSeconds of real time have passed. What is left stays on
    // disk for the next start. client: the web client the uploads use
    // (nullptr: the shared one).
    void DrainUploads(double maxSeconds, engine::WebClient* client = nullptr);

    // The lifecycle hooks made at Configure (Configure must have run).
    ApplicationLifecycleHooks& Hooks() { return *_hooks; }

    const std::string& ForegroundID() const { return _foregroundID; }
    // Event records written since the stream was made.
    std::uint64_t EventRecordsWritten() const { return _eventRecordsWritten; }
    const std::string& BootID() const { return _bootID; }
    bool IsConfigured() const { return _isConfigured; }
    ChunkFileSystem& LogChunkFileSystem() { return _logChunkFileSystem; }
    ChunkFileSystem& EventsChunkFileSystem() { return _eventsChunkFileSystem; }

    // The platform word: the first "Player" removed, then lower-cased
    // ("LinuxPlayer" → "linux").
    static std::string PlatformWord(std::string platformName);

private:
    void _write(ChunkFileSystem& target, const std::string& msg, const std::string& method,
                const Pellix::Document* fields);
    // Appends the metadata object, with the caller's fields (if any) after
    // the standard keys, to the record being built.
    void InjectMetaData(std::string& out, const Pellix::Document* metaPayload) const;

    std::string _bootID;
    std::string _foregroundID;
    bool _isConfigured = false;
    ChunkFileSystem _logChunkFileSystem;
    ChunkFileSystem _eventsChunkFileSystem;
    MetaDataSources _sources;
    DeviceInfoSource _deviceInfo;
    std::unique_ptr<ApplicationLifecycleHooks> _hooks;
    std::string _line; // the record being built, reused from write to write
    std::uint64_t _eventRecordsWritten = 0;
};

} // namespace Pellix::LogStream
