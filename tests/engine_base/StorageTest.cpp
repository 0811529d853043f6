#include "engine/storage/Storage.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::AtomicFile;
using engine::Storage;
using engine::testing::ForkedChild;
using engine::testing::TempDir;

namespace {

size_t filesIn(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

} // namespace

TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporaries) {
    TempDir dir("storage");
    const fs::path f = dir.path() / "Account";
    for (bool background : {true, false}) {
        AtomicFile::setBackgroundSync(background);
        AtomicFile::write(f, "first version");
        AtomicFile::write(f, "second");
        EXPECT_EQ(Storage::readFile(f).value(), "second");
        AtomicFile::syncAll();
        EXPECT_EQ(AtomicFile::pendingSyncs(), 0u);
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
    AtomicFile::setBackgroundSync(true);
}

TEST(AtomicFile, FailureLeavesTargetUntouchedAndNamesThePath) {
    TempDir dir("storage");
    const fs::path f = dir.path() / "Account";
    AtomicFile::write(f, "kept");
    // The target's folder is gone: creating the temporary file must fail.
    const fs::path missing = dir.path() / "no-such-folder" / "Account";
    try {
        AtomicFile::write(missing, "lost");
        FAIL() << "expected an error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos);
    }
    EXPECT_EQ(Storage::readFile(f).value(), "kept");
    EXPECT_FALSE(Storage::readFile(missing).has_value());
}

// A child rewrites a file as fast as it can and is killed at a random moment;
// the file always holds one complete version, never a mix or an empty file.
TEST(AtomicFile, KilledWriterLeavesACompleteVersion) {
    TempDir dir("storage");
    const fs::path f = dir.path() / "prefs";
    std::mt19937 rng(42);
    for (int round = 0; round < 20; ++round) {
        AtomicFile::write(f, std::string(4096, 'a'));
        AtomicFile::syncAll();  // no sync job in flight while forking
        ForkedChild child([&](ForkedChild::Reporter& r) {
            // The parent's sync thread does not exist in the child.
            AtomicFile::setBackgroundSync(false);
            for (unsigned i = 0;; ++i) {
                char c = static_cast<char>('a' + i % 26);
                AtomicFile::write(f, std::string(4096 + i % 7, c));
                if (i == 0) r.send(i);
            }
        });
        // The kill comes a random moment after the first rewrite, however
        // slow the child is to start.
        ASSERT_TRUE(child.receive<unsigned>());
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        ASSERT_TRUE(child.kill().killed()) << "the writer failed on its own in round " << round;
        const std::string got = Storage::readFile(f).value();
        ASSERT_GE(got.size(), 4096u);
        EXPECT_EQ(got.find_first_not_of(got[0]), std::string::npos) << "torn file in round " << round;
    }
}

TEST(Storage, DataDirOverrideIsCreated) {
    TempDir dir("storage");
    Storage::setDataDir(dir.path() / "nested" / "tesra");
    EXPECT_TRUE(fs::is_directory(Storage::dataDir()));
    Storage::setDataDir({});
}

TEST(AtomicFile, StaleTemporariesOfDeadWritersAreRemoved) {
    TempDir dir("storage");
    // A pid that cannot be running (above the kernel's limit), ours, and a
    // name that only looks similar.
    const std::vector<std::string> names = {"Account.tmp99999999-3", "Account.tmp" + std::to_string(::getpid()) + "-1",
                                            "notes.tmpfile", "Account"};
    for (const auto& n : names) AtomicFile::write(dir.path() / n, "x");
    AtomicFile::syncAll();
    EXPECT_EQ(AtomicFile::removeStaleTemporaries(dir.path()), 1u);
    EXPECT_FALSE(fs::exists(dir.path() / names[0]));
    for (size_t i = 1; i < names.size(); ++i) EXPECT_TRUE(fs::exists(dir.path() / names[i])) << names[i];
}
