// `serve --detach`, `status`, `stop`, the SQLite lock and `enable`/`disable` through the real
// program, with its runtime, data and config folders in a scratch folder.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "service/admin/Serve.h"
#include "service/daemon/PidFile.h"
#include "tests/service/ScratchDir.h"
#include "tests/service/ServiceProcess.h"
#include "tests/service/WindowsSkips.h"
#include "tests/support/ScopedEnvironment.h"

namespace prixolo::service {
namespace {

// Works in `folder` for the test, as a user's shell would, and goes back at the end.
class ScopedWorkingFolder {
  public:
    explicit ScopedWorkingFolder(const std::string& folder)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
    }

  private:
    std::filesystem::path saved_;
};

#ifndef _WIN32
// The pids of the prixolo-service processes whose command line mentions `text`.
std::vector<pid_t> ServicesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line;
        try {
            std::ifstream file(entry.path() / "cmdline");
            line.assign(std::istreambuf_iterator<char>(file), {});
        } catch (const std::exception&) {
            continue;  // ended meanwhile
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (line.find("prixolo-service") != std::string::npos &&
            line.find(text) != std::string::npos && ProcessAlive(pid)) {
            found.push_back(pid);
        }
    }
    return found;
}
#endif

std::string MetricsOf(const std::string& status) {
    const std::string listen = "监听: 127.0.0.1:";
    const std::size_t at = status.find(listen);
    if (at == std::string::npos) return {};
    return BodyOf(HttpGet(std::stoi(status.substr(at + listen.size())), "/metrics"));
}

pid_t PidIn(const std::string& pidFile) {
    std::ifstream file(std::filesystem::u8path(pidFile));
    long pid = 0;
    file >> pid;
    return static_cast<pid_t>(pid);
}

// The background service's parent is not this test, so an ended one may linger as a zombie.
bool Gone(pid_t pid) { return !ProcessAlive(pid); }

// `name` in `folder`, as the service writes a path it made absolute.
std::string InFolder(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    return (std::filesystem::u8path(folder) / name).make_preferred().u8string();
#else
    return folder + "/" + name;
#endif
}

class BackgroundService : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        // The data folder, with the pid file and the log beside the database.
        environment_.Set("LOCALAPPDATA", scratch_.File("data"));
#endif
        environment_.Set("XDG_RUNTIME_DIR", scratch_.File("run"));
        environment_.Set("XDG_DATA_HOME", scratch_.File("data"));
        environment_.Set("XDG_CONFIG_HOME", scratch_.File("config"));
        environment_.Set("HOME", scratch_.Path());
        // No session bus: no systemd user manager can answer.
        environment_.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        std::filesystem::create_directories(scratch_.File("run"));
    }
    void TearDown() override {
        // A service a failed test left running must not outlive it.
        const pid_t pid = PidIn(PidFile());
        if (pid > 1 && !Gone(pid)) KillProcess(pid);
    }

#ifdef _WIN32
    std::string PidFolder() const { return scratch_.File("data/Prixolo"); }
    std::string LogFile() const { return scratch_.File("data/Prixolo/service.log"); }
#else
    std::string PidFolder() const { return scratch_.File("run/prixolo"); }
    std::string LogFile() const { return scratch_.File("data/prixolo/service.log"); }
#endif
    std::string PidFile() const { return PidFolder() + "/service.pid"; }
    std::string Database() const { return "sqlite:" + scratch_.File("prices.sqlite"); }

    CommandResult Detach(const std::string& database) {
        return RunServiceCommand({"serve", "--detach", "--listen", "127.0.0.1:0", "--database",
                                  database, "--collectors", "0"});
    }

    ScratchDir scratch_;
    prixolo::ScopedEnvironment environment_;
};

