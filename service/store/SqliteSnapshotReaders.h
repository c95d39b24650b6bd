#pragma once

// Reader connections for item records that keep their read transaction open from one record to
// the next. Beginning and ending a read transaction in WAL mode takes the shared-memory lock that
// every connection of the process shares, with a file lock call under it; two I/O threads reading
// records at once queue on that lock for every lookup. A reader here begins a new snapshot only
// when its own is older than `mostAge` or the store's writer committed since it began, so that
// this process never reads a record older than its own last write, and other processes' commits
// show within `mostAge`.
//
// An open snapshot keeps a checkpoint from copying the frames after it back into the database, so
// readers left idle end theirs: at once when the writer commits (EndIdleSnapshots), and otherwise
// within `mostAge` by a sweeper thread that sleeps while no idle reader holds one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/store/SqliteDb.h"

namespace prixolo::service {

class SqliteSnapshotReaders {
    struct Reader {
        std::unique_ptr<SqliteConnection> connection;
        bool open = false;  // a read transaction is open
        std::chrono::steady_clock::time_point began;
        std::uint64_t commitsAtBegin = 0;
        std::optional<std::uint64_t> changeCount;  // the schema's record change count, as read
    };

  public:
    // `commits` is the count of the writer's commits, moved after each one is visible. With a
    // `mostAge` of zero no snapshot outlives its lease.
    SqliteSnapshotReaders(std::string path, const std::atomic<std::uint64_t>& commits,
                          std::chrono::milliseconds mostAge);
    ~SqliteSnapshotReaders();
    SqliteSnapshotReaders(const SqliteSnapshotReaders&) = delete;
    SqliteSnapshotReaders& operator=(const SqliteSnapshotReaders&) = delete;

    // A reader with a read transaction open on a snapshot no older than `mostAge` that saw every
    // commit of the writer made before this call; back to the idle ones when it ends.
    class Lease {
      public:
        Lease(SqliteSnapshotReaders& readers, std::unique_ptr<Reader> reader)
            : readers_(readers), reader_(std::move(reader)) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        SqliteConnection& operator*() { return *reader_->connection; }
        // The record change count as of the snapshot; nothing when the schema has none.
        std::optional<std::uint64_t> ChangeCount() const { return reader_->changeCount; }
        // After a failure the reader's state is unknown: it is closed instead of kept.
        void Discard() { discarded_ = true; }

      private:
        SqliteSnapshotReaders& readers_;
        std::unique_ptr<Reader> reader_;
        bool discarded_ = false;
    };
    Lease Take();

    // Ends the snapshots of the readers nobody holds: called after the writer commits, so that
    // its checkpoint is not held back by readers that would begin anew anyway.
    void EndIdleSnapshots() noexcept;

  private:
    std::unique_ptr<Reader> Open() const;
    void Renew(Reader& reader);
    void Give(std::unique_ptr<Reader> reader, bool discarded);
    void Sweep();

    const std::string path_;
    const std::atomic<std::uint64_t>& commits_;
    const std::chrono::milliseconds mostAge_;

    std::mutex mutex_;
    std::vector<std::unique_ptr<Reader>> idle_;
    std::condition_variable idleOpen_;  // an idle reader holds a snapshot, or stopping
    bool sweeperWaiting_ = false;       // the sweeper sleeps until an idle reader holds one
    bool stopping_ = false;
    std::thread sweeper_;  // started with the first reader
};

}  // namespace prixolo::service
