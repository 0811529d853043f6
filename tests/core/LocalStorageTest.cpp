/*
 * Checks that named files, preferences and images written through LocalStorage come back
 * unchanged, and how missing, damaged or wrongly named ones are reported. Each fixture test works
 * in its own temporary data directory, and reload is called wherever a preference has to be read
 * from the file instead of from memory. One test writes from a child process that is killed right
 * afterwards, to show that a finished call needs no later flush. The UserJson test uses the assets
 * directory instead.
 */
#include "core/LocalStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "core/Errors.h"
#include "core/UserJson.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/Storage.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/TempDir.h"

using Pellix::LocalStorage;
namespace fs = std::filesystem;

namespace {

class LocalStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data directory has to be set before reload, which drops the values held in memory so
        // that the next read comes from the new directory.
        _temp = std::make_unique<engine::testing::TempDir>("core-ls");
        _dir = _temp->path();
        engine::Storage::setDataDir(_dir);
        engine::Preferences::reload();
    }
    void TearDown() override {
        // Pending syncs are finished first, while the directory still exists; then storage is
        // pointed away from it, and only then is it removed.
        engine::AtomicFile::syncAll();
        engine::Storage::setDataDir({});
        engine::Preferences::reload();
        _temp.reset();
    }
    void writeRaw(const std::string& name, const std::string& bytes) { _temp->write(name, bytes); }
    std::unique_ptr<engine::testing::TempDir> _temp;
    fs::path _dir;
};

} // namespace

TEST_F(LocalStorageTest, MissingFileIsNullEmptyFileIsEmptyText) {
    EXPECT_EQ(LocalStorage::GetFileData("Account"), std::nullopt);
    EXPECT_FALSE(LocalStorage::FileExists("Account"));
    writeRaw("Account", "");
    EXPECT_EQ(LocalStorage::GetFileData("Account"), std::string());
    EXPECT_TRUE(LocalStorage::FileExists("Account"));
}