TEST_F(BackgroundService, DetachesReportsItsStatusAndStops) {
    const CommandResult started = Detach(Database());
    ASSERT_EQ(started.exitCode, 0) << started.err;
    const pid_t pid = PidIn(PidFile());
    ASSERT_GT(pid, 1);
    EXPECT_NE(started.out.find(std::to_string(pid)), std::string::npos) << started.out;

    // It answers on the address it reports, though the command that started it has ended.
    const CommandResult status = RunServiceCommand({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("运行中"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("进程: " + std::to_string(pid)), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("数据库: " + Database()), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("跟踪商品: 0"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("关注商品: 0"), std::string::npos) << status.out;
    const std::size_t at = status.out.find("监听: 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << status.out;
    const int port = std::stoi(status.out.substr(at + std::string("监听: 127.0.0.1:").size()));
    EXPECT_NE(HttpGet(port, "/health").find("200"), std::string::npos);

    // A second background service is refused while this one runs.
    const CommandResult second = Detach("sqlite:" + scratch_.File("other.sqlite"));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find(std::to_string(pid)), std::string::npos) << second.err;

    const CommandResult stopped = RunServiceCommand({"stop"});
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
    EXPECT_TRUE(Gone(pid));
    EXPECT_FALSE(std::filesystem::exists(PidFile())) << "a clean exit removes the pid file";

    std::ifstream log(std::filesystem::u8path(LogFile()));
    const std::string logged((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(logged.find("正在监听"), std::string::npos) << logged;
    EXPECT_NE(logged.find("正在停止"), std::string::npos) << logged;

    EXPECT_EQ(RunServiceCommand({"status"}).exitCode, 3);
    EXPECT_EQ(RunServiceCommand({"stop"}).exitCode, 3);
}

TEST_F(BackgroundService, HoldsNoneOfTheCallersDescriptors) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows child inherits only the handles its start lists, and the "
                    "background start lists only its report pipe";
#else
    // A pipe the caller's caller waits on, as a shell's `$(...)` does; not close-on-exec.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const CommandResult started = Detach(Database());
    close(pipeEnds[1]);
    ASSERT_EQ(started.exitCode, 0) << started.err;
    pollfd poller{pipeEnds[0], POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 10000), 1) << "the service keeps the caller's pipe open";
    char byte = 0;
    EXPECT_EQ(read(pipeEnds[0], &byte, 1), 0);
    close(pipeEnds[0]);
    EXPECT_EQ(RunServiceCommand({"stop"}).exitCode, 0);
#endif
}

TEST_F(BackgroundService, AServiceThatDoesNotEndOnTheCleanStopIsEndedPastTheBound) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no SIGSTOP to keep a process from acting on its stop event; "
                    "scripts/windows-service-check.sh checks the forced end there";
#else
    ASSERT_EQ(Detach(Database()).exitCode, 0);
    const pid_t pid = PidIn(PidFile());
    ASSERT_GT(pid, 1);
    // Stopped, it cannot act on SIGTERM: as blocked as a service can be.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);

    const CommandResult stopped = RunServiceCommand({"stop", "--wait", "0.5"});
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
    EXPECT_NE(stopped.err.find("进程 " + std::to_string(pid) + " 在 0.5 秒内没有停止, 已强制结束"),
              std::string::npos)
        << stopped.err;
    EXPECT_TRUE(Gone(pid));
    EXPECT_FALSE(std::filesystem::exists(PidFile())) << "a forced end leaves its pid file behind";
    EXPECT_EQ(RunServiceCommand({"status"}).exitCode, 3);

    // Its claim and its database lock died with it: a new service starts on the same file, and a
    // service that does end on the clean stop is not forced.
    ASSERT_EQ(Detach(Database()).exitCode, 0);
    const CommandResult clean = RunServiceCommand({"stop"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_NE(clean.out.find("已停止进程"), std::string::npos) << clean.out;
    EXPECT_EQ(clean.err.find("强制"), std::string::npos) << clean.err;
#endif
}

TEST_F(BackgroundService, StopAndStatusWithNoServiceSayNotRunning) {
    // A service run in the foreground stands in for a pid recycled by another of this program's
    // processes: it holds no background claim, so it is not the background service either.
    ServiceProcess foreground({"--listen", "127.0.0.1:0", "--database",
                               "sqlite:" + scratch_.File("foreground.sqlite"), "--collectors",
                               "0"});
#ifdef _WIN32
    // This test program stands in for a pid recycled by something else: never stopped.
    const pid_t stranger = static_cast<pid_t>(GetCurrentProcessId());
    const pid_t dead = EndedProcessId();
#else
    // A sleeping process stands in for a pid recycled by something else: never signalled.
    const pid_t stranger = fork();
    if (stranger == 0) {
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    const pid_t dead = [] {
        const pid_t pid = fork();
        if (pid == 0) _exit(0);
        int status = 0;
        waitpid(pid, &status, 0);
        return pid;
    }();
#endif
    for (const std::optional<std::string>& pidFile :
         {std::optional<std::string>(), std::optional<std::string>(std::to_string(dead) + "\n"),
          std::optional<std::string>(std::to_string(stranger) + "\n127.0.0.1:1\nsqlite:x\n"),
          std::optional<std::string>(std::to_string(foreground.Pid()) + "\n" +
                                     foreground.HostPort() + "\nsqlite:x\n"),
          std::optional<std::string>("garbage\n")}) {
        SCOPED_TRACE(pidFile.value_or("(no pid file)"));
        std::filesystem::remove_all(std::filesystem::u8path(PidFolder()));
        if (pidFile) {
            std::filesystem::create_directories(std::filesystem::u8path(PidFolder()));
            std::ofstream(std::filesystem::u8path(PidFile())) << *pidFile;
        }
        const CommandResult status = RunServiceCommand({"status"});
        EXPECT_EQ(status.exitCode, 3);
        EXPECT_NE(status.out.find("未运行"), std::string::npos) << status.out;
        const CommandResult stop = RunServiceCommand({"stop", "--wait", "1"});
        EXPECT_EQ(stop.exitCode, 3) << stop.err;
    }
    EXPECT_FALSE(Gone(stranger)) << "stop signalled a process that is not the service";
    EXPECT_NE(HttpGet(foreground.Port(), "/health").find("200"), std::string::npos)
        << "stop signalled a service that is not the background one";
#ifndef _WIN32
    kill(stranger, SIGKILL);
    int status = 0;
    waitpid(stranger, &status, 0);
#endif

    // A stale file does not keep a new service from starting; the new one replaces it.
    std::ofstream(std::filesystem::u8path(PidFile()), std::ios::trunc) << dead << "\n";
    ASSERT_EQ(Detach(Database()).exitCode, 0);
    const pid_t pid = PidIn(PidFile());
    EXPECT_NE(pid, dead);
    EXPECT_FALSE(Gone(pid));
    EXPECT_EQ(RunServiceCommand({"stop"}).exitCode, 0);
}

TEST_F(BackgroundService, OneServingProcessPerSqliteFileNamingTheHolder) {
    auto holder = std::make_unique<ServiceProcess>(std::vector<std::string>{
        "--listen", "127.0.0.1:0", "--database", Database(), "--collectors", "0"});
    const std::string holderPid = "进程 " + std::to_string(holder->Pid());

    const CommandResult foreground = RunServiceCommand(
        {"serve", "--listen", "127.0.0.1:0", "--database", Database(), "--collectors", "0"});
    EXPECT_EQ(foreground.exitCode, 1);
    EXPECT_NE(foreground.err.find(holderPid), std::string::npos) << foreground.err;

    // The background start reports the service's own refusal.
    const CommandResult background = Detach(Database());
    EXPECT_EQ(background.exitCode, 1);
    EXPECT_NE(background.err.find(holderPid), std::string::npos) << background.err;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(PidFile())));

    // Another file is another database.
    const CommandResult other = Detach("sqlite:" + scratch_.File("other.sqlite"));
    EXPECT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(RunServiceCommand({"stop"}).exitCode, 0);

    // The lock dies with its holder, however it ends, though its lock file stays behind.
    holder->Kill();
    holder.reset();
    ServiceProcess successor(
        {"--listen", "127.0.0.1:0", "--database", Database(), "--collectors", "0"});
    EXPECT_GT(successor.Port(), 0);
}

TEST_F(BackgroundService, ALinkToTheFileIsTheSameDatabase) {
    ServiceProcess holder(
        {"--listen", "127.0.0.1:0", "--database", Database(), "--collectors", "0"});
    const std::string file = scratch_.File("prices.sqlite");
    std::filesystem::create_directories(scratch_.File("sub"));
    if (!kOnWindows) {
        std::filesystem::create_symlink(file, scratch_.File("alias.sqlite"));
        std::filesystem::create_directory_symlink(scratch_.Path(), scratch_.File("folder"));
    }
    std::filesystem::create_hard_link(std::filesystem::u8path(file),
                                      std::filesystem::u8path(scratch_.File("hard.sqlite")));
    const struct {
        const char* what;
        std::string path;
        bool namesHolder;
    } cases[] = {
        {"a symbolic link", scratch_.File("alias.sqlite"), true},
        {"a linked folder", scratch_.File("folder/prices.sqlite"), true},
        {"a way round", scratch_.File("sub/../prices.sqlite"), true},
        // Another name for the same inode: no path leads to the holder's lock file.
        {"a hard link", scratch_.File("hard.sqlite"), false},
    };
    for (const auto& c : cases) {
        if (kOnWindows && std::string(c.what).find("link") != std::string::npos &&
            std::string(c.what) != "a hard link") {
            continue;
        }
        const CommandResult started = Detach("sqlite:" + c.path);
        EXPECT_EQ(started.exitCode, 1) << c.what << ": " << started.out;
        EXPECT_NE(started.err.find("只能由一个服务进程使用"), std::string::npos)
            << c.what << ": " << started.err;
        if (c.namesHolder) {
            EXPECT_NE(started.err.find("进程 " + std::to_string(holder.Pid())), std::string::npos)
                << c.what << ": " << started.err;
        }
        if (started.exitCode == 0) RunServiceCommand({"stop"});
    }
    if (kOnWindows) GTEST_SKIP() << "the symbolic links: " << kNoSymbolicLinks;
}

TEST_F(BackgroundService, DetachKeepsTheCallersRelativePaths) {
    // The user's folder: shop rules, a database with one tracked item, a token file, a config.
    const std::string folder = scratch_.File("work");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::u8path(DefaultRulesPath()),
                               std::filesystem::u8path(folder + "/rules.toml"));
    std::ofstream(std::filesystem::u8path(folder + "/token")) << "s3cret-token-0123456789\n";
    SetFileMode(folder + "/token", 0400);
    std::ofstream(std::filesystem::u8path(folder + "/prixolo.toml")) << "[collect]\n";
    const ScopedWorkingFolder working(folder);
    ASSERT_EQ(RunServiceCommand({"track", "--database", "sqlite:prices.sqlite",
                                 "https://item.jd.com/100012345678.html"})
                  .exitCode,
              0);

    const CommandResult started =
        RunServiceCommand({"serve", "--detach", "--listen", "127.0.0.1:0", "--collectors", "0",
                           "--rules", "rules.toml", "--database", "sqlite:prices.sqlite",
                           "--api-token-file", "token", "--config", "prixolo.toml"});
    ASSERT_EQ(started.exitCode, 0) << started.err;
    const CommandResult status = RunServiceCommand({"status"});
    EXPECT_NE(status.out.find("数据库: sqlite:" + InFolder(folder, "prices.sqlite")),
              std::string::npos)
        << status.out;
    EXPECT_NE(status.out.find("跟踪商品: 1"), std::string::npos) << status.out;
    // The service itself serves the user's file, not one of the same name elsewhere.
    EXPECT_NE(MetricsOf(status.out).find("prixolo_items_tracked 1\n"), std::string::npos)
        << MetricsOf(status.out);
    EXPECT_EQ(RunServiceCommand({"stop"}).exitCode, 0);
}

TEST_F(BackgroundService, OfTwoStartsAtOnceOneRunsAndTheOtherIsRefused) {
    CommandResult results[2];
    {
        std::vector<std::thread> starts;
        for (int i = 0; i < 2; ++i) {
            starts.emplace_back([this, i, &results] {
                results[i] =
                    Detach("sqlite:" + scratch_.File("race" + std::to_string(i) + ".sqlite"));
            });
        }
        for (std::thread& start : starts) start.join();
    }
    const int winners = (results[0].exitCode == 0) + (results[1].exitCode == 0);
    EXPECT_EQ(winners, 1) << results[0].err << " / " << results[1].err;
    const int loser = results[0].exitCode == 0 ? 1 : 0;
    EXPECT_EQ(results[loser].exitCode, 1);
    EXPECT_NE(results[loser].err.find("后台服务"), std::string::npos) << results[loser].err;

#ifdef _WIN32
    EXPECT_EQ(RunServiceCommand({"stop"}).exitCode, 0);
#else
    // The pid file names the one that runs, so after `stop` none is left.
    EXPECT_EQ(ServicesMentioning(scratch_.Path()), std::vector<pid_t>{PidIn(PidFile())});
    EXPECT_EQ(RunServiceCommand({"stop"}).exitCode, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ServicesMentioning(scratch_.Path()).empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<pid_t> left = ServicesMentioning(scratch_.Path());
    for (const pid_t pid : left) kill(pid, SIGKILL);
    EXPECT_TRUE(left.empty()) << "a service nothing manages";
#endif

    // A start that failed let go of its claim: the next start runs.
    ASSERT_EQ(Detach(Database()).exitCode, 0);
    EXPECT_EQ(RunServiceCommand({"stop"}).exitCode, 0);
    if (kOnWindows) {
        GTEST_SKIP() << "that no second service is left running: a Windows process's command "
                        "line is not for others to read";
    }
}

TEST_F(BackgroundService, DetachReportsAStartThatFails) {
    // The log cannot be created where a file stands in for the data folder; on Windows the pid
    // file, which lives there too, is the first to say so.
    std::filesystem::create_directories(scratch_.File("data"));
    std::ofstream(scratch_.File("data/prixolo")) << "not a folder";
    const CommandResult noLog = Detach(Database());
    EXPECT_EQ(noLog.exitCode, 1);
    EXPECT_NE(noLog.err.find(kOnWindows ? "service.pid" : "service.log"), std::string::npos)
        << noLog.err;
    std::filesystem::remove(scratch_.File("data/prixolo"));

    // Another process holds the port: the service's own error comes back.
    ServiceProcess taken({"--listen", "127.0.0.1:0", "--database",
                          "sqlite:" + scratch_.File("taken.sqlite"), "--collectors", "0"});
    const CommandResult busy = RunServiceCommand({"serve", "--detach", "--listen", taken.HostPort(),
                                                  "--database", Database(), "--collectors", "0"});
    EXPECT_EQ(busy.exitCode, 1);
#ifdef _WIN32
    // In the system's own words, which follow its language.
    const std::string inUse = "无法监听 " + taken.HostPort() + ": ";
#else
    const std::string inUse = "无法监听 " + taken.HostPort() + ": Address already in use";
#endif
    EXPECT_NE(busy.err.find(inUse), std::string::npos) << busy.err;
    EXPECT_FALSE(std::filesystem::exists(PidFile()));
}

TEST_F(BackgroundService, EnableAndDisableWithoutAUserManagerSaySoAndChangeNothing) {
    if (kOnWindows) {
        GTEST_SKIP() << "on Windows enable and disable use the user's own Startup folder, which "
                        "a test leaves alone; scripts/windows-package-check.sh checks the "
                        "shortcut in a prefix of its own";
    }
    for (const char* command : {"enable", "disable"}) {
        SCOPED_TRACE(command);
        const CommandResult result = RunServiceCommand({command});
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_NE(result.err.find("systemd"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("--detach"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(scratch_.File("config/systemd")));
    }
}

}  // namespace
}  // namespace prixolo::service
