// levelgen: makes and checks the game's packaged puzzles and word lists.
//
//   levelgen generate [--seed N] [--out DIR] [--jobs N] [--attempts N]
//                     [--regions N] [--scowl DIR] [--dict FILE] [--dict-large FILE]
//                     [--frequency FILE]
//   levelgen --validate [--assets DIR] [--quiet]
//
// generate writes Campaign.playlist.json, Daily.playlist.json, corpus.txt and
// corpus_bonus.txt into the content folder (default: this checkout's assets/)
// and then validates them. --validate checks the files there against every
// rule, prints a summary and exits 1 naming each level or file and rule that
// fails. The blocklist, no-board list and themes come from this tool's folder
// (--blocklist, --noboard, --themes to use others).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "engine/storage/Storage.h"
#include "tools/levelgen/Generator.h"
#include "tools/levelgen/PlaylistWriter.h"
#include "tools/levelgen/Validator.h"

namespace fs = std::filesystem;
using namespace levelgen;

namespace {

// Returns the exit code for a bad command line, 2, so that main can end with "return usage()". It
// stays apart from 1, which stands for failed rules or an exception while generating.
int usage() {
    std::fprintf(stderr,
                 "usage: levelgen generate [--seed N] [--out DIR] [--jobs N] [--attempts N] [--regions N]\n"
                 "                         [--dict FILE] [--dict-large FILE]\n"
                 "       levelgen --validate [--assets DIR] [--quiet]\n"
                 "common: [--scowl DIR] [--frequency FILE] [--blocklist FILE] [--noboard FILE] [--themes FILE]\n");
    return 2;
}

// The setting is made on each call, ahead of the write, so callers need not remember it.
void writeFile(const fs::path& p, const std::string& text) {
    engine::AtomicFile::setBackgroundSync(false);
    engine::AtomicFile::write(p, text);
}

// Returns the process exit code. Quiet drops the summary only when every rule passes: a failing
// run prints it anyway. Each failure goes to stderr on its own line, apart from the summary on
// stdout.
int validate(const ValidateOptions& o, bool quiet) {
    const auto result = Validate(o);
    if (!quiet || !result.ok()) std::cout << result.summary;
    for (const auto& f : result.failures) std::cerr << "FAIL " << f << "\n";
    if (!result.ok()) {
        std::cerr << result.failures.size() << " rule failure(s) in " << o.assetsDir.string() << "\n";
        return 1;
    }
    std::cout << "all rules pass\n";
    return 0;
}

} // namespace

// The options are read before the mode is looked at, so an unknown option gives the usage text in
// either mode. Both modes end in validate() with the same options.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string mode = argv[1];
    const fs::path toolDir = LEVELGEN_DATA_DIR;
    fs::path assets = LEVELGEN_ASSETS_DIR;
    fs::path blocklist = toolDir / "blocklist.txt", noBoard = toolDir / "noboard.txt", themes = toolDir / "themes.json";
    LexiconOptions lex;
    GeneratorOptions gen;
    // hardware_concurrency may return 0 when the count is not known, and the outer max turns that
    // into 1. With 16 threads the default is 8; --jobs may ask for more.
    gen.jobs = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    bool quiet = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop's own ++i then
        // steps past it: for "--jobs 4" at i = 2 it returns argv[3] and the loop goes on at 4.
        // Call it once per option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "levelgen: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seed") gen.seed = std::stoull(value());
        else if (a == "--out" || a == "--assets") assets = value();
        else if (a == "--jobs") gen.jobs = std::max(1, std::stoi(value()));
        else if (a == "--attempts") gen.attempts = std::max(1, std::stoi(value()));
        else if (a == "--regions") gen.campaignRegions = std::max(1, std::stoi(value()));
        else if (a == "--scowl") lex.scowlDir = value();
        else if (a == "--dict") lex.dictionary = value();
        else if (a == "--dict-large") lex.largeDictionary = value();
        else if (a == "--frequency") lex.frequencyList = value();
        else if (a == "--blocklist") blocklist = value();
        else if (a == "--noboard") noBoard = value();
        else if (a == "--themes") themes = value();
        else if (a == "--quiet") quiet = true;
        else return usage();
    }
    // Filled only after the loop, so that paths given as options reach the checks. The themes file
    // is left out, being used for generating alone.
    ValidateOptions vo;
    vo.assetsDir = assets;
    vo.blocklist = blocklist;
    vo.noBoard = noBoard;
    vo.words = lex;
    if (mode == "--validate" || mode == "validate") return validate(vo, quiet);
    if (mode != "generate") return usage();

    // An exception in loading, generating or writing ends the run with 1, before the validation
    // below.
    try {
        // A steady clock is not moved by changes to the system time. The time covers loading and
        // generating but not writing, as secs is taken before the files go out.
        const auto t0 = std::chrono::steady_clock::now();
        const Blocklist blocked = Blocklist::Load(blocklist), noBoardList = Blocklist::Load(noBoard);
        LexiconStats st;
        const Lexicon lexicon = Lexicon::FromScowl(lex, blocked, noBoardList, &st);
        std::fprintf(stderr,
                     "words: %zu SCOWL entries, %zu of 3-7 letters a-z; %zu board words, %zu bonus words; "
                     "%zu blocked; kept off boards: %zu no-board, %zu unfamiliar, %zu not in the dictionary\n",
                     st.scowlEntries, st.shapeOk, lexicon.Common().size(), lexicon.Bonus().size(), st.blocked,
                     st.noBoard, st.unfamiliar, st.notInDictionary);
        // The carriage return makes each report overwrite the last one on the same line; only the
        // final one, where done equals total, ends the line.
        gen.progress = [](const std::string& what, int done, int total) {
            std::fprintf(stderr, "\r%-8s %4d/%d", what.c_str(), done, total);
            if (done == total) std::fprintf(stderr, "\n");
            std::fflush(stderr);
        };
        const Playlists p = Generate(lexicon, Themes::Load(themes), gen);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Common() holds entries with more than their text, while WriteWordList gets plain
        // strings, so the texts are copied out first.
        std::vector<std::string> common, bonus;
        for (const auto& w : lexicon.Common()) common.push_back(w.text);
        bonus = lexicon.Bonus();
        // main writes no output before this point, so an exception while loading or generating
        // stops the run ahead of the four writes.
        fs::create_directories(assets);
        writeFile(assets / "Campaign.playlist.json", WritePlaylist(p.campaign));
        writeFile(assets / "Daily.playlist.json", WritePlaylist(p.daily));
        writeFile(assets / "corpus.txt", WriteWordList(common));
        writeFile(assets / "corpus_bonus.txt", WriteWordList(bonus));
        std::fprintf(stderr, "generated in %.1f s with %d thread(s), seed %llu; wrote %s\n", secs, gen.jobs,
                     static_cast<unsigned long long>(gen.seed), assets.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "levelgen: %s\n", e.what());
        return 1;
    }
    // A generate run takes its exit code from checking the folder it has just written.
    return validate(vo, quiet);
}
