#include "lookup/SponsorSwitchRead.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "lookup/SponsorSwitch.h"

namespace prixolo {

namespace {

// Beyond the read's own deadline, for the thread to hand the result over.
constexpr std::chrono::seconds kHandOverMargin(2);

}  // namespace

SponsorSwitchRead::SponsorSwitchRead(QString sponsorHost) : sponsorHost_(std::move(sponsorHost)) {
    std::packaged_task<bool()> read([host = sponsorHost_] { return ReadSponsorSwitch(host); });
    pending_ = read.get_future();
    try {
        reader_ = std::thread(std::move(read));
    } catch (const std::system_error&) {
        // No thread to be had: IsOn reads in place.
        pending_ = {};
    }
}

SponsorSwitchRead::~SponsorSwitchRead() {
    if (reader_.joinable()) reader_.join();
}

bool SponsorSwitchRead::IsOn() {
    if (result_) return *result_;
    if (!pending_.valid()) {
        result_ = ReadSponsorSwitch(sponsorHost_);
    } else if (pending_.wait_for(kSponsorSwitchDeadline + kHandOverMargin) ==
               std::future_status::ready) {
        result_ = pending_.get();
    } else {
        result_ = false;
    }
    return *result_;
}

}  // namespace prixolo
