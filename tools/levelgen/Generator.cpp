#include "tools/levelgen/Generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <tuple>
#include <unordered_set>

#include "tools/levelgen/BoardBuilder.h"
#include "tools/levelgen/Rng.h"
#include "tools/levelgen/WorkerPool.h"

namespace levelgen {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
    return s;
}

double familiarity(int tier) { return tier <= 10 ? 1.0 : tier <= 20 ? 0.8 : 0.45; }

bool endsWith(const std::string& s, std::string_view end) {
    return s.size() > end.size() + 2 && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// How much less a word suits as the answer that uses every letter: a base
// word reads better than a plural, a past tense or a comparative.
double inflection(const std::string& w) {
    if (endsWith(w, "iest") || endsWith(w, "ier") || endsWith(w, "est")) return 1.6;
    if (endsWith(w, "ing") || endsWith(w, "ed") || endsWith(w, "s")) return 1.0;
    if (endsWith(w, "er") || endsWith(w, "ly")) return 0.4;
    return 0;
}

// A stage of letter sets: the seed words of one length, in the order the
// stage tries them, and which of them are taken. Made empty and filled by
// build(), so that the run fills every stage's pool at once, on the workers.
class SeedPool {
public:
    SeedPool(int letters, int seedTier, uint64_t seed) : _letters(letters), _seedTier(seedTier), _seed(seed) {}
    void build(const Lexicon& lex, const std::vector<std::string>& first) {
        Rng rng(_seed);
        std::vector<std::pair<double, int>> keyed;
        const auto& common = lex.Common();
        for (size_t i = 0; i < common.size(); ++i) {
            const auto& w = common[i];
            if (static_cast<int>(w.text.size()) != _letters || w.tier > _seedTier) continue;
            // Everyday words first, inflected forms later, shuffled within.
            double key = (w.tier <= 10 ? 0 : w.tier <= 20 ? 1 : 2) + rng.unit() * 1.5 + inflection(w.text);
            if (const auto f = std::find(first.begin(), first.end(), w.text); f != first.end())
                key = -1.0 - double(first.end() - f); // before all others, in the given order
            keyed.push_back({key, static_cast<int>(i)});
        }
        std::sort(keyed.begin(), keyed.end());
        for (const auto& k : keyed) {
            _order.push_back(k.second);
            _signature.push_back(Lexicon::SignatureCode(common[static_cast<size_t>(k.second)].text));
        }
        _built = true;
    }
    bool built() const { return _built; }

    std::vector<int> _order;
    std::vector<uint64_t> _signature; // the letter set of each seed in _order
    size_t _next = 0;

private:
    int _letters, _seedTier;
    uint64_t _seed;
    bool _built = false;
};

struct LevelPlan {
    int letters, minWords, maxWords, target, boardTier;
};

// One level to make: its plan, the letter sets it draws from, and where it
// goes (the playlist and the level's index there seed its board).
struct LevelJob {
    LevelPlan plan;
    SeedPool* pool;
    std::string playlist;
    int index;
};

class Maker {
public:
    Maker(const Lexicon& lex, const GeneratorOptions& o)
        : _failedAt(lex.Common().size(), 0), _lex(lex), _o(o), _pool(o.jobs) {}

    // One level for the job, from the pool's next letter set that makes a
    // good board.
    Level make(const LevelJob& job) {
        const LevelPlan& plan = job.plan;
        SeedPool& pool = *job.pool;
        // Two passes: first only letter sets rich enough to reach the wanted
        // number of words; then any that reaches the minimum.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t p = pool._next;; ++p) {
                const auto found = nextSeed(plan, pool, pass, p, [&](uint64_t sig) { return _used.count(sig) > 0; });
                if (!found) break;
                p = *found;
                const int seedIdx = pool._order[p];
                Board board = request(job, p);
                std::optional<BuildResult> built;
                if (auto ahead = takeAhead(board)) {
                    built = std::move(*ahead);
                } else {
                    _missedAhead = true;
                    built = BuildBoard(board.request, board.seed, &_pool);
                }
                const int got = built ? static_cast<int>(built->words.size()) : 0;
                if (!built || (pass == 0 && got < plan.target - 1)) {
                    // Not for this wish, nor for a bigger one later.
                    auto& f = _failedAt[static_cast<size_t>(seedIdx)];
                    f = f ? std::min(f, plan.target) : plan.target;
                    continue;
                }
                _used.insert(pool._signature[p]);
                if (p == pool._next) ++pool._next;
                Level level;
                level.letters = shuffledLetters(board.request.letters, board.seed);
                level.words = std::move(built->words);
                level.version = 1;
                return level;
            }
        }
        throw GenerationError(job.playlist + " level " + std::to_string(job.index) + ": no unused letter set of " +
                              std::to_string(plan.letters) + " letters makes a board of " +
                              std::to_string(plan.minWords) + " to " + std::to_string(plan.maxWords) + " words");
    }

    // How many levels lookAhead builds boards for at once: enough attempts to
    // keep every thread busy, none with one thread.
    size_t aheadCount() const { return _pool.threads() > 1 ? 4 * static_cast<size_t>(_pool.threads()) : 0; }

    // Builds, all at once, the boards that jobs[from] onwards will ask for if
    // each takes the first letter set make() tries. make() uses a board built
    // ahead when its request is the same, so the output does not depend on
    // the guess. When a guess fails (a board is turned down, so its level
    // takes another letter set), missedAhead() says so: the guesses after it
    // may be wrong too, and the caller looks ahead again from the next level.
    void lookAhead(const std::vector<LevelJob>& jobs, size_t from, size_t count) {
        _ahead.clear();
        _missedAhead = false;
        std::map<SeedPool*, size_t> next;  // each pool's _next as make() will leave it
        std::unordered_set<uint64_t> taken; // letter sets the guesses take
        std::vector<Board> boards;
        // The scans below, from where each pool stands, start in one round.
        std::vector<Scan> scans;
        for (size_t j = from; j < jobs.size() && j < from + count; ++j) {
            const LevelJob& job = jobs[j];
            if (job.pool->_next >= job.pool->_order.size()) continue;
            const Scan s{job.pool, job.pool->_next, job.plan.boardTier};
            if (std::none_of(scans.begin(), scans.end(),
                             [&](const Scan& x) { return x.pool == s.pool && x.boardTier == s.boardTier; }))
                scans.push_back(s);
        }
        prefetch(scans);
        for (size_t j = from; j < jobs.size() && j < from + count; ++j) {
            const LevelJob& job = jobs[j];
            auto n = next.try_emplace(job.pool, job.pool->_next).first;
            const auto found = nextSeed(job.plan, *job.pool, 0, n->second,
                                        [&](uint64_t sig) { return _used.count(sig) > 0 || taken.count(sig) > 0; });
            if (!found) break;
            taken.insert(job.pool->_signature[*found]);
            if (*found == n->second) ++n->second;
            boards.push_back(request(job, *found));
        }
        std::vector<BoardJob> work;
        for (const Board& b : boards) work.push_back({&b.request, b.seed});
        auto built = BuildBoards(work, &_pool);
        for (size_t b = 0; b < boards.size(); ++b) _ahead.emplace(boards[b].key, std::move(built[b]));
    }
    bool missedAhead() const { return _missedAhead; }

