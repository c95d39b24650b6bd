#include "service/deliver/ChannelWorker.h"

#include <algorithm>
#include <exception>

#include "service/notify/DeliveryRetry.h"
#include "service/watch/AlertKind.h"

namespace prixolo::service {

ChannelRegistration RegistrationOf(const DeliverySettings& settings,
                                   std::vector<std::string> channels, EpochSeconds now) {
    ChannelRegistration registration;
    registration.instance = settings.instance;
    registration.channels = std::move(channels);
    registration.now = now;
    registration.until = now + settings.lease;
    registration.removedAfter = settings.lease;
    return registration;
}

ChannelWorker::ChannelWorker(DeliveryQueue& store, NotifyChannel& channel, Clock& clock,
                             const DeliverySettings& settings, DeliveryLog log)
    : store_(store),
      channel_(channel),
      clock_(clock),
      settings_(settings),
      log_(std::move(log)),
      name_(channel.Identity()) {
    channel_.CancelWhen(stop_.Flag());
}

ChannelWorker::~ChannelWorker() { Stop(); }

void ChannelWorker::Start() {
    if (thread_.joinable()) return;
    stop_.Lower();
    // AlertDelivery registered the channel just now.
    renewAt_ = Now() + settings_.lease / 2;
    thread_ = std::thread([this] { Run(); });
}

void ChannelWorker::Stop() {
    RequestStop();
    if (thread_.joinable()) thread_.join();
}

void ChannelWorker::Run() {
    while (!stop_.Raised()) {
        // Lowered before looking, so a wake during the look ends the wait that follows at once.
        interrupt_.Lower();
        bool delivered = false;
        try {
            RenewRegistration();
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

void ChannelWorker::RenewRegistration() {
    const EpochSeconds now = Now();
    if (now < renewAt_) return;
    const std::int64_t givenUp = store_.RegisterChannels(RegistrationOf(settings_, {name_}, now));
    renewAt_ = now + settings_.lease / 2;
    if (givenUp > 0) {
        log_("通知: " + std::to_string(givenUp) + " 个发往已不在配置中的渠道的提醒已放弃");
    }
}

void ChannelWorker::Attempt(const DeliveryTask& task) {
    const EpochSeconds started = Now();
    const std::string what = "通知 " + name_ + ": 提醒 " + std::to_string(task.alert.id) + " (" +
                             std::string(AlertKindName(task.alert.kind)) + ", " + task.alert.key +
                             ")";
    // On the user's desktop the alert is held while it is shown, and counts as shown only once
    // it was: a failed notification leaves it to the program.
    const bool onDesktop = channel_.ShowsOnUsersDesktop();
    if (onDesktop && !store_.HoldAlertForShowing(task.alert.id, kShownByDesktopChannel)) {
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
    if (onDesktop) {
        store_.EndAlertShowing(
            task.alert.id, kShownByDesktopChannel,
            outcome.delivered ? std::optional<EpochMillis>(clock_.Now()) : std::nullopt);
    }
    DeliveryAttempt attempt;
    attempt.at = started;
    attempt.delivered = outcome.delivered;
    attempt.error = outcome.error;
    if (!outcome.delivered) {
        if (stop_.Raised()) {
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
        log_(what + " 发送失败, " + std::to_string((*attempt.retryAt - started).count()) +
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
    if (!retries_.empty()) until = std::min<EpochMillis>(until, retries_.top());
    clock_.WaitUntil(until, interrupt_);
}

}  // namespace prixolo::service
