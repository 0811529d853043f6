// The generator's worker pool: every index of every round runs exactly once,
// round after round, whatever the sizes. Many short rounds of changing sizes
// give a worker that is late for one round the chance to meet the next.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "tools/levelgen/WorkerPool.h"

namespace {

TEST(WorkerPool, EveryIndexRunsOncePerRound) {
    for (int threads : {1, 4}) {
        levelgen::WorkerPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (int round = 0; round < 20000; ++round) {
            const int n = round % 7 == 0 ? 1 : round % 2 ? 2 + round % 9 : 1 + (round * 37) % 150;
            std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
            pool.ForEach(n, [&](int i) { runs[static_cast<size_t>(i)].fetch_add(1); });
            for (int i = 0; i < n; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << "round " << round << " index " << i;
        }
        pool.ForEach(0, [](int) { FAIL() << "nothing to run"; });
    }
}

} // namespace
