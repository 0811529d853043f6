// An event whose WriteEvent has returned survives the process being killed, and
// the kill leaves nothing but whole lines (at worst one torn line at the very
// end of the newest file).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "TelemetryTestSupport.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/TempDir.h"
#include "telemetry/Stream.h"

using namespace Pellix::LogStream;
using nlohmann::ordered_json;
using engine::testing::ForkedChild;

namespace {

// Child: writes records 0, 1, 2… forever, reporting each index once its
// write has returned.
[[noreturn]] void writeForever(const std::filesystem::path& root, ForkedChild::Reporter& ack)
{
    Stream stream;
    stream.Configure("http://127.0.0.1:1/log", root);
    const std::string pad(300, 'p');
    for (std::uint32_t i = 0;; ++i) {
        stream.WriteEvent("FoundWord", {{"i", i}, {"pad", pad}});
        ack.send(i);
    }
}

} // namespace

TEST(ChunkFileKill, RecordsWrittenBeforeSigkillAreWholeLinesOnDisk)
{
    engine::testing::TempDir dir("telemetry");
    ForkedChild child([&](ForkedChild::Reporter& ack) { writeForever(dir.path(), ack); });

    // Let a few files' worth of records through (each file holds about 70),
    // then kill the child while it is in the middle of writing more.
    std::uint32_t lastAcked = 0;
    for (int n = 0; n < 800; ++n) {
        std::optional<std::uint32_t> acked = child.receive<std::uint32_t>();
        ASSERT_TRUE(acked) << "the writer stopped after " << n << " records";
        lastAcked = *acked;
    }
    ASSERT_TRUE(child.kill().killed());

    const std::deque<std::string> files = ChunkFileSystem::GetChunkFilepaths(dir.path(), "events");
    ASSERT_GE(files.size(), 5u);
    std::int64_t expected = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string text = telemetry_test::readAll(files[f]);
        const std::vector<std::string> lines = telemetry_test::splitLines(text);
        const bool newest = f + 1 == files.size();
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const bool torn = l + 1 == lines.size() && text.back() != '\n';
            if (torn) {
                EXPECT_TRUE(newest) << "only the newest file may end in a torn line: " << files[f];
                break;
            }
            const ordered_json rec = ordered_json::parse(lines[l], nullptr, false);
            ASSERT_FALSE(rec.is_discarded()) << files[f] << " line " << l;
            ASSERT_EQ(rec.at("meta").at("i").get<std::int64_t>(), expected) << "records in order, none missing";
            ++expected;
        }
    }
    EXPECT_GT(expected, static_cast<std::int64_t>(lastAcked)) << "every acknowledged record is on disk";
}
