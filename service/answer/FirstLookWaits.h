#pragma once

// Lookups of new items waiting for the item's first look, without holding a thread each: every
// wait is a timer on one small I/O context, completed when this instance records the look, when
// the store shows a point (another instance looked), or when its time is up.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/core/ItemRecorded.h"
#include "service/store/RecordSource.h"

namespace prixolo::service {

class FirstLookWaits : public ItemRecordedListener {
  public:
    explicit FirstLookWaits(RecordSource& store);
    ~FirstLookWaits() override;
    FirstLookWaits(const FirstLookWaits&) = delete;
    FirstLookWaits& operator=(const FirstLookWaits&) = delete;

    // Opens a wait for the end of the item's next look, then runs `enrol` on the calling thread
    // (so a look that ends right after it is not missed), and calls `done` once, on the waits'
    // own thread, when the look ended or after `timeout`. When `enrol` throws, no wait stays open
    // and the exception passes on.
    void Start(const ItemKey& key, std::chrono::milliseconds timeout,
               const std::function<void()>& enrol, std::function<void()> done);

    void ItemRecorded(const ItemKey& key) override;

    // Waits open now.
    std::size_t Open() const;

    // Ends every open wait without calling it, and lets go of what it held (the replies' HTTP
    // sessions, so stop before the server goes). No wait may start after this.
    void Stop();

  private:
    struct Wait;
    void Poll(const std::shared_ptr<Wait>& wait);
    void Finish(const std::shared_ptr<Wait>& wait);
    bool LookedAtElsewhere(const ItemKey& key);

    RecordSource& store_;
    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    mutable std::mutex mutex_;
    std::multimap<std::string, std::shared_ptr<Wait>> open_;
    std::thread thread_;
    bool stopped_ = false;
};

}  // namespace prixolo::service
