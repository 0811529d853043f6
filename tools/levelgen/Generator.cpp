#include "tools/levelgen/Generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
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
// stage tries them, and which of them are taken.
class SeedPool {
public:
    SeedPool(const Lexicon& lex, int letters, int seedTier, uint64_t seed, const std::vector<std::string>& first) {
        Rng rng(seed);
        std::vector<std::pair<double, int>> keyed;
        const auto& common = lex.Common();
        for (size_t i = 0; i < common.size(); ++i) {
            const auto& w = common[i];
            if (static_cast<int>(w.text.size()) != letters || w.tier > seedTier) continue;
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
    }
    std::vector<int> _order;
    std::vector<uint64_t> _signature; // the letter set of each seed in _order
    size_t _next = 0;
};

struct LevelPlan {
    int letters, minWords, maxWords, target, boardTier;
};

class Maker {
public:
    Maker(const Lexicon& lex, const GeneratorOptions& o)
        : _failedAt(lex.Common().size(), 0), _lex(lex), _o(o), _pool(o.jobs) {}

    // One level for the plan, from the pool's next letter set that makes a
    // good board.
    Level make(const LevelPlan& plan, SeedPool& pool, const std::string& playlist, int index) {
        const auto& common = _lex.Common();
        // Two passes: first only letter sets rich enough to reach the wanted
        // number of words; then any that reaches the minimum.
        for (int pass = 0; pass < 2; ++pass) {
            const int need = pass == 0 ? plan.target + (plan.letters >= 5 ? 2 : 0) : plan.minWords;
            for (size_t p = pool._next; p < pool._order.size(); ++p) {
                const int seedIdx = pool._order[p];
                const auto& seedWord = common[static_cast<size_t>(seedIdx)];
                const uint64_t sig = pool._signature[p];
                if (_used.count(sig)) continue;
                const int failed = _failedAt[static_cast<size_t>(seedIdx)];
                if (pass == 0 && failed && failed <= plan.target) continue;
                const std::vector<Candidate>& cached = candidates(pool, p, plan.boardTier);
                if (static_cast<int>(cached.size()) < need) continue;
                std::vector<Candidate> cands = cached;
                BuildRequest req;
                req.letters = upper(seedWord.text);
                req.candidates = std::move(cands);
                req.minWords = plan.minWords;
                req.maxWords = plan.maxWords;
                req.targetWords = plan.target;
                req.attempts = _o.attempts;
                const uint64_t seed = Rng::derive(_o.seed, playlist + "/" + seedWord.text, static_cast<uint64_t>(index));
                auto built = BuildBoard(req, seed, &_pool);
                const int got = built ? static_cast<int>(built->words.size()) : 0;
                if (!built || (pass == 0 && got < plan.target - 1)) {
                    // Not for this wish, nor for a bigger one later.
                    auto& f = _failedAt[static_cast<size_t>(seedIdx)];
                    f = f ? std::min(f, plan.target) : plan.target;
                    continue;
                }
                _used.insert(sig);
                if (p == pool._next) ++pool._next;
                Level level;
                level.letters = shuffledLetters(req.letters, seed);
                level.words = std::move(built->words);
                level.version = 1;
                return level;
            }
        }
        throw GenerationError(playlist + " level " + std::to_string(index) + ": no unused letter set of " +
                              std::to_string(plan.letters) + " letters makes a board of " +
                              std::to_string(plan.minWords) + " to " + std::to_string(plan.maxWords) + " words");
    }

private:
    // The board words the letter set at position p of the pool offers, with
    // their preferences. Most letter sets are passed over for too few words,
    // so the next ones the scan will ask for are computed with it, on the
    // workers.
    const std::vector<Candidate>& candidates(SeedPool& pool, size_t p, int boardTier) {
        constexpr size_t kBatch = 64;
        auto& slot = _candidates[{pool._order[p], boardTier}];
        if (!slot.computed) {
            std::vector<std::pair<int, CandidateList*>> batch{{pool._order[p], &slot}};
            for (size_t q = p + 1; q < pool._order.size() && batch.size() < kBatch; ++q) {
                if (_used.count(pool._signature[q])) continue;
                auto& next = _candidates[{pool._order[q], boardTier}];
                if (!next.computed) batch.push_back({pool._order[q], &next});
            }
            _pool.ForEach(static_cast<int>(batch.size()), [&](int i) {
                fill(*batch[static_cast<size_t>(i)].second, batch[static_cast<size_t>(i)].first, boardTier);
            });
        }
        return slot.list;
    }

    struct CandidateList {
        bool computed = false;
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

public:
    std::map<int, SeedPool> pools; // by (letters * 100 + seedTier)
    SeedPool& pool(int letters, int seedTier) {
        const int key = letters * 100 + seedTier;
        auto it = pools.find(key);
        if (it == pools.end())
            it = pools.emplace(key, SeedPool(_lex, letters, seedTier, Rng::derive(_o.seed, "pool", static_cast<uint64_t>(key)),
                                             _o.firstWords))
                     .first;
        return it->second;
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
            region.levels.push_back(maker.make(plan, maker.pool(st.letters, st.seedTier), "Campaign", level));
            if (o.progress && (level % 50 == 0 || level + 1 == total)) o.progress("Campaign", level + 1, total);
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
            region.levels.push_back(maker.make(plan, maker.pool(plan.letters, 35), "Daily", position));
            if (o.progress && (position % 50 == 0 || position + 1 == o.dailyLevels))
                o.progress("Daily", position + 1, o.dailyLevels);
        }
        out.daily.push_back(std::move(region));
    }
    return out;
}

} // namespace levelgen
