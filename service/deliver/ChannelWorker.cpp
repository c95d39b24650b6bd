#include "service/deliver/ChannelWorker.h"

#include <algorithm>
#include <exception>

#include "service/notify/DeliveryRetry.h"
#include "service/watch/AlertKind.h"

namespace prixolo::service {

ChannelWorker::ChannelWorker(DeliveryQueue& store, NotifyChannel& channel, Clock& clock,
                             const DeliverySettings& settings, DeliveryLog log)
    : store_(store),
      channel_(channel),
      clock_(clock),
      settings_(settings),
      log_(std::move(log)),
      name_(channel.Describe()) {
    channel_.CancelWhen(stop_);
}

ChannelWorker::~ChannelWorker() { Stop(); }

void ChannelWorker::Start() {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void ChannelWorker::Stop() {
    RequestStop();
    if (thread_.joinable()) thread_.join();
}

void ChannelWorker::Run() {
    while (!stop_) {
        // Reset before looking, so a wake during the look ends the wait that follows at once.
        interrupt_ = false;
        bool delivered = false;
        try {
            delivered = DeliverOne();
        } catch (const std::exception& error) {
            log_("通知 " + name_ + ": 数据库出错, 稍后再试: " + error.what());
            clock_.WaitUntil(clock_.Now() + settings_.storeErrorRest, stop_);
            continue;
        }
        if (!delivered) WaitForWork();
    }
}

bool ChannelWorker::DeliverOne() {
    lookedAt_ = Now();
    const std::vector<DeliveryTask> tasks =
        store_.ClaimDueDeliveries({name_}, lookedAt_, 1, settings_.instance, settings_.lease);
    if (tasks.empty()) return false;
    Attempt(tasks.front());
    return true;
}

bool ChannelWorker::ClaimShowing(const AlertNotice& alert) {
    // Claimed by an attempt here that failed: still this channel's to show.
    if (alert.shownBy == kShownByDesktopChannel) return true;
    if (alert.shownBy) return false;
    return !store_.ClaimAlertsShown({alert.id}, kShownByDesktopChannel, clock_.Now()).empty();
}

void ChannelWorker::Attempt(const DeliveryTask& task) {
    const Seconds started = Now();
    const std::string what = "通知 " + name_ + ": 提醒 " + std::to_string(task.alert.id) + " (" +
                             std::string(AlertKindName(task.alert.kind)) + ", " + task.alert.key +
                             ")";
    if (channel_.ShowsOnUsersDesktop() && !ClaimShowing(task.alert)) {
        // The program showed it already: done here, without showing it a second time.
        store_.RecordDeliveryAttempt(task.alert.id, name_, DeliveryAttempt{started, true, {}, {}});
        log_(what + " 已由桌面程序显示, 不再显示");
        return;
    }
    DeliveryOutcome outcome;
    try {
        outcome = channel_.Deliver(task.alert);
    } catch (const std::exception& error) {
        outcome = DeliveryOutcome::Failed(error.what());
    }
    DeliveryAttempt attempt;
    attempt.at = started;
    attempt.delivered = outcome.delivered;
    attempt.error = outcome.error;
    if (!outcome.delivered) {
        if (stop_) {
            // Cut short by the stop: the next start tries again at once.
            attempt.retryAt = started;
        } else if (outcome.permanent) {
            attempt.retryAt = std::nullopt;  // refused for good: no retry mends it
        } else {
            const int failed = task.failedAttempts + 1;
            attempt.retryAt =
                NextDeliveryAttempt(failed, task.firstAttemptAt.value_or(started), started);
        }
    }
    store_.RecordDeliveryAttempt(task.alert.id, name_, attempt);
    if (outcome.delivered) {
        log_(what + " 已送达" + (outcome.warning.empty() ? "" : ", 但" + outcome.warning));
    } else if (attempt.retryAt) {
        if (*attempt.retryAt > started) retries_.push(*attempt.retryAt);
        log_(what + " 发送失败, " + std::to_string(*attempt.retryAt - started) +
             " 秒后重试: " + outcome.error);
    } else if (outcome.permanent) {
        log_(what + " 发送失败, 已放弃 (接收方拒收): " + outcome.error);
    } else {
        log_(what + " 发送失败, 已放弃 (24 小时内未能送达): " + outcome.error);
    }
}

void ChannelWorker::WaitForWork() {
    // Only the retries the last look could take are done with: one that fell due while it ran
    // is looked for at once.
    while (!retries_.empty() && retries_.top() <= lookedAt_) retries_.pop();
    const EpochMillis now = clock_.Now();
    EpochMillis until = now + settings_.idlePoll;
    if (!retries_.empty()) until = std::min(until, EpochMillis(retries_.top() * 1000));
    clock_.WaitUntil(until, interrupt_);
}

}  // namespace prixolo::service
