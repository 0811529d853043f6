/*
 * Builds crossword boards by running many independent random attempts and keeping the best layout
 * of each board. BuildBoards puts the attempts of all boards in one index range and shares them
 * among the pool's threads. Each attempt fills its own Grid, scoreAttempt turns the placements
 * into a scored result or rejects them, and best picks the highest score that also passes
 * CheckLevel. Threads share only presized result slots and one countdown per board, so the outcome
 * does not depend on which thread runs what.
 */
#include "tools/levelgen/BoardBuilder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <span>

#include "tools/levelgen/WorkerPool.h"

namespace levelgen {

namespace {

constexpr int G = 40; // working grid; boards never grow past 12 in either axis

struct Placed {
    int candidate;
    int row, col;
    Word::DIRECTION dir;
};

// The working board: a letter and a set of direction bits for each cell, an index of cells by
// letter, and the bounding box of all that is placed. place() tests nothing, so a word after the
// first must have passed check() at the same spot.
class Grid {
public:
    explicit Grid(const BoardLimits& limits) : _limits(limits) {
        for (auto& row : _letter) row.fill(0);
        for (auto& row : _dirs) row.fill(0);
    }

    // Crossings of a valid placement, or -1.
    int check(const std::string& w, int r0, int c0, Word::DIRECTION d) const {
        // One of dr and dc is 1 and the other 0, so (dr, dc) steps along the word and (dc, dr)
        // steps across it.
        const int dr = d == Word::VERTICAL, dc = 1 - dr;
        const int L = static_cast<int>(w.size());
        const int r1 = r0 + dr * (L - 1), c1 = c0 + dc * (L - 1);
        // The outermost ring of cells stays empty, so the neighbour reads below can go one cell
        // past a word without leaving the arrays.
        if (r0 < 1 || c0 < 1 || r1 >= G - 1 || c1 >= G - 1) return -1;
        if (!_empty) {
            const int rows = std::max(_maxR, r1) - std::min(_minR, r0) + 1;
            const int cols = std::max(_maxC, c1) - std::min(_minC, c0) + 1;
            if (rows > _limits.maxRows || cols > _limits.maxColumns) return -1;
        }
        // A letter right before or after the word would lengthen it into another run.
        if (letter(r0 - dr, c0 - dc) || letter(r1 + dr, c1 + dc)) return -1;
        int crossings = 0;
        const int bit = 1 << d;
        for (int k = 0; k < L; ++k) {
            const int r = r0 + dr * k, c = c0 + dc * k;
            const char g = letter(r, c);
            if (g) {
                // A shared cell must hold the same letter and must not belong to a word of the
                // same direction, otherwise two words would overlap along one line.
                if (g != w[static_cast<size_t>(k)] || (dirs(r, c) & bit)) return -1;
                ++crossings;
            } else if (letter(r + dc, c + dr) || letter(r - dc, c - dr)) {
                return -1;
            }
        }
        return crossings;
    }

    void place(const std::string& w, int r0, int c0, Word::DIRECTION d) {
        const int dr = d == Word::VERTICAL, dc = 1 - dr;
        for (int k = 0; k < static_cast<int>(w.size()); ++k) {
            const int r = r0 + dr * k, c = c0 + dc * k;
            if (!letter(r, c)) {
                // The letter is used as an index, so words must be upper case A to Z. Only a cell
                // that was empty is added, which keeps each cell in its letter's list once even
                // when words cross there.
                const size_t l = static_cast<size_t>(w[static_cast<size_t>(k)] - 'A');
                _cells[l][_cellCount[l]++] = static_cast<uint16_t>(r * G + c);
            }
            letter(r, c) = w[static_cast<size_t>(k)];
            dirs(r, c) = static_cast<char>(dirs(r, c) | (1 << d));
            // The first cell sets the box; starting from the zeros in the fields would stretch it
            // to the grid's corner.
            if (_empty) {
                _minR = _maxR = r;
                _minC = _maxC = c;
                _empty = false;
            }
            _minR = std::min(_minR, r), _maxR = std::max(_maxR, r);
            _minC = std::min(_minC, c), _maxC = std::max(_maxC, c);
        }
    }

