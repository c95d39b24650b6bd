#include "service/store/OpenStore.h"

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <system_error>

#include "service/core/Utf8Path.h"
#include "service/store/SqliteStore.h"
#ifdef PRIXOLO_WITH_POSTGRES
#include "service/store/postgres/PgStore.h"
#endif

namespace prixolo::service {

namespace {

const std::string kSqlitePrefix = "sqlite:";
// libpq accepts both URI schemes.
const std::string kPostgresPrefixes[] = {"postgresql://", "postgres://"};

std::string DataHome() {
#ifdef _WIN32
    // %LOCALAPPDATA%: the user's own machine-local data, as UTF-8.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local) {
        return std::filesystem::path(local).u8string();
    }
#endif
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share";
}

}  // namespace

std::string DefaultDatabase() { return kSqlitePrefix + DataDirectory() + "/prices.sqlite"; }

#ifdef _WIN32
std::string DataDirectory() { return DataHome() + "/Prixolo"; }
#else
std::string DataDirectory() { return DataHome() + "/prixolo"; }
#endif

std::string SqliteFileOf(const std::string& database) {
    if (database.compare(0, kSqlitePrefix.size(), kSqlitePrefix) != 0) return {};
    return database.substr(kSqlitePrefix.size());
}

std::string ShownDatabase(const std::string& database) {
    // postgresql://user:password@host/... and ...?password=... (libpq takes both).
    static const std::regex userPassword(R"(^(postgres(ql)?://[^:@/?]*:)[^@/?]*@)");
    static const std::regex passwordParameter(R"(([?&]password=)[^&]*)");
    const std::string hidden = std::regex_replace(database, userPassword, "$1***@");
    return std::regex_replace(hidden, passwordParameter, "$1***");
}

std::unique_ptr<Store> OpenStore(const std::string& database, const HostSettings& hosts) {
    if (database.compare(0, kSqlitePrefix.size(), kSqlitePrefix) == 0) {
        const std::filesystem::path path = PathOf(database.substr(kSqlitePrefix.size()));
        if (path.empty()) throw StoreError("数据库路径为空: " + database);
        if (path.has_parent_path()) {
            std::error_code error;
            std::filesystem::create_directories(path.parent_path(), error);
            if (error) {
                throw StoreError("无法创建数据库目录 " + TextOf(path.parent_path()) + ": " +
                                 error.message());
            }
        }
        return std::make_unique<SqliteStore>(TextOf(path), hosts);
    }
    for (const std::string& prefix : kPostgresPrefixes) {
        if (database.compare(0, prefix.size(), prefix) == 0) {
#ifdef PRIXOLO_WITH_POSTGRES
            return std::make_unique<PgStore>(database, hosts);
#else
            throw StoreError(
                "这个版本只用 SQLite 数据库 (sqlite:路径); PostgreSQL 留给服务器上的服务");
#endif
        }
    }
    throw StoreError("不认识的数据库: " + database + " (应为 sqlite:路径 或 postgresql://...)");
}

}  // namespace prixolo::service
