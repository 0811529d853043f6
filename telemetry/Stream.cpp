/*
 * Builds one JSON line per telemetry record and hands it to the writer of either the logs or the
 * events chunk files. Configure must come first: it sets up both file systems, draws the
 * foreground id and creates the lifecycle hooks, and a write before it throws. Log and event calls
 * meet in _write, which fills the shared _line buffer, lets InjectMetaData append the metadata
 * object and passes the finished line on. Update then moves the files along frame by frame, while
 * DrainUploads runs only the transfer steps in a blocking loop.
 */
#include "telemetry/Stream.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/JsonWriter.h"
#include "engine/net/WebClient.h"
#include "engine/storage/Storage.h"
#include "engine/time/Clock.h"

namespace Pellix::LogStream {

// Drawn once per Stream and not changed afterwards, unlike the foreground id.
Stream::Stream() : _bootID(Pellix::Convert::compactGuid()) {}

void Stream::Configure(const std::string& endpoint)
{
    // Tested here too, so that a repeated call returns before asking for the data folder.
    if (_isConfigured)
        return;
    Configure(endpoint, engine::Storage::dataDir());
}

void Stream::Configure(const std::string& endpoint, const std::filesystem::path& rootPath)
{
    if (_isConfigured)
        return;
    _logChunkFileSystem.Init(LOGS_BASENAME, endpoint, rootPath);
    _eventsChunkFileSystem.Init(EVENTS_BASENAME, endpoint, rootPath);
    _foregroundID = Pellix::Convert::compactGuid();
    _hooks = std::make_unique<ApplicationLifecycleHooks>(*this, _deviceInfo);
    // Set last: if a step above throws, the stream still counts as not configured and writes are
    // refused.
    _isConfigured = true;
}

void Stream::RotateForegroundID()
{
    _foregroundID = Pellix::Convert::compactGuid();
}

std::string Stream::PlatformWord(std::string platformName)
{
    const std::size_t at = platformName.find("Player");
    if (at != std::string::npos)
        platformName.erase(at, 6);
    // Without the unsigned char cast, a non-ASCII byte could reach tolower as a negative value,
    // which is undefined behaviour.
    for (char& c : platformName)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return platformName;
}

// Calling an empty std::function throws, so an unset source is tested for and read as empty text.
static std::string readText(const std::function<std::string()>& source)
{
    return source ? source() : std::string();
}

static void appendInteger(std::string& out, std::int64_t value)
{
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room and needs no error check.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

static bool isMetaDataKey(const std::string& key)
{
    // Must list each key InjectMetaData can write, or a caller's field could appear twice in one
    // object.
    static const char* const KEYS[] = {"@device_id", "@account_id", "@link_id", "@timestamp", "@boot_id",
                                       "@foreground_id", "@platform", "@version", "@country"};
    // Ordinary names leave here without the comparisons; a name like "@custom" goes on, matches
    // nothing and is allowed.
    if (key.empty() || key[0] != '@')
        return false;
    for (const char* k : KEYS)
        if (key == k)
            return true;
    return false;
}

void Stream::InjectMetaData(std::string& out, const Pellix::Document* metaPayload) const
{
    out += "{\"@device_id\":";
    Pellix::JsonWriter::appendString(out, readText(_sources.deviceId));
    out += ",\"@account_id\":";
    Pellix::JsonWriter::appendString(out, readText(_sources.accountId));
    out += ",\"@link_id\":";
    Pellix::JsonWriter::appendString(out, readText(_sources.linkId));
    out += ",\"@timestamp\":";
    appendInteger(out, static_cast<std::int64_t>(std::floor(engine::Clock::current().wallClock())));
    out += ",\"@boot_id\":";
    Pellix::JsonWriter::appendString(out, _bootID);
    out += ",\"@foreground_id\":";
    Pellix::JsonWriter::appendString(out, _foregroundID);
    out += ",\"@platform\":";
    Pellix::JsonWriter::appendString(out, PlatformWord(readText(_sources.platformName)));
    out += ",\"@version\":";
    appendInteger(out, _sources.clientVersion ? _sources.clientVersion() : 0);
    const std::string country = readText(_sources.countryCode);
    if (!country.empty()) {
        out += ",\"@country\":";
        Pellix::JsonWriter::appendString(out, country);
    }
    if (metaPayload != nullptr) {
        for (const Pellix::Member& field : *metaPayload) {
            // "@country" is refused even when this record has none. Throwing with the text half
            // built does no harm: _write has not yet given it to the writer, and clears the buffer
            // before the next record.
            if (isMetaDataKey(field.key))
                throw Pellix::ArgumentError("LogStream: field \"" + field.key + "\" repeats a metadata key");
            out.push_back(',');
            Pellix::JsonWriter::appendString(out, field.key);
            out.push_back(':');
            Pellix::JsonWriter(out, false).write(field.value);
        }
    }
    out.push_back('}');
}

void Stream::_write(ChunkFileSystem& target, const std::string& msg, const std::string& method,
                    const Pellix::Document* fields)
{
    if (!_isConfigured)
        throw Pellix::InvalidOperationError("LogStream: a record was written before Configure");
    _line.clear();
    _line += "{\"msg\":";
    Pellix::JsonWriter::appendString(_line, msg);
    _line += ",\"method\":";
    Pellix::JsonWriter::appendString(_line, method);
    _line += ",\"app\":\"client\",\"meta\":";
    InjectMetaData(_line, fields);
    _line += "}\n";
    target.Writer().WriteLine(_line);
}

void Stream::WriteLog(const std::string& message, const std::string& method, const Pellix::Document& metaData)
{
    _write(_logChunkFileSystem, message, method, &metaData);
}

void Stream::WriteLog(const std::string& message, const std::string& method, std::nullptr_t)
{
    _write(_logChunkFileSystem, message, method, nullptr);
}

// The event name takes the place of the message, and the method is fixed as "event".
void Stream::WriteEvent(const std::string& eventName, const Pellix::Document& eventData)
{
    _write(_eventsChunkFileSystem, eventName, "event", &eventData);
    // Counted after the write, so a record that throws is left out.
    ++_eventRecordsWritten;
}

void Stream::WriteEvent(const std::string& eventName, std::nullptr_t)
{
    _write(_eventsChunkFileSystem, eventName, "event", nullptr);
    ++_eventRecordsWritten;
}

void Stream::Flush()
{
    _logChunkFileSystem.Flush();
    _eventsChunkFileSystem.Flush();
}

void Stream::Update()
{
    _logChunkFileSystem.Update();
    _eventsChunkFileSystem.Update();
}

void Stream::Dispose()
{
    // Writer() dereferences a pointer that is null until Init, so a stream that was never
    // configured must skip this.
    if (_logChunkFileSystem.IsInitialized())
        _logChunkFileSystem.Writer().Dispose();
    if (_eventsChunkFileSystem.IsInitialized())
        _eventsChunkFileSystem.Writer().Dispose();
}

void Stream::DrainUploads(double maxSeconds, engine::WebClient* client)
{
    if (!_isConfigured)
        return;
    engine::WebClient& web = client ? *client : engine::WebClient::shared();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    auto retries = [this] {
        return _logChunkFileSystem.Sender().PendingRetries() + _eventsChunkFileSystem.Sender().PendingRetries();
    };
    // Retries already waiting must not end the loop. With 2 waiting at the start, a count of 3
    // means that an upload has failed since.
    const std::size_t failedBefore = retries();
    while (!(_logChunkFileSystem.TransfersIdle() && _eventsChunkFileSystem.TransfersIdle())) {
        // A failed upload: the server is not there now; the rest waits for
        // the next start.
        if (std::chrono::steady_clock::now() >= deadline || retries() > failedBefore)
            break;
        _logChunkFileSystem.UpdateTransfers();
        _eventsChunkFileSystem.UpdateTransfers();
        web.pump();
        // Gives up the processor between rounds instead of spinning while an answer is awaited.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Pellix::LogStream