    int area() const { return (_maxR - _minR + 1) * (_maxC - _minC + 1); }
    int rows() const { return _maxR - _minR + 1; }
    int cols() const { return _maxC - _minC + 1; }
    int areaWith(const std::string& w, int r0, int c0, Word::DIRECTION d) const {
        const int dr = d == Word::VERTICAL, dc = 1 - dr, L = static_cast<int>(w.size());
        const int rows = std::max(_maxR, r0 + dr * (L - 1)) - std::min(_minR, r0) + 1;
        const int cols = std::max(_maxC, c0 + dc * (L - 1)) - std::min(_minC, c0) + 1;
        return rows * cols;
    }
    // The cells holding `letter`, as row * G + column.
    std::span<const uint16_t> cellsWith(char letter) const {
        const size_t l = static_cast<size_t>(letter - 'A');
        return {_cells[l].data(), _cellCount[l]};
    }
    int minR() const { return _minR; }
    int minC() const { return _minC; }

private:
    BoardLimits _limits;
    static size_t at(int i) { return static_cast<size_t>(i); }
    char& letter(int r, int c) { return _letter[at(r)][at(c)]; }
    char letter(int r, int c) const { return _letter[at(r)][at(c)]; }
    char& dirs(int r, int c) { return _dirs[at(r)][at(c)]; }
    char dirs(int r, int c) const { return _dirs[at(r)][at(c)]; }

