#include "service/store/SqliteSnapshotReaders.h"

namespace prixolo::service {

namespace {

void EndSnapshot(SqliteConnection& connection, bool& open) noexcept {
    if (!open) return;
    open = false;
    try {
        SqliteStatement(connection, "COMMIT", SqliteStatement::Keep{}).Run();
    } catch (const StoreError&) {
        connection.RollbackQuietly();
    }
}

}  // namespace

SqliteSnapshotReaders::SqliteSnapshotReaders(std::string path,
                                             const std::atomic<std::uint64_t>& commits,
                                             std::chrono::milliseconds mostAge)
    : path_(std::move(path)), commits_(commits), mostAge_(mostAge) {}

SqliteSnapshotReaders::~SqliteSnapshotReaders() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    idleOpen_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
    for (const auto& reader : idle_) EndSnapshot(*reader->connection, reader->open);
}

SqliteSnapshotReaders::Lease::~Lease() { readers_.Give(std::move(reader_), discarded_); }

std::unique_ptr<SqliteSnapshotReaders::Reader> SqliteSnapshotReaders::Open() const {
    auto reader = std::make_unique<Reader>();
    reader->connection = OpenSqliteReader(path_);
    return reader;
}

SqliteSnapshotReaders::Lease SqliteSnapshotReaders::Take() {
    // Read before the snapshot begins: a commit between the two is then seen by the snapshot or
    // makes the next lookup begin anew, never missed.
    const std::uint64_t commits = commits_.load();
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            reader = std::move(idle_.back());
            idle_.pop_back();
        } else if (!sweeper_.joinable() && mostAge_.count() > 0) {
            sweeper_ = std::thread([this] { Sweep(); });
        }
    }
    if (!reader) reader = Open();
    const auto now = std::chrono::steady_clock::now();
    if (!reader->open || reader->commitsAtBegin != commits || now - reader->began >= mostAge_) {
        EndSnapshot(*reader->connection, reader->open);
        reader->began = now;
        reader->commitsAtBegin = commits;
        // A reader that fails here is closed with `reader`, never kept.
        Renew(*reader);
    }
    return Lease(*this, std::move(reader));
}

void SqliteSnapshotReaders::Renew(Reader& reader) {
    SqliteConnection& connection = *reader.connection;
    SqliteStatement(connection, "BEGIN", SqliteStatement::Keep{}).Run();
    reader.open = true;
    // The first read fixes the snapshot; the count it gives holds for every record read in it.
    SqliteStatement count(connection, "SELECT count FROM record_change", SqliteStatement::Keep{});
    reader.changeCount = count.Step() ? std::optional<std::uint64_t>(count.Int(0)) : std::nullopt;
}

void SqliteSnapshotReaders::Give(std::unique_ptr<Reader> reader, bool discarded) {
    // A discarded reader closes here, which ends its transaction.
    if (!reader || discarded) return;
    if (mostAge_.count() == 0) EndSnapshot(*reader->connection, reader->open);
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (idle_.size() < kMostIdleSqliteReaders && !stopping_) {
            // Only a sweeper asleep for want of work is woken: a wake-up per lookup would cost
            // more than the snapshot saves.
            wake = reader->open && sweeperWaiting_;
            idle_.push_back(std::move(reader));
        }
    }
    if (wake) idleOpen_.notify_one();
    // A reader not kept closes here, which ends its snapshot.
}

void SqliteSnapshotReaders::EndIdleSnapshots() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& reader : idle_) EndSnapshot(*reader->connection, reader->open);
}

void SqliteSnapshotReaders::Sweep() {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto anyOpen = [this] {
        for (const auto& reader : idle_) {
            if (reader->open) return true;
        }
        return false;
    };
    while (!stopping_) {
        sweeperWaiting_ = true;
        idleOpen_.wait(lock, [&] { return stopping_ || anyOpen(); });
        sweeperWaiting_ = false;
        if (stopping_) break;
        // Snapshots in use are left to their lease; an idle one older than the bound ends here.
        idleOpen_.wait_for(lock, mostAge_, [this] { return stopping_; });
        const auto now = std::chrono::steady_clock::now();
        for (const auto& reader : idle_) {
            if (reader->open && now - reader->began >= mostAge_) {
                EndSnapshot(*reader->connection, reader->open);
            }
        }
    }
}

}  // namespace prixolo::service
