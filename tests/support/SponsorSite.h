#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <QString>

#include "tests/support/LocalServer.h"

namespace prixolo {

// The sponsor site on 127.0.0.1: the switch file "/softver.txt" with the given text and status,
// the sponsor page "/" and the two pages its links lead to, "/ad" and "/elsewhere". It serves
// one request per connection, so that stopping it waits for no idle connection.
class SponsorSite {
  public:
    explicit SponsorSite(std::string switchText, int switchStatus = 200, std::string page = {});

    void SetPage(std::string page);
    // How often the switch file was read.
    int SwitchReads() const { return switchReads_; }
    // How often the sponsor page "/" was asked for.
    int PageReads() const { return pageReads_; }
    // Afterwards connections to the site are refused.
    void Stop() { server_.Stop(); }

    QString Host() const { return QString::fromStdString(server_.Host()); }
    std::string Url(const std::string& path) const { return server_.Url(path); }

  private:
    std::string Page() const;

    const std::string switchText_;
    const int switchStatus_;
    mutable std::mutex mutex_;
    std::string page_;
    std::atomic<int> switchReads_{0};
    std::atomic<int> pageReads_{0};
    // Last, so that it stops before what it serves goes.
    LocalServer server_;
};

}  // namespace prixolo
