#include "service/daemon/ServiceControl.h"

#include <optional>
#include <sstream>

#include "service/core/Log.h"
#include "service/daemon/HeldProcess.h"
#include "service/daemon/PidFile.h"
#include "service/store/OpenStore.h"

namespace prixolo::service {

namespace {

// How long a forced end may take to show: the system ends the process, it does not ask.
constexpr std::chrono::seconds kForcedEndBound{10};

// "20", "0.5": as the --wait option takes it.
std::string SecondsText(std::chrono::milliseconds duration) {
    std::ostringstream text;
    text << static_cast<double>(duration.count()) / 1000.0;
    return text.str();
}

}  // namespace

int ShowStatus(const std::string& pidFile, const std::string& database, std::ostream& out) {
    const std::optional<PidFileContent> running = ReadLivePidFile(pidFile);
    if (!running) {
        out << "状态: 未运行" << std::endl;
        return kControlNotRunning;
    }
    out << "状态: 运行中\n"
        << "进程: " << running->pid << "\n"
        << "监听: " << running->listen << "\n"
        << "数据库: " << running->database << std::endl;
    // A PostgreSQL database in the pid file has its password hidden, so only a SQLite one can
    // be opened from it.
    const std::string counted = !database.empty()                          ? database
                                : !SqliteFileOf(running->database).empty() ? running->database
                                                                           : std::string();
    if (counted.empty()) return kControlDone;
    std::unique_ptr<Store> store;
    try {
        // Counting composes no links of alerts, so no hosts are needed.
        store = OpenStore(counted, HostSettings{});
        out << "跟踪商品: " << store->CountItems() << "\n"
            << "关注商品: " << store->CountWatches() << std::endl;
    } catch (const std::exception& error) {
        out << "跟踪商品: 无法读取 (" << error.what() << ")" << std::endl;
        return kControlDone;
    }
    try {
        const DeliveryCounts deliveries = store->CountDeliveries();
        out << "提醒通知: 待发送 " << deliveries.pending << ", 已送达 " << deliveries.delivered
            << ", 已放弃 " << deliveries.givenUp << std::endl;
    } catch (const std::exception& error) {
        out << "提醒通知: 无法读取 (" << error.what() << ")" << std::endl;
    }
    return kControlDone;
}

int StopService(const std::string& pidFile, std::chrono::milliseconds bound, std::ostream& out,
                std::ostream& err) {
    const std::optional<PidFileContent> running = ReadLivePidFile(pidFile);
    // Held from here on, so nothing that takes its pid later is waited for or ended.
    const std::optional<HeldProcess> service =
        running ? HeldProcess::Hold(running->pid) : std::nullopt;
    if (!service) {
        out << kProgramPrefix << "后台服务未运行" << std::endl;
        return kControlNotRunning;
    }
    const pid_t pid = service->Pid();
    if (const std::optional<std::string> why = service->RequestStop()) {
        err << kProgramPrefix << "无法停止进程 " << pid << ": " << *why << std::endl;
        return kControlFailed;
    }
    if (service->WaitForEnd(bound)) {
        // A clean stop removes it itself; this is for one that could not.
        RemovePidFile(pidFile, pid);
        out << kProgramPrefix << "已停止进程 " << pid << std::endl;
        return kControlDone;
    }
    const std::string late =
        "进程 " + std::to_string(pid) + " 在 " + SecondsText(bound) + " 秒内没有停止";
    if (const std::optional<std::string> why = service->ForceEnd()) {
        err << kProgramPrefix << late << ", 也无法强制结束: " << *why << std::endl;
        return kControlStillRunning;
    }
    if (!service->WaitForEnd(kForcedEndBound)) {
        err << kProgramPrefix << late << ", 强制结束后 " << SecondsText(kForcedEndBound)
            << " 秒内仍未结束" << std::endl;
        return kControlStillRunning;
    }
    // It had no chance to remove its pid file, and what it was writing may be lost.
    RemovePidFile(pidFile, pid);
    err << kProgramPrefix << late << ", 已强制结束" << std::endl;
    return kControlDone;
}

}  // namespace prixolo::service
