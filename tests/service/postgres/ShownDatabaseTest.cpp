// What the service prints of its --database: never a PostgreSQL password.

#include <gtest/gtest.h>

#include "service/store/OpenStore.h"

namespace prixolo::service {
namespace {

TEST(ShownDatabaseTest, HidesPasswordsAndNothingElse) {
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"sqlite:/home/u/.local/share/prixolo/prices.sqlite",
         "sqlite:/home/u/.local/share/prixolo/prices.sqlite"},
        {"postgresql://prixolo:s3cret@db.example.net:5432/prixolo",
         "postgresql://prixolo:***@db.example.net:5432/prixolo"},
        {"postgres://prixolo:p%40ss@127.0.0.1/prixolo?sslmode=require",
         "postgres://prixolo:***@127.0.0.1/prixolo?sslmode=require"},
        {"postgresql://prixolo@db/prixolo", "postgresql://prixolo@db/prixolo"},
        {"postgresql://db:5432/prixolo", "postgresql://db:5432/prixolo"},
        {"postgresql://db/prixolo?user=p&password=s3cret&sslmode=require",
         "postgresql://db/prixolo?user=p&password=***&sslmode=require"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ShownDatabase(testCase.given), testCase.shown) << testCase.given;
    }
}

}  // namespace
}  // namespace prixolo::service
