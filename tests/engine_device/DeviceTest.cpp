/*
 * Checks what the game learns about the machine: a stable device id, the locale, the screen and
 * some descriptions. The id is derived from the machine id file or, without one, drawn at random
 * and stored in the data folder. It is also cached, and setMachineIdFile clears that cache, which
 * lets a test act out a restart. The file setting, data folder, screen and environment are shared
 * by the whole process, so tests that change them put them back.
 */
#include "engine/device/Device.h"

#include "engine/storage/Storage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

class DeviceId : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps a generated device_id file out of the real data folder.
        Storage::setDataDir(dir / "data");
    }
    // Runs before the members are destroyed, so the settings no longer point into the temporary
    // folder when it goes.
    void TearDown() override {
        Device::setMachineIdFile({});
        Storage::setDataDir({});
    }
    engine::testing::TempDir temp{"device"};
    // Must follow temp, since it is initialised from it.
    fs::path dir = temp.path();
};

bool isLowerHex(const std::string& s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

TEST_F(DeviceId, DerivedFromTheMachineIdButNeverIt) {
    const std::string machine = "0123456789abcdef0123456789abcdef";
    std::ofstream(dir / "machine-id") << machine << "\n";
    Device::setMachineIdFile(dir / "machine-id");
    std::string id = Device::deviceId();
    // HMAC-SHA-256 keyed with the machine id over "tesra", first 16 bytes. A
    // change here would give every player a new device id.
    EXPECT_EQ(id, "0517fb89720e1229297e01ffb479612e");
    EXPECT_EQ(Device::deviceId(), id);
    EXPECT_NE(id, machine);
    EXPECT_NE(Device::deviceIdFor("fedcba9876543210fedcba9876543210"), id);
}

TEST_F(DeviceId, SystemMachineIdGivesAStableHexId) {
    std::string id = Device::deviceId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_TRUE(isLowerHex(id)) << id;
    EXPECT_EQ(Device::deviceId(), id);
    for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (auto raw = Storage::readFile(p)) {
            // Looks both ways: the file must not contain the id, nor the id the first 16
            // characters of the file. A file that cannot be read is skipped.
            EXPECT_EQ(raw->find(id), std::string::npos);
            EXPECT_EQ(id.find(raw->substr(0, 16)), std::string::npos);
        }
    }
}

TEST_F(DeviceId, WithoutMachineIdARandomIdIsKept) {
    Device::setMachineIdFile(dir / "missing");
    std::string first = Device::deviceId();
    ASSERT_EQ(first.size(), 32u);
    ASSERT_TRUE(fs::exists(dir / "data" / "device_id"));
    Device::setMachineIdFile(dir / "missing");  // forget the cache, as a restart would
    EXPECT_EQ(Device::deviceId(), first);
    fs::remove(dir / "data" / "device_id");
    // Removing the file is not enough, as the cached id would still be returned.
    Device::setMachineIdFile(dir / "missing");
    EXPECT_NE(Device::deviceId(), first) << "a fresh random id";
}

TEST(DeviceFacts, LocaleNames) {
    struct Case {
        const char* name;
        const char* language;
        const char* country;
    } cases[] = {
        {"en_US.UTF-8", "en", "US"}, {"de_DE@euro", "de", "DE"}, {"pt_br", "pt", "BR"},
        {"es_419.UTF-8", "es", "419"}, {"fr", "fr", ""},       {"C.UTF-8", "", ""},
        {"POSIX", "", ""},            {"", "", ""},           {"en_", "en", ""},
    };
    // The encoding after the dot and the modifier after the @ are dropped, br becomes BR, and a
    // numeric region such as 419 is kept. C and POSIX name no language.
    for (const Case& c : cases) {
        EXPECT_EQ(Device::languageOf(c.name), c.language) << c.name;
        EXPECT_EQ(Device::countryOf(c.name), c.country) << c.name;
    }
}

TEST(DeviceFacts, LocaleFromTheEnvironmentInPrecedence) {
    std::string saved[3];
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // "\x01" marks a variable that was not set, which differs from one set to an empty value and
    // must be unset again at the end.
    for (int i = 0; i < 3; ++i) saved[i] = std::getenv(vars[i]) ? std::getenv(vars[i]) : "\x01";
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "fr_CA.UTF-8", 1);
    EXPECT_EQ(Device::localeCountry(), "CA");
    EXPECT_EQ(Device::localeLanguage(), "fr");
    ::setenv("LC_MESSAGES", "de_AT.UTF-8", 1);
    EXPECT_EQ(Device::localeCountry(), "AT");
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(Device::localeCountry(), "JP");
    ::setenv("LC_ALL", "C", 1);
    // LC_ALL decides even when it names no country; LC_MESSAGES still says de_AT but is not
    // consulted.
    EXPECT_EQ(Device::localeCountry(), "");
    for (int i = 0; i < 3; ++i) {
        if (saved[i] == "\x01")
            ::unsetenv(vars[i]);
        else
            ::setenv(vars[i], saved[i].c_str(), 1);
    }
}

TEST(DeviceFacts, PlatformScreenAndDescriptions) {
    EXPECT_EQ(Device::platformName(), "linux");
    EXPECT_FALSE(Device::advertisingId().has_value());
    Device::Screen s = Device::screen();
    EXPECT_EQ(s.width, 1080);
    EXPECT_EQ(s.height, 1920);
    EXPECT_EQ(s.dpi, 0.0);
    Device::setScreen(1600, 2560, 240);
    s = Device::screen();
    EXPECT_EQ(s.width, 1600);
    EXPECT_EQ(s.height, 2560);
    EXPECT_EQ(s.dpi, 240.0);
    // Restores the default size that the first checks of this test rely on.
    Device::setScreen(1080, 1920, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(Device::osDescription().rfind("Linux ", 0), 0u) << Device::osDescription();
    EXPECT_FALSE(Device::deviceModel().empty());
}

} // namespace
