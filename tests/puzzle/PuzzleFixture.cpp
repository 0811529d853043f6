/*
 * Builds playlist texts and runs a whole puzzle game without a window for the tests. The
 * constructor works in dependency order: data folder, driver and world, account, playlists and
 * dictionary, shared services, then the layouts whose components use them. Tests then act through
 * the driver, and the sounds played are gathered in one list that the counting helpers read. The
 * destructor takes the world down first and deletes the data folder last, if the game created it.
 */
#include "tests/puzzle/PuzzleFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/time/Clock.h"
#include "events/EventsComponents.h"

namespace puzzletest {

// Each word becomes a key with its row, column and direction, so CAT at the origin across is
// written as "CAT":[0,0,0]. Texts are inserted without escaping and must not contain quotes or
// backslashes.
std::string LevelJson(const std::string& letters, const std::vector<W>& words, int version) {
    std::string s = "{\"letters\":\"" + letters + "\",\"words\":{";
    for (size_t i = 0; i < words.size(); ++i) {
        const W& w = words[i];
        if (i) s += ",";
        s += "\"" + w.text + "\":[" + std::to_string(w.row) + "," + std::to_string(w.col) + "," + std::to_string(w.dir) + "]";
    }
    s += "},\"version\":" + std::to_string(version) + "}";
    return s;
}

// The levels are finished JSON objects, as LevelJson returns them, and are joined unquoted; no
// levels gives an empty array.
std::string RegionJson(const std::string& name, const std::vector<std::string>& levels, const std::string& giftKey,
                       int giftVal, const std::string& theme, const std::string& mode, const std::string& background) {
    std::string s = "{\"name\":\"" + name + "\",\"background\":\"" + background + "\",\"colorTheme\":\"" + theme +
                    "\",\"mode\":\"" + mode + "\",\"gift\":{\"key\":\"" + giftKey + "\",\"val\":" + std::to_string(giftVal) +
                    "},\"levels\":[";
    for (size_t i = 0; i < levels.size(); ++i) s += (i ? "," : "") + levels[i];
    return s + "]}";
}

std::string PlaylistJson(const std::vector<std::string>& regions) {
    std::string s = "[";
    for (size_t i = 0; i < regions.size(); ++i) s += (i ? "," : "") + regions[i];
    return s + "]";
}

// Binary mode keeps the bytes as stored. A missing file throws, so a test cannot go on with empty
// content.
std::string Packaged(const std::string& name) {
    std::ifstream in(engine::Storage::assetsDir() / name, std::ios::binary);
    if (!in) throw std::runtime_error("no packaged file " + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The words cross at the A in row 0, column 1, which leaves five tiles for six letters.
std::string CatAceLevel() { return LevelJson("TACE", {{"CAT", 0, 0, 0}, {"ACE", 0, 1, 1}}); }

// The process id separates test programs running at the same time, and the counter separates
// folders within one. Ids can be reused, so anything left under the name is removed first.
fs::path FreshDataDir() {
    static int n = 0;
    fs::path dir = fs::temp_directory_path() / ("tesra-puzzle-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The struct is the first member of PuzzleGame and so is destroyed last: the services stay
// installed while the other members are torn down.
PuzzleGame::Uninstall::~Uninstall() { PuzzleServices::Uninstall(); }

PuzzleGame::PuzzleGame(GameOptions o) {
    if (o.dataDir) {
        dataDir = *o.dataDir;
    } else {
        dataDir = FreshDataDir();
        ownsDataDir = true;
    }
    // Must come before the account is initialised, so that it reads and writes in this game's
    // folder.
    engine::Storage::setDataDir(dataDir);

    engine::testing::Driver::Options dopt;
    dopt.width = o.width;
    dopt.height = o.height;
    dopt.renderEveryFrame = o.renderEveryFrame;
    driver = std::make_unique<engine::testing::Driver>(dopt);
    driver->setApp(this);
    // The screen flow takes the world, which belongs to the driver, so the driver has to exist by
    // now.
    screens = std::make_unique<ScreenFlow>(world(), progression, account);
    levels.SetScreens(screens.get());

    auto defaults = o.accountDefaults;
    // The callback captures its own copy of the defaults, so it does not depend on the options,
    // which end with the constructor.
    account.Init([defaults] { return defaults; }, false);
    account._markResolved();

    levels.BeginPlaylistsLoad();
    levels.LoadPlaylistText("Campaign", LevelMgr::CAMPAIGN_FILE,
                            o.campaign.empty() ? Packaged(LevelMgr::CAMPAIGN_FILE) : o.campaign, false, std::nullopt);
    levels.LoadPlaylistText("Daily", LevelMgr::DAILY_FILE, o.daily.empty() ? Packaged(LevelMgr::DAILY_FILE) : o.daily, false,
                            std::nullopt);
    levels.CompletePlaylistsLoad();
    if (o.dictionary.empty()) {
        words.AddWordList(Packaged(WordListMgr::CORPUS_FILE));
        words.AddWordList(Packaged(WordListMgr::BONUS_FILE));
    } else {
        // A given dictionary stands alone; neither packaged word list is added to it.
        words.AddWordList(o.dictionary);
    }
    words.CompleteInitialization();

    // The services hold plain pointers to members of this object, so they are valid just as long
    // as the game is.
    PuzzleServices s;
    s.account = &account;
    s.levelMgr = &levels;
    s.wordList = &words;
    s.progression = &progression;
    s.updateEvent = &update;
    s.soundObserver = [this](Audio::Event e, const Pellix::Audio::EventParams& p) { sounds.emplace_back(e, p); };
    PuzzleServices::Install(std::move(s));

    RegisterPuzzleComponents();
    // The title and puzzle screens hold the tournament buttons.
    RegisterEventsComponents();
    world().loadTemplates("title");
    world().loadTemplates("puzzle");
    // This layout supplies CanvasMgr, the parent under which the title and puzzle layouts are
    // loaded.
    world().loadLayout(std::string(TESRA_SOURCE_DIR) + "/tests/puzzle/fixture_main.json");
    engine::GameObject& canvasMgr = world().require("CanvasMgr");
    world().loadLayout("title", &canvasMgr);
    world().loadLayout("puzzle", &canvasMgr);
    driver->frame(2);
}

PuzzleGame::~PuzzleGame() {
    // Destroys the world while the account, levels and services its components use still exist.
    driver.reset();
    // Pending file work is finished before the folder can be removed or opened by a following
    // game.
    engine::AtomicFile::syncAll();
    Pellix::ReplacedFileCloser::drain();
    if (ownsDataDir) {
        std::error_code ec;
        // The error_code form reports failure without throwing, which matters inside a destructor.
        fs::remove_all(dataDir, ec);
    }
}

BoardMgr& PuzzleGame::board() { return world().require("Board").requireComponent<BoardMgr>(); }
InterfaceMgr& PuzzleGame::wheel() { return world().require("Interface").requireComponent<InterfaceMgr>(); }
engine::Animator& PuzzleGame::canvas() { return world().require("CanvasMgr").requireComponent<engine::Animator>(); }

std::vector<Letter*> PuzzleGame::slotsFor(const std::string& word) { return wheel().SlotsFor(word); }

std::vector<engine::Vec2> PuzzleGame::pathFor(const std::string& word) {
    std::vector<engine::Vec2> pts;
    // Slot centres are converted to reference space, the coordinates in which the driver drags. An
    // unspellable word gives an empty path, which spell turns into an exception.
    for (Letter* l : slotsFor(word)) pts.push_back(driver->toReference(l->WorldCenter()));
    return pts;
}

void PuzzleGame::spell(const std::string& word) {
    std::vector<engine::Vec2> pts = pathFor(word);
    if (pts.empty()) throw std::runtime_error("the wheel cannot spell " + word);
    // Start a little off-centre so the first step already moves inside the letter.
    driver->drag(pts, 30);
    driver->frame();
}

int PuzzleGame::soundCount(Audio::Event e) const {
    return static_cast<int>(std::count_if(sounds.begin(), sounds.end(), [e](auto& s) { return s.first == e; }));
}

// Pass an earlier sounds.size() as mark to get what was played since; a mark at or past the end
// gives an empty list.
std::vector<Audio::Event> PuzzleGame::soundsSince(size_t mark) const {
    std::vector<Audio::Event> out;
    for (size_t i = mark; i < sounds.size(); ++i) out.push_back(sounds[i].first);
    return out;
}

} // namespace puzzletest
