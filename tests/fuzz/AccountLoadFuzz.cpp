// The account store's start-up on any bytes in its three files: it never
// crashes or throws, always ends with a loaded account, and what it saves
// reads back as the account it holds.
//
// The input is split at the first two form feeds (\f) into "Account",
// "Unsynced" and "InProgress"; a missing part leaves that file out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "account/AccountManager.h"
#include "core/Convert.h"
#include "core/Log.h"
#include "engine/storage/Storage.h"

namespace fs = std::filesystem;

namespace {

fs::path dataDir() {
    // On a memory file system where there is one: every run writes files.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("tesra-fuzz-account-" + std::to_string(::getpid()));
}

void put(const fs::path& dir, const char* name, std::string_view bytes) {
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = [] {
        Pellix::Log::setHook([](Pellix::Log::Level, std::string_view) {});
        engine::Storage::setDataDir(dataDir());
        return dataDir();
    }();
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const char* files[] = {Pellix::AccountManager::ACCOUNT_FILENAME, Pellix::AccountManager::UNSYNCED_FILENAME,
                           Pellix::AccountManager::IN_PROGRESS_FILENAME};
    for (const char* f : files) {
        const size_t cut = in.find('\f');
        put(dir, f, in.substr(0, cut));
        if (cut == std::string_view::npos) break;
        in.remove_prefix(cut + 1);
    }

    Pellix::AccountManager account;
    account.Init([] { return std::vector<std::pair<std::string, Pellix::Value>>{{"funds.gold", 210}}; }, false);
    if (!account.IsLoaded()) std::abort();
    // The reads and writes of a first level, whatever the stored types.
    (void)account.GetValue<int>("progression.level", 0);
    (void)account.GetValue<double>("funds.gold", 0);
    (void)account.GetValue<std::string>("progression.snapshot", "");
    (void)account.AccountID();
    account.SetValues({{"progression.apex", 1, nullptr}, {"progression.level", 1, nullptr},
                       {"funds.brainpower", account.GetValue<int>("funds.brainpower", 0) + 3, "fuzz"}});
    account.IncrementValue("funds.gold", 10, 0, nullptr);

    std::ifstream saved(dir / Pellix::AccountManager::ACCOUNT_FILENAME, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    const Pellix::Value back = Pellix::Convert::jsonDecode(text);
    if (!back.isDocument() || !(back.asDocument() == account.Account().doc())) std::abort();
    engine::AtomicFile::syncAll();
    return 0;
}
