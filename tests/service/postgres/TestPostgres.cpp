#include "tests/service/postgres/TestPostgres.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "service/store/postgres/PgConnection.h"

namespace prixolo::service::testing {

std::optional<std::string> TestPostgresUri() {
    const char* uri = std::getenv("PRIXOLO_TEST_POSTGRES_URI");
    if (!uri || !*uri) {
        return std::nullopt;
    }
    return std::string(uri);
}

namespace {

std::string UniqueSchemaName() {
    static std::atomic<int> counter{0};
    static const unsigned salt = std::random_device{}();
    return "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
           std::to_string(salt % 100000);
}

}  // namespace

ScratchSchema::ScratchSchema(std::string baseUri)
    : baseUri_(std::move(baseUri)), name_(UniqueSchemaName()) {
    PgConnection(baseUri_).Exec("CREATE SCHEMA " + name_);
    const char separator = baseUri_.find('?') == std::string::npos ? '?' : '&';
    uri_ = baseUri_ + separator + "options=-csearch_path%3D" + name_;
}

ScratchSchema::~ScratchSchema() {
    try {
        PgConnection(baseUri_).Exec("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
    } catch (const std::exception&) {
        // A schema left behind goes with the test cluster.
    }
}

}  // namespace prixolo::service::testing
