#include "service/daemon/ServiceControl.h"

#ifdef _WIN32
#include <windows.h>

#include "service/core/StopRequest.h"
#else
#include <signal.h>
#endif

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "service/core/Log.h"
#include "service/daemon/PidFile.h"
#include "service/store/OpenStore.h"

namespace prixolo::service {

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
    if (!running) {
        out << kProgramPrefix << "后台服务未运行" << std::endl;
        return kControlNotRunning;
    }
#ifdef _WIN32
    // The serve loop waits on its stop event as on SIGTERM elsewhere.
    const HANDLE stopEvent =
        OpenEventW(EVENT_MODIFY_STATE, FALSE, StopEventName(running->pid).c_str());
    if (!stopEvent || !SetEvent(stopEvent)) {
        err << kProgramPrefix << "无法停止进程 " << running->pid << " (错误 " << GetLastError()
            << ")" << std::endl;
        if (stopEvent) CloseHandle(stopEvent);
        return kControlFailed;
    }
    CloseHandle(stopEvent);
#else
    if (kill(running->pid, SIGTERM) != 0) {
        if (errno == ESRCH) {
            out << kProgramPrefix << "后台服务未运行" << std::endl;
            return kControlNotRunning;
        }
        err << kProgramPrefix << "无法停止进程 " << running->pid << ": " << std::strerror(errno)
            << std::endl;
        return kControlFailed;
    }
#endif
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (ProcessAlive(running->pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            err << kProgramPrefix << "进程 " << running->pid << " 在 "
                << std::chrono::duration_cast<std::chrono::seconds>(bound).count()
                << " 秒内没有停止" << std::endl;
            return kControlStillRunning;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    out << kProgramPrefix << "已停止进程 " << running->pid << std::endl;
    return kControlDone;
}

}  // namespace prixolo::service