TEST_F(LocalStorageTest, SaveReplacesAndReadsBackNonAscii) {
    // Longer than the second text, so a write that did not cut off the old content would leave a
    // tail of x.
    LocalStorage::SaveFileData("Unsynced", std::string(1000, 'x'));
    const std::string text = "[\"héllo\",\"wörld\",\"日本\",\"\xF0\x9F\x98\x80\"]";
    LocalStorage::SaveFileData("Unsynced", text);
    EXPECT_EQ(LocalStorage::GetFileData("Unsynced"), text);
    // Written as plain UTF-8 without a byte-order mark, and no temporary left behind.
    std::ifstream in(_dir / "Unsynced", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(raw, text);
    EXPECT_EQ(std::distance(fs::directory_iterator(_dir), fs::directory_iterator()), 1);
}

TEST_F(LocalStorageTest, ByteOrderMarksAreHonouredAndDropped) {
    struct Case {
        const char* what;
        // A std::string with an explicit length where the bytes hold zeros, which would end a
        // plain literal early. The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE,
        // so the longer one has to be recognised first. The surrogate pair D83D DE00 gives 0x10000
        // + 0x3D * 0x400 + 0x200 = 0x1F600, which is four bytes in UTF-8. An invalid byte turns
        // into U+FFFD.
        std::string bytes;
        std::string text;
    } cases[] = {
        {"utf-8 bom", "\xEF\xBB\xBF{\"é\":1}", "{\"é\":1}"},
        {"utf-16le", std::string("\xFF\xFE" "a\0\xE9\0", 6), "aé"},
        {"utf-16be surrogate pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
        {"utf-32le", std::string("\xFF\xFE\0\0" "b\0\0\0", 8), "b"},
        {"utf-32be", std::string("\0\0\xFE\xFF\0\0\0c", 8), "c"},
        {"no bom", "plain é", "plain é"},
        {"invalid utf-8", "a\xFFz", "a\xEF\xBF\xBDz"},
    };
    for (const Case& c : cases) {
        writeRaw("f", c.bytes);
        EXPECT_EQ(LocalStorage::GetFileData("f"), c.text) << c.what;
    }
}

TEST_F(LocalStorageTest, DeleteAndExists) {
    LocalStorage::DeleteFile("nothing");  // not an error
    LocalStorage::SaveFileData("LinkID", "abcdef");
    EXPECT_TRUE(LocalStorage::FileExists("LinkID"));
    LocalStorage::DeleteFile("LinkID");
    EXPECT_FALSE(LocalStorage::FileExists("LinkID"));
    EXPECT_EQ(LocalStorage::GetFileData("LinkID"), std::nullopt);
}

TEST_F(LocalStorageTest, NamesMustBeBare) {
    // The rule is the same for writing, reading, deleting and asking. Dots are refused when they
    // are the whole name or a path step, not inside a name, so "name-..dots" passes below.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd"}) {
        EXPECT_THROW(LocalStorage::SaveFileData(bad, "x"), Pellix::ArgumentError) << bad;
        EXPECT_THROW(LocalStorage::GetFileData(bad), Pellix::ArgumentError) << bad;
        EXPECT_THROW(LocalStorage::DeleteFile(bad), Pellix::ArgumentError) << bad;
        EXPECT_THROW(LocalStorage::FileExists(bad), Pellix::ArgumentError) << bad;
    }
    // The explicit length keeps the zero byte in the name; as a plain C string it would end after
    // "a" and be accepted.
    EXPECT_THROW(LocalStorage::SaveFileData(std::string_view("a\0b", 3), "x"), Pellix::ArgumentError);
    EXPECT_NO_THROW(LocalStorage::SaveFileData("name-..dots", "ok"));
}

TEST_F(LocalStorageTest, FileSystemErrorsReachTheCaller) {
    fs::create_directory(_dir / "adir");
    EXPECT_THROW(LocalStorage::GetFileData("adir"), std::system_error);
    EXPECT_THROW(LocalStorage::SaveFileData("adir", "x"), std::system_error);
    EXPECT_FALSE(LocalStorage::FileExists("adir"));
}

TEST_F(LocalStorageTest, Preferences) {
    EXPECT_EQ(LocalStorage::GetPreferenceString("subscriptionPopupCounter", "0"), "0");
    EXPECT_EQ(LocalStorage::GetPreferenceString("subscriptionPopupCounter"), std::nullopt);
    EXPECT_FALSE(LocalStorage::PreferenceExists("subscriptionPopupCounter"));

    LocalStorage::SavePreferenceString("subscriptionPopupCounter", "3");
    LocalStorage::SavePreferenceString("subscriptionPopupLastLvl", "");
    EXPECT_EQ(LocalStorage::GetPreferenceString("subscriptionPopupCounter", "0"), "3");
    EXPECT_EQ(LocalStorage::GetPreferenceString("subscriptionPopupLastLvl", "x"), "");  // empty is a value
    EXPECT_TRUE(LocalStorage::PreferenceExists("subscriptionPopupLastLvl"));

    // What was saved is in the file, not only in memory.
    engine::Preferences::reload();
    EXPECT_EQ(LocalStorage::GetPreferenceString("subscriptionPopupCounter"), "3");

    LocalStorage::DeletePreference("subscriptionPopupCounter");
    LocalStorage::DeletePreference("never-there");
    engine::Preferences::reload();
    EXPECT_FALSE(LocalStorage::PreferenceExists("subscriptionPopupCounter"));
    EXPECT_TRUE(LocalStorage::PreferenceExists("subscriptionPopupLastLvl"));
}

TEST_F(LocalStorageTest, CorruptPreferencesFileReadsAsEmpty) {
    writeRaw(engine::Preferences::kFileName, "{not json");
    EXPECT_EQ(LocalStorage::GetPreferenceString("k", "d"), "d");
    LocalStorage::SavePreferenceString("k", "v");
    engine::Preferences::reload();
    EXPECT_EQ(LocalStorage::GetPreferenceString("k"), "v");
}

// A child process writes a preference and a file, reports back, and is killed
// with SIGKILL at once: both must be intact afterwards.
TEST_F(LocalStorageTest, WritesSurviveSigkillRightAfterReturning) {
    LocalStorage::SavePreferenceString("before", "1");
    engine::AtomicFile::syncAll();  // no sync job in flight while forking
    engine::testing::ForkedChild child([](engine::testing::ForkedChild::Reporter& r) {
        LocalStorage::SavePreferenceString("subscriptionPopupCounter", "42");
        LocalStorage::SaveFileData("Account", R"({"funds":{"gold":325}})");
        // Sent only after both calls have returned, so the parent kills the child at a point where
        // nothing may still be waiting in its memory.
        r.send('k');
        // Keeps the child from leaving normally, since exit handlers or destructors could write
        // late and hide a loss.
        for (;;) ::pause();
    });
    ASSERT_EQ(child.receive<char>(), 'k');
    EXPECT_TRUE(child.kill().killed());

    engine::Preferences::reload();
    EXPECT_EQ(LocalStorage::GetPreferenceString("subscriptionPopupCounter"), "42");
    EXPECT_EQ(LocalStorage::GetPreferenceString("before"), "1");
    EXPECT_EQ(LocalStorage::GetFileData("Account"), R"({"funds":{"gold":325}})");
}

TEST_F(LocalStorageTest, ImagesRoundTripAsPng) {
    engine::Bitmap img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(40 * x);
            p[1] = static_cast<std::uint8_t>(100 * y);
            p[2] = 200;
            // The middle column is fully transparent but still has colour, with 40 for red, and
            // the other columns get 128 or 129 by row. Comparing whole bitmaps then fails if
            // saving or loading multiplies colour by alpha or drops the colour of invisible
            // pixels.
            p[3] = static_cast<std::uint8_t>(x == 1 ? 0 : 128 + y);
        }
    LocalStorage::SaveImageData("profilePic.png", img);
    std::ifstream in(_dir / "profilePic.png", std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");

    auto back = LocalStorage::LoadImageData("profilePic.png");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, img);

    EXPECT_EQ(LocalStorage::LoadImageData("pic-missing.png"), std::nullopt);

    writeRaw("pic-broken.png", "not a png at all");
    auto broken = LocalStorage::LoadImageData("pic-broken.png");
    ASSERT_TRUE(broken.has_value());
    // A file that exists but cannot be decoded gives a 2 by 2 bitmap and not null, which keeps it
    // apart from a missing file.
    EXPECT_EQ(*broken, engine::Bitmap(2, 2));

    EXPECT_THROW(LocalStorage::SaveImageData("empty.png", engine::Bitmap()), std::runtime_error);
}

TEST(UserJson, StartsEmptyAndLoadsThePackagedSettings) {
    engine::testing::TempDir temp("core-user");
    const fs::path& dir = temp.path();
    engine::Storage::setAssetsDir(dir);
    Pellix::UserJson settings;
    EXPECT_TRUE(settings.isEmpty());
    settings.load();  // no resource: stays empty
    EXPECT_FALSE(settings.getValue<bool>("musicOff", false));

    // The temporary stream closes at the end of this statement, so the content is in the file
    // before load runs.
    std::ofstream(dir / "user.json") << R"({"musicOff":true,"epnsIP":"http://127.0.0.1:1"})";
    settings.load();
    EXPECT_TRUE(settings.getValue<bool>("musicOff", false));
    EXPECT_EQ(settings.getValue("epnsIP", ""), "http://127.0.0.1:1");
    engine::Storage::setAssetsDir({});
}