private:
    struct Board {
        BuildRequest request;
        uint64_t seed;
        // What decides the board besides the lexicon and options.
        std::tuple<uint64_t, int, int, int, int, int> key;
    };

    // The board make() builds for the job from the letter set at position p
    // of its pool.
    Board request(const LevelJob& job, size_t p) {
        const LevelPlan& plan = job.plan;
        const int seedIdx = job.pool->_order[p];
        const auto& seedWord = _lex.Common()[static_cast<size_t>(seedIdx)];
        Board b;
        b.request.letters = upper(seedWord.text);
        b.request.candidates = candidateList(*job.pool, p, plan.boardTier);
        b.request.minWords = plan.minWords;
        b.request.maxWords = plan.maxWords;
        b.request.targetWords = plan.target;
        b.request.attempts = _o.attempts;
        b.seed = Rng::derive(_o.seed, job.playlist + "/" + seedWord.text, static_cast<uint64_t>(job.index));
        b.key = {b.seed, seedIdx, plan.boardTier, plan.minWords, plan.maxWords, plan.target};
        return b;
    }

    std::optional<std::optional<BuildResult>> takeAhead(const Board& b) {
        const auto it = _ahead.find(b.key);
        if (it == _ahead.end()) return std::nullopt;
        auto built = std::move(it->second);
        _ahead.erase(it);
        return built;
    }

    // The first position from `p` on of a letter set the pass may try: not
    // taken, not known to fall short of the wish, with enough board words.
    template <class Taken>
    std::optional<size_t> nextSeed(const LevelPlan& plan, SeedPool& pool, int pass, size_t p, Taken taken) {
        const int need = pass == 0 ? plan.target + (plan.letters >= 5 ? 2 : 0) : plan.minWords;
        for (; p < pool._order.size(); ++p) {
            const int seedIdx = pool._order[p];
            if (taken(pool._signature[p])) continue;
            const int failed = _failedAt[static_cast<size_t>(seedIdx)];
            if (pass == 0 && failed && failed <= plan.target) continue;
            if (static_cast<int>(candidateList(pool, p, plan.boardTier).size()) < need) continue;
            return p;
        }
        return std::nullopt;
    }

    // The board words the letter set at position p of the pool offers, with
    // their preferences. Most letter sets are passed over for too few words,
    // so the next ones the scan will ask for are computed with it, on the
    // workers.
    const std::vector<Candidate>& candidateList(SeedPool& pool, size_t p, int boardTier) {
        auto& slot = _candidates[{pool._order[p], boardTier}];
        if (!slot.computed) {
            const Scan scan{&pool, p, boardTier};
            prefetch({&scan, 1});
        }
        return slot.list;
    }

    // Where a scan of a pool for board words of a tier starts.
    struct Scan {
        SeedPool* pool;
        size_t from;
        int boardTier;
    };
    // Computes in one round on the workers the candidate lists that scans
    // from these starts ask for first: up to kBatch untaken letter sets each,
    // for each scan whose first letter set has none yet.
    void prefetch(std::span<const Scan> scans) {
        constexpr size_t kBatch = 64;
        struct Fill {
            CandidateList* slot;
            int seedIdx, boardTier;
        };
        std::vector<Fill> batch;
        for (const Scan& s : scans) {
            const SeedPool& pool = *s.pool;
            if (_candidates[{pool._order[s.from], s.boardTier}].computed) continue;
            size_t taken = 0;
            for (size_t q = s.from; q < pool._order.size() && taken < kBatch; ++q) {
                if (q > s.from && _used.count(pool._signature[q])) continue;
                auto& slot = _candidates[{pool._order[q], s.boardTier}];
                if (slot.computed || slot.queued) continue;
                slot.queued = true;
                batch.push_back({&slot, pool._order[q], s.boardTier});
                ++taken;
            }
        }
        _pool.ForEach(static_cast<int>(batch.size()), [&](int i) {
            const Fill& f = batch[static_cast<size_t>(i)];
            fill(*f.slot, f.seedIdx, f.boardTier);
        });
    }

    struct CandidateList {
        bool computed = false;
        bool queued = false; // in the round prefetch() is putting together
        std::vector<Candidate> list;
    };

    void fill(CandidateList& slot, int seedIdx, int boardTier) const {
        slot.computed = true;
        const auto& common = _lex.Common();
        const auto& seedWord = common[static_cast<size_t>(seedIdx)];
        std::unordered_set<std::string> texts;
        for (int i : _lex.SubWords(seedWord.text)) {
            const auto& w = common[static_cast<size_t>(i)];
            if (w.tier > boardTier && w.text != seedWord.text) continue;
            slot.list.push_back({upper(w.text), familiarity(w.tier)});
            texts.insert(w.text);
        }
        // A plural next to its singular makes a dull pair.
        for (auto& c : slot.list) {
            std::string lowerText(c.text);
            for (char& ch : lowerText) ch = static_cast<char>(ch - 'A' + 'a');
            if (lowerText.back() == 's' && texts.count(lowerText.substr(0, lowerText.size() - 1)))
                c.preference -= 0.35;
        }
    }

    std::map<std::pair<int, int>, CandidateList> _candidates; // by (seed word, board tier)
    std::vector<int> _failedAt; // by seed word: the smallest wish it could not meet, or 0

    // The wheel shuffles its letters anyway; the file keeps them in an order
    // that does not spell the answer.
    static std::string shuffledLetters(const std::string& letters, uint64_t seed) {
        Rng rng(Rng::derive(seed, "letters", 0));
        std::string s = letters;
        for (int i = 0; i < 8 && s == letters; ++i) rng.shuffle(s);
        return s;
    }

    const Lexicon& _lex;
    const GeneratorOptions& _o;
    WorkerPool _pool; // for the whole run: every board's attempts share it
    std::unordered_set<uint64_t> _used; // letter sets taken (Lexicon::SignatureCode)
    std::map<std::tuple<uint64_t, int, int, int, int, int>, std::optional<BuildResult>> _ahead; // by Board::key
    bool _missedAhead = false;