    std::array<std::array<char, G>, G> _letter;
    std::array<std::array<char, G>, G> _dirs;
    // A board has at most kMaxCells letters, so no letter is in more cells.
    static constexpr size_t kMaxCells = 12 * 10;
    // Left uninitialised: only the first _cellCount[l] entries of a letter's row hold cells.
    std::array<std::array<uint16_t, kMaxCells>, 26> _cells;
    std::array<size_t, 26> _cellCount{};
    bool _empty = true;
    int _minR = 0, _maxR = 0, _minC = 0, _maxC = 0;
};

struct Attempt {
    std::vector<Placed> placed;
    int crossings = 0;
    int area = 0, rows = 0, cols = 0;
    // Top left corner of the used box on the working grid, which scoreAttempt subtracts to get
    // board positions.
    int minR = 0, minC = 0;
};

Attempt attempt(const BuildRequest& req, Rng& rng) {
    Grid grid(req.limits);
    Attempt out;
    const auto& cands = req.candidates;
    // The first word uses every letter.
    std::vector<int> full;
    for (size_t i = 0; i < cands.size(); ++i)
        if (cands[i].text.size() == req.letters.size()) full.push_back(static_cast<int>(i));
    // Without a word of full length the attempt stays empty, and scoreAttempt turns it down for
    // any minWords above zero.
    if (full.empty()) return out;
    const int first = full[rng.below(static_cast<uint32_t>(full.size()))];
    const auto firstDir = rng.below(4) == 0 ? Word::VERTICAL : Word::HORIZONTAL;
    const int L = static_cast<int>(cands[static_cast<size_t>(first)].text.size());
    // Centres the first word to leave room on both sides: 7 letters across start at column 20 - 3
    // = 17.
    const int r0 = firstDir == Word::VERTICAL ? G / 2 - L / 2 : G / 2;
    const int c0 = firstDir == Word::VERTICAL ? G / 2 : G / 2 - L / 2;
    grid.place(cands[static_cast<size_t>(first)].text, r0, c0, firstDir);
    out.placed.push_back({first, r0, c0, firstDir});

    // The others in a shuffled order of preference: familiar and long first.
    std::vector<std::pair<double, int>> order;
    for (size_t i = 0; i < cands.size(); ++i) {
        if (static_cast<int>(i) == first) continue;
        // Length can make up for preference: 1.0 with 5 letters gives 2 + 2.5 = 4.5, and 0.45 with
        // 7 letters gives 0.9 + 3.5 = 4.4, so the random term decides between such words.
        const double key = cands[i].preference * 2.0 + double(cands[i].text.size()) * 0.5 + rng.unit() * 2.0;
        order.push_back({key, static_cast<int>(i)});
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<char> done(cands.size(), 0);
    done[static_cast<size_t>(first)] = 1;

    // Stamps count up from 1 and the cells start at 0, so the table needs no clearing between
    // words.
    std::vector<uint32_t> tried(G * G * 2, 0);
    uint32_t stamp = 0;
    bool progress = true;
    // A word that crosses nothing now may fit once others are down, so the list is gone through
    // again until a round places no word or the target is reached.
    while (progress && static_cast<int>(out.placed.size()) < req.targetWords) {
        progress = false;
        for (const auto& [key, idx] : order) {
            if (done[static_cast<size_t>(idx)]) continue;
            if (static_cast<int>(out.placed.size()) >= req.targetWords) break;
            const std::string& w = cands[static_cast<size_t>(idx)].text;
            double bestScore = -1e9;
            int bestR = 0, bestC = 0, bestX = 0;
            Word::DIRECTION bestD = Word::HORIZONTAL;
            // Each start and direction is scored once per word: a cell of
            // `tried` holds the number of the last word that tried it.
            ++stamp;
            for (int i = 0; i < static_cast<int>(w.size()); ++i) {
                // Only starts that lay a letter of the word on an equal letter of the board are
                // looked at, since a word has to cross something. The span stays valid during the
                // scan because place() runs after it.
                for (const uint16_t cell : grid.cellsWith(w[static_cast<size_t>(i)])) {
                    const int r = cell / G, c = cell % G;
                    for (int d = 0; d < 2; ++d) {
                        // Steps back i cells from the crossing to the word's start: for i = 2 and
                        // cell (20, 17), down starts at (18, 17) and across at (20, 15).
                        const int sr = d == 1 ? r - i : r, sc = d == 1 ? c : c - i;
                        if (sr < 0 || sc < 0) continue; // off the working grid: check() refuses it too
                        uint32_t& seen = tried[static_cast<size_t>((sr * G + sc) * 2 + d)];
                        if (seen == stamp) continue;
                        seen = stamp;
                        const auto dir = static_cast<Word::DIRECTION>(d);
                        const int x = grid.check(w, sr, sc, dir);
                        if (x < 1) continue;
                        const int growth = grid.areaWith(w, sr, sc, dir) - grid.area();
                        // A crossing is weighed against the growth of the box. On a 1 by 7 board,
                        // a 5-letter word down within its columns makes 35 cells, a growth of 28,
                        // so one crossing scores 4 - 9.8 = -5.8 before the random part. Negative
                        // scores still count, as bestScore starts far below them.
                        const double score = x * 4.0 - growth * 0.35 + rng.unit() * 1.5;
                        if (score > bestScore) {
                            bestScore = score;
                            bestR = sr, bestC = sc, bestD = dir, bestX = x;
                        }
                    }
                }
            }
            if (bestScore > -1e9) {
                grid.place(w, bestR, bestC, bestD);
                out.placed.push_back({idx, bestR, bestC, bestD});
                out.crossings += bestX;
                done[static_cast<size_t>(idx)] = 1;
                progress = true;
            }
        }
    }
    out.area = grid.area();
    out.rows = grid.rows();
    out.cols = grid.cols();
    out.minR = grid.minR();
    out.minC = grid.minC();
    return out;
}

std::optional<BuildResult> scoreAttempt(const BuildRequest& req, const Attempt& at) {
    const int count = static_cast<int>(at.placed.size());
    if (count < req.minWords || count > req.maxWords) return std::nullopt;
    double pref = 0;
    for (const auto& p : at.placed) pref += req.candidates[static_cast<size_t>(p.candidate)].preference;
    pref /= count;
    // Joining n words takes n - 1 crossings, so 8 words with 10 crossings have 3 to spare.
    const int loops = at.crossings - (count - 1); // crossings beyond a tree
    const double shape = std::abs(at.rows - at.cols) * 0.3;
    BuildResult r;
    // The word count dominates: a missing word costs as much as five spare crossings earn. With a
    // target of 8, 7 words, 8 crossings, a mean preference of 0.8 and a 10 by 8 box score -10 + 4
    // + 4.8 - 6.4 - 0.6 = -8.2.
    r.score = -std::abs(count - req.targetWords) * 10.0 + loops * 2.0 + pref * 6.0 - at.area * 0.08 - shape;
    for (const auto& p : at.placed)
        r.words.emplace_back(req.candidates[static_cast<size_t>(p.candidate)].text,
                             Word::Position{p.row - at.minR, p.col - at.minC}, p.dir);
    std::sort(r.words.begin(), r.words.end(), [](const Word& x, const Word& y) {
        if (x.StartPos() != y.StartPos()) return x.StartPos() < y.StartPos();
        return x.Direction() < y.Direction();
    });
    return r;
}

// Runs fn(0) .. fn(n - 1), on the pool's threads when there is a pool.
void forEach(WorkerPool* pool, size_t n, const std::function<void(int)>& fn) {
    if (pool) pool->ForEach(static_cast<int>(n), fn);
    else
        for (size_t i = 0; i < n; ++i) fn(static_cast<int>(i));
}

// The best layout of a board's attempts, ties to the earlier attempt. Belt and
// braces: it must pass the rules it was built for, else the next best is taken.
std::optional<BuildResult> best(const BuildRequest& req, std::span<std::optional<BuildResult>> results) {
    std::vector<size_t> order;
    for (size_t a = 0; a < results.size(); ++a)
        if (results[a]) order.push_back(a);
    // Indices are sorted, not results; the stable sort keeps equal scores in attempt order,
    // whatever order the threads finished in.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return results[x]->score > results[y]->score; });
    for (size_t a : order)
        if (CheckLevel(req.letters, results[a]->words, req.limits).empty()) return std::move(results[a]);
    return std::nullopt;
}

} // namespace

std::optional<BuildResult> BuildBoard(const BuildRequest& req, uint64_t seed, WorkerPool* pool) {
    const BoardJob job{&req, seed};
    return std::move(BuildBoards({&job, 1}, pool).front());
}

std::vector<std::optional<BuildResult>> BuildBoards(std::span<const BoardJob> boards, WorkerPool* pool) {
    // The attempts of board b are [first[b], first[b + 1]) of one index range.
    std::vector<size_t> first(boards.size() + 1, 0);
    // Two boards of 96 attempts give first = {0, 96, 192}. A negative count is taken as 0; a board
    // without attempts gets no index, so its result stays empty.
    for (size_t b = 0; b < boards.size(); ++b)
        first[b + 1] = first[b] + static_cast<size_t>(std::max(0, boards[b].request->attempts));
    std::vector<std::optional<BuildResult>> results(first.back());
    std::vector<std::optional<BuildResult>> out(boards.size());
    // The thread that finishes a board's last attempt picks its best layout,
    // while the others go on with the attempts left.
    std::vector<std::atomic<size_t>> left(boards.size());
    for (size_t b = 0; b < boards.size(); ++b) left[b].store(first[b + 1] - first[b]);
    forEach(pool, results.size(), [&](int i) {
        const size_t at = static_cast<size_t>(i);
        // Finds the board that owns the index: with {0, 96, 192}, index 96 gives entry 2, less one
        // is board 1. Boards without attempts are stepped over, as upper_bound passes equal
        // entries.
        const size_t b = static_cast<size_t>(std::upper_bound(first.begin(), first.end(), at) - first.begin()) - 1;
        const BuildRequest& req = *boards[b].request;
        // The attempt number is counted from the board's own start, so a board draws the same
        // numbers alone as in a batch.
        Rng rng(Rng::derive(boards[b].seed, "attempt", at - first[b]));
        results[at] = scoreAttempt(req, attempt(req, rng));
        // fetch_sub returns the value before the subtraction, so exactly one thread sees 1. The
        // result has to be stored before this line, since that thread reads all of the board's
        // slots.
        if (left[b].fetch_sub(1) == 1) out[b] = best(req, std::span(results).subspan(first[b], first[b + 1] - first[b]));
    });
    return out;
}

} // namespace levelgen
