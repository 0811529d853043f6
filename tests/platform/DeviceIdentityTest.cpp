// The device ids read once at start-up reach what the game sends to a real
// tesra-server: the account's client information and every telemetry record.

#include "tests/app/AppTestSupport.h"
#include "tests/platform/PlatformRecords.h"

#include <gtest/gtest.h>

#include "engine/device/Device.h"
#include "platform/PlatformUtils.h"
#include "tests/support/TestServer.h"

using namespace apptest;

// The ids are cached at start-up, so the locale and the server address must be set before the game
// is created. From de_AT.UTF-8 come both the country "AT" and the language "de".
TEST(DeviceIdentity, TheCachedIdsReachTheAccountAndEveryTelemetryRecord) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("LC_ALL", "de_AT.UTF-8", 1);
    engine::testing::TestServer server;
    server.start();
    Tesra::Settings::current().serverUrl = server.baseUrl();
    {
        Game game(freshDir("identity"), {}, Game::Tutorials::None);
        game.load();
        const std::string device = engine::Device::deviceId();
        // Stops the test on a mismatch, because this id is the expected value in the checks that
        // follow.
        ASSERT_EQ(Pellix::PlatformUtils::getAndroidID(), device);
        EXPECT_EQ(Pellix::PlatformUtils::getPlatformString(), "linux");
        EXPECT_EQ(Pellix::PlatformUtils::getCountryCode(), "AT");
        EXPECT_EQ(Pellix::PlatformUtils::currentDesiredLanguage(), "de");

        // The new player's account, with the client information.
        game.d().waitUntil("the account on the server", [&] {
            return !platformtest::query(server.dbFile(), "SELECT client_info FROM devices WHERE client_info IS NOT NULL").empty();
        });
        // The row is looked up by device id, and at(0) throws if this device has none, which fails
        // the test.
        const auto info = nlohmann::json::parse(
            platformtest::query(server.dbFile(), "SELECT client_info FROM devices WHERE device_id = '" + device + "'").at(0));
        EXPECT_EQ(info.at("platform"), "linux");
        EXPECT_EQ(info.at("android_id"), device);
        // The key must be present and null: at() throws if it is left out.
        EXPECT_TRUE(info.at("advertising_id").is_null());
        EXPECT_EQ(info.at("client_version"), 53);

        game.app().LogStream().Flush();
        game.d().waitUntil("the device information record on the server", [&] {
            return !platformtest::storedRecords(server.dbFile(), "OrvaskDeviceInfo").empty();
        });
        const auto records = platformtest::storedRecords(server.dbFile());
        // Without this, an empty list would let the loop below pass without checking a record.
        ASSERT_FALSE(records.empty());
        for (const auto& rec : records) {
            const auto& meta = rec.at("meta");
            EXPECT_EQ(meta.at("@device_id"), device);
            EXPECT_EQ(meta.at("@platform"), "linux");
            EXPECT_EQ(meta.at("@country"), "AT");
        }
        // Copied rather than bound to a reference, because the list it comes from is a temporary
        // that ends with this statement.
        const auto deviceInfo = platformtest::storedRecords(server.dbFile(), "OrvaskDeviceInfo").at(0).at("meta");
        EXPECT_EQ(deviceInfo.at("AndroidID"), device);
        EXPECT_TRUE(deviceInfo.at("AdvertisingID").is_null());
        EXPECT_EQ(deviceInfo.at("IsTablet"), false);
    }
    ::unsetenv("LC_ALL");
    Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl;
}