public:
    std::map<int, SeedPool> pools; // by (letters * 100 + seedTier)
    SeedPool& pool(int letters, int seedTier) {
        const int key = letters * 100 + seedTier;
        auto it = pools.find(key);
        if (it == pools.end())
            it = pools.emplace(key, SeedPool(letters, seedTier, Rng::derive(_o.seed, "pool", static_cast<uint64_t>(key)))).first;
        return it->second;
    }
    // Fills the pools pool() made, all at once.
    void buildPools() {
        std::vector<SeedPool*> todo;
        for (auto& [key, p] : pools)
            if (!p.built()) todo.push_back(&p);
        _pool.ForEach(static_cast<int>(todo.size()), [&](int i) { todo[static_cast<size_t>(i)]->build(_lex, _o.firstWords); });
    }
};

std::string uniqueColor(const Palette& p, double hueShift, double lightShift, std::set<std::string>& taken) {
    for (int i = 0;; ++i) {
        const std::string hex = HslHex(p.hue + hueShift, p.saturation, p.lightness + lightShift + 0.01 * i);
        if (taken.insert(hex).second) return hex;
    }
}

} // namespace

std::vector<Stage> DefaultCampaignStages() {
    return {
        {0, 3, 2, 3, 2, 3, 20, 20},
        {6, 4, 3, 5, 3, 5, 20, 20},
        {30, 5, 4, 7, 4, 6, 35, 20},
        {120, 6, 5, 10, 6, 9, 35, 35},
        {400, 7, 8, 16, 8, 14, 35, 35},
    };
}

