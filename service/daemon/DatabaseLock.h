#pragma once

// One serving process per SQLite database: a write lock on DATABASE.lock beside the file,
// held for the process's life and released by the kernel however it ends. The holder's pid
// comes from the lock itself, so a left-over file proves nothing. The lock belongs to the
// process (fcntl): take it once per process, which `Serve` does. On Windows the same two locks
// are LockFileEx ranges on the two files' handles.
//
// A file has more names than one: the path is resolved first (a symbolic link or `..` leads to
// the file's own lock file), and the database file itself carries a lock by its open file
// (device and inode), so a hard link under another name is caught too.

#include <sys/types.h>

#include <string>

namespace prixolo::service {

class DatabaseLock {
  public:
    // Takes the lock for the sqlite file, creating the file when there is none (SQLite takes an
    // empty file as a new database). Throws std::runtime_error naming the holding process when
    // another one has it.
    explicit DatabaseLock(const std::string& sqliteFile);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

  private:
#ifdef _WIN32
    void* lockFile_ = nullptr;  // HANDLEs; LockFileEx's locks end with the handle or the process
    void* database_ = nullptr;
#else
    int lockFile_ = -1;
    int database_ = -1;
#endif
};

// The lock file of a sqlite database file: beside the file the path leads to.
std::string LockFileOf(const std::string& sqliteFile);

}  // namespace prixolo::service
