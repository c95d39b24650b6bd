#include <windows.h>

#include <filesystem>

#include "service/core/StopRequest.h"
#include "service/core/WidePath.h"
#include "service/daemon/HeldProcess.h"

namespace prixolo::service {

namespace {

// A recycled pid may now belong to anything; only our own program counts.
bool RunsServiceProgram(HANDLE process) {
    wchar_t image[MAX_PATH * 4];
    DWORD size = sizeof image / sizeof image[0];
    if (!QueryFullProcessImageNameW(process, 0, image, &size)) return false;
    const std::wstring name = std::filesystem::path(std::wstring(image, size)).stem().wstring();
    return _wcsicmp(name.c_str(), L"prixolo-service") == 0;
}

// What a forced end leaves as the process's exit code.
constexpr UINT kForcedExitCode = 1;

}  // namespace

std::optional<HeldProcess> HeldProcess::Hold(pid_t pid) {
    // The handle keeps the process object, and so its id, from being reused while it is held.
    // A service started elevated refuses the right to end it to an unelevated caller, which may
    // still see it and ask it to stop.
    constexpr DWORD kSee = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
    HANDLE handle = OpenProcess(kSee | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!handle && GetLastError() == ERROR_ACCESS_DENIED) {
        handle = OpenProcess(kSee, FALSE, static_cast<DWORD>(pid));
    }
    if (!handle) return std::nullopt;
    HeldProcess process(pid, handle);
    if (!RunsServiceProgram(handle) || process.WaitForEnd(std::chrono::milliseconds(0))) {
        return std::nullopt;
    }
    return process;
}

HeldProcess::~HeldProcess() {
    if (handle_) CloseHandle(handle_);
}

HeldProcess::HeldProcess(HeldProcess&& other) noexcept : pid_(other.pid_), handle_(other.handle_) {
    other.handle_ = kNone;
}

std::optional<std::string> HeldProcess::RequestStop() const {
    // The serve loop waits on its stop event as on SIGTERM elsewhere.
    const HANDLE stopEvent =
        OpenEventW(EVENT_MODIFY_STATE, FALSE, StopEventName(static_cast<DWORD>(pid_)).c_str());
    if (!stopEvent) {
        const DWORD error = GetLastError();
        // A service that has ended has no stop event left.
        if (WaitForEnd(std::chrono::milliseconds(0))) return std::nullopt;
        return SystemMessage(error);
    }
    const bool raised = SetEvent(stopEvent) != 0;
    const DWORD error = GetLastError();
    CloseHandle(stopEvent);
    if (!raised) return SystemMessage(error);
    return std::nullopt;
}

std::optional<std::string> HeldProcess::ForceEnd() const {
    if (TerminateProcess(handle_, kForcedExitCode)) return std::nullopt;
    const DWORD error = GetLastError();
    // TerminateProcess refuses a process that is ending already.
    if (WaitForEnd(std::chrono::milliseconds(0))) return std::nullopt;
    return SystemMessage(error);
}

bool HeldProcess::WaitForEnd(std::chrono::milliseconds bound) const {
    return WaitForSingleObject(handle_, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0;
}

}  // namespace prixolo::service