WordBounds WordCountBounds(int letters) {
    switch (letters) {
    case 3: return {2, 3};
    case 4: return {3, 5};
    case 5: return {4, 8};
    case 6: return {5, 10};
    default: return {8, 16};
    }
}

int CampaignRegionSize(int region) { return std::min(20, 10 + region / 6); }

Gift CampaignGift(int r) {
    switch (r % 6) {
    case 1: return {"random_tip", r >= 48 ? 2 : 1};
    case 3: return {"target_tip", r >= 48 ? 2 : 1};
    case 5: return {"multi_tip", r >= 72 ? 2 : 1};
    default: return {"gold", std::min(120, 30 + 10 * (r / 6))};
    }
}

Playlists Generate(const Lexicon& lex, const Themes& themes, const GeneratorOptions& o) {
    Playlists out;
    Maker maker(lex, o);
    std::set<std::string> colors;
    // The levels to make, in playlist order, and the region each goes to.
    std::vector<LevelJob> jobs;
    std::vector<std::pair<std::vector<Region>*, size_t>> regionOf;

    // ---- the campaign -------------------------------------------------------
    int total = 0;
    for (int r = 0; r < o.campaignRegions; ++r) total += CampaignRegionSize(r);
    std::vector<const World*> worldOf;
    std::vector<std::pair<int, int>> nameOf; // (index in world, regions in world)
    for (size_t w = 0; worldOf.size() < static_cast<size_t>(o.campaignRegions); w = (w + 1) % themes.worlds.size()) {
        const World& world = themes.worlds[w];
        for (size_t k = 0; k < world.regions.size() && worldOf.size() < static_cast<size_t>(o.campaignRegions); ++k) {
            worldOf.push_back(&world);
            nameOf.push_back({static_cast<int>(k), static_cast<int>(world.regions.size())});
        }
    }
    std::set<std::string> names;
    int level = 0;
    for (int r = 0; r < o.campaignRegions; ++r) {
        const World& world = *worldOf[static_cast<size_t>(r)];
        const auto [k, m] = nameOf[static_cast<size_t>(r)];
        Region region;
        region.name = world.regions[static_cast<size_t>(k)];
        for (int lap = 2; !names.insert(region.name).second; ++lap)
            region.name = world.regions[static_cast<size_t>(k)] + " " + std::to_string(lap);
        region.background = world.background;
        region.mode = world.mode;
        region.colorTheme = uniqueColor(world.palette, (k - (m - 1) / 2.0) * 4.0, (k % 2 ? 0.03 : -0.02), colors);
        region.gift = CampaignGift(r);
        for (int i = 0; i < CampaignRegionSize(r); ++i, ++level) {
            size_t s = 0;
            while (s + 1 < o.stages.size() && o.stages[s + 1].firstLevel <= level) ++s;
            const Stage& st = o.stages[s];
            const int end = s + 1 < o.stages.size() ? o.stages[s + 1].firstLevel : total;
            const double t = end - 1 > st.firstLevel ? double(level - st.firstLevel) / (end - 1 - st.firstLevel) : 1.0;
            Rng jitter(Rng::derive(o.seed, "target", static_cast<uint64_t>(level)));
            int target = static_cast<int>(std::lround(st.targetFrom + (st.targetTo - st.targetFrom) * t));
            if (st.letters >= 6) target += static_cast<int>(jitter.below(3)) - 1;
            target = std::clamp(target, st.minWords, st.maxWords);
            const LevelPlan plan{st.letters, st.minWords, st.maxWords, target, st.boardTier};
            jobs.push_back({plan, &maker.pool(st.letters, st.seedTier), "Campaign", level});
            regionOf.push_back({&out.campaign, out.campaign.size()});
        }
        out.campaign.push_back(std::move(region));
    }

    // ---- the daily playlist: one region per month ----------------------------
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int position = 0;
    for (size_t mo = 0; mo < 12 && position < o.dailyLevels; ++mo) {
        const Month& month = themes.daily[mo % themes.daily.size()];
        Region region;
        region.name = month.name;
        region.background = month.background;
        region.mode = month.mode;
        region.colorTheme = uniqueColor(month.palette, 0, 0, colors);
        // Position 0 is never a day of the year: it goes with January; the
        // last region takes the rest (366 in a leap year).
        int last = position + kMonthDays[mo] - 1 + (mo == 0 ? 1 : 0);
        if (mo == 11) last = o.dailyLevels - 1;
        for (; position <= last && position < o.dailyLevels; ++position) {
            // Medium puzzles: 5 and 6 letters by turns, 5 to 9 words.
            const bool six = position % 2 == 1;
            LevelPlan plan = six ? LevelPlan{6, 6, 10, 8, 35} : LevelPlan{5, 5, 8, 6, 35};
            Rng jitter(Rng::derive(o.seed, "daily-target", static_cast<uint64_t>(position)));
            plan.target += static_cast<int>(jitter.below(3)) - 1;
            jobs.push_back({plan, &maker.pool(plan.letters, 35), "Daily", position});
            regionOf.push_back({&out.daily, out.daily.size()});
        }
        out.daily.push_back(std::move(region));
    }

    // ---- the levels, one after the other: each takes the letter sets left --
    maker.buildPools();
    size_t aheadEnd = 0;
    for (size_t j = 0; j < jobs.size(); ++j) {
        if (j >= aheadEnd && maker.aheadCount() > 0) {
            maker.lookAhead(jobs, j, maker.aheadCount());
            aheadEnd = j + maker.aheadCount();
        }
        Level made = maker.make(jobs[j]);
        if (maker.missedAhead()) aheadEnd = j + 1; // the guesses after it may be wrong
        auto [list, r] = regionOf[j];
        (*list)[r].levels.push_back(std::move(made));
        const int of = list == &out.campaign ? total : o.dailyLevels;
        if (o.progress && (jobs[j].index % 50 == 0 || jobs[j].index + 1 == of))
            o.progress(jobs[j].playlist, jobs[j].index + 1, of);
    }
    return out;
}

} // namespace levelgen
