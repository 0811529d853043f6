// The PostgreSQL run of the server's suite skips as a whole, with the reason,
// when its cluster could not be started.

#include <gtest/gtest.h>

#include "tests/support/TestDatabase.h"

namespace {

class PostgresRun : public ::testing::Environment {
public:
    void SetUp() override {
        if (engine::testing::postgresMissing())
            GTEST_SKIP() << "PostgreSQL is not installed (scripts/deps.sh installs it): the PostgreSQL run skips";
    }
};

const auto* const kPostgresRun = ::testing::AddGlobalTestEnvironment(new PostgresRun);

} // namespace
