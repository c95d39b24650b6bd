#include "service/admin/Serve.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#ifdef _WIN32
#include <windows.h>
#endif

#include "service/answer/LookupAnswers.h"
#include "service/collect/HttpPageFetcher.h"
#include "service/collect/ShopRules.h"
#include "service/core/InstanceName.h"
#include "service/core/Log.h"
#include "service/core/StoreError.h"
#include "service/core/Utf8Path.h"
#include "service/daemon/DatabaseLock.h"
#include "service/deliver/AlertDelivery.h"
#include "service/deliver/OperatorChannels.h"
#include "service/deliver/ScaledClock.h"
#include "service/http/ApiAccess.h"
#include "service/http/ApiRoutes.h"
#include "service/http/HttpServer.h"
#include "service/http/Routes.h"
#include "service/schedule/RulesCollector.h"
#include "service/schedule/Scheduler.h"
#include "service/shops/HostSettings.h"
#include "service/store/OpenStore.h"
#include "service/store/SqliteDb.h"

namespace prixolo::service {

namespace {

constexpr int kIoThreads = 2;
constexpr int kAnswerThreads = 8;

// The deliveries' lines: attempts that failed, channels given up or left out.
void LogLine(const std::string& line) { Log(LogLevel::Warning, line); }

// Delivery of the alerts on the operator's channels, its retries on `clock`; what the channels
// send is dated by `wallClock`. Also without any channel: it keeps alerts from being queued for
// channels set up before.
std::unique_ptr<AlertDelivery> MakeAlertDelivery(const ServeOptions& options, DeliveryQueue& store,
                                                 Clock& clock, const Clock& wallClock,
                                                 bool soleInstance) {
    std::vector<std::unique_ptr<NotifyChannel>> channels =
        MakeOperatorChannels(options.channels, SessionBusPresent(), wallClock, LogLine);
    // The durations are on the delivery clock; a faster clock keeps them as long in real time.
    const double speed = options.deliveryClockSpeed;
    const auto scaled = [speed](std::chrono::seconds real) {
        return std::chrono::seconds(std::llround(static_cast<double>(real.count()) * speed));
    };
    DeliverySettings settings;
    settings.instance = InstanceName();
    settings.lease = scaled(std::chrono::seconds(120));
    settings.idlePoll = scaled(std::chrono::seconds(5));
    settings.storeErrorRest = scaled(std::chrono::seconds(5));
    settings.soleInstance = soleInstance;
    for (const auto& channel : channels) LogLine("通知渠道: " + channel->Identity());
    return std::make_unique<AlertDelivery>(store, std::move(channels), clock, settings, LogLine);
}

}  // namespace

std::string DefaultRulesPath() {
#ifdef _WIN32
    // The Windows folder and installer put the rules beside the program.
    wchar_t program[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, program, sizeof program / sizeof program[0]);
    const std::filesystem::path beside =
        std::filesystem::path(std::wstring(program, length)).parent_path() / L"shops.toml";
    if (length > 0 && std::filesystem::exists(beside)) return beside.u8string();
#endif
    for (const char* candidate : {PRIXOLO_INSTALLED_RULES, PRIXOLO_SOURCE_RULES}) {
        if (std::filesystem::exists(candidate)) return candidate;
    }
    return PRIXOLO_INSTALLED_RULES;
}

ServeOptions WithAbsolutePaths(ServeOptions options) {
    const auto absolute = [](std::string& path) {
        if (!path.empty()) path = TextOf(std::filesystem::absolute(PathOf(path)));
    };
    absolute(options.rules);
    absolute(options.apiTokenFile);
    if (options.database.empty()) options.database = DefaultDatabase();
    if (std::string file = SqliteFileOf(options.database); !file.empty()) {
        const std::string scheme =
            options.database.substr(0, options.database.size() - file.size());
        absolute(file);
        options.database = scheme + file;
    }
    return options;
}

int Serve(const ServeOptions& options) {
    try {
        const ListenAddress address = ParseListenAddress(options.listen);
        // The hosts this build was made for, read once and handed to every layer that names
        // them.
        const HostSettings hosts = CompiledHostSettings();
        // The program asks for the host it was built with, in Host too.
        ApiAccess access =
            ApiAccessFor(address.host, options.apiTokenFile, {hosts.PriceServiceHost});
        const std::string database =
            options.database.empty() ? DefaultDatabase() : options.database;
        // Several processes may share a PostgreSQL database; a SQLite file gets one.
        std::optional<DatabaseLock> lock;
        if (const std::string file = SqliteFileOf(database); !file.empty()) lock.emplace(file);
        std::unique_ptr<Store> store = OpenStore(database, hosts);
        RulesCollector collector(options.rules.empty() ? DefaultRulesPath() : options.rules);
        HttpPageFetcher network;
        SystemClock clock;
        Metrics metrics;
        // A store failure leaves the deliveries' gauges out, not the whole page.
        metrics.ReadDeliveriesWith([&store]() -> std::optional<DeliveryCounts> {
            try {
                return store->CountDeliveries();
            } catch (const StoreError&) {
                return std::nullopt;
            }
        });
        std::unique_ptr<Clock> deliveryClock;
        if (options.deliveryClockSpeed == 1) {
            deliveryClock = std::make_unique<SystemClock>();
        } else {
            deliveryClock = std::make_unique<ScaledClock>(options.deliveryClockSpeed);
        }
        const std::unique_ptr<AlertDelivery> delivery =
            MakeAlertDelivery(options, *store, *deliveryClock, clock, lock.has_value());

        ScheduleSettings schedule;
        schedule.interval = options.interval;
        schedule.lease = options.lease;
        Scheduler scheduler(*store, collector, network, clock, schedule, metrics,
                            std::random_device()());
        // A stop cuts requests in flight short instead of waiting out their time-outs.
        network.CancelWhen(scheduler.Stopping().Flag());

        AnswerSettings answerSettings;
        answerSettings.firstWait = options.firstWait;
        answerSettings.enrolmentsPerMinute = options.enrolmentsPerMinute;
        answerSettings.mostItems = options.mostItems;
        LookupAnswers answers(*store, clock, metrics, ShopHosts(hosts), answerSettings,
                              [&scheduler] { scheduler.Wake(); });
        scheduler.AddListener(answers);
        // A look may have written an alert.
        if (delivery) scheduler.AddListener(*delivery);
        ApiRoutes api(*store, *store, answers, clock, ShopHosts(hosts), std::move(access));
        scheduler.AddListener(api.Views());
        // What the browser helper reports is written as a look is, and heard of likewise.
        api.ServeBrowserHelper(*store, *store, [&collector] { return collector.Current(); });
        api.AddListener(answers);
        if (delivery) api.AddListener(*delivery);
        // Before the first request: the list's first answer then needs no store reads.
        api.KeepWatchList();
        Routes routes(answers, api, *store, metrics, clock, schedule.pauseAfter);
        FrontSettings front;
        front.ioThreads = kIoThreads;
        front.answerThreads = kAnswerThreads;
        front.mostConnections = static_cast<std::size_t>(options.mostConnections);
        HttpServer server(routes, address, front);

        if (delivery) delivery->Start();
        scheduler.Start(options.collectors);
        server.Start();
        const auto announce = [&] {
            const std::string listening = address.host + ":" + std::to_string(server.Port());
            std::cout << kProgramPrefix << "正在监听 " << listening << ", 数据库 "
                      << ShownDatabase(database) << std::endl;
            if (options.onListening) options.onListening(listening, ShownDatabase(database));
        };
        server.RunUntilSignalled(announce, [&collector] {
            const std::string refused = collector.Reload();
            if (refused.empty()) {
                LogInfo() << "已重新读取商店规则";
            } else {
                LogWarning() << "商店规则有误, 继续使用原规则: " << refused;
            }
        });
        LogInfo() << "正在停止";
        // The collectors first: their requests in flight are cut short, and first lookups waiting
        // for them end now rather than at their time-out.
        scheduler.Stop();
        // An attempt in flight is cut short; what it did not deliver is sent after the restart.
        if (delivery) delivery->Stop();
        server.Stop();
        // Before the server goes: the waits hold the sessions of the lookups they would answer.
        answers.StopWaiting();
        return 0;
    } catch (const ListenError& error) {
        LogError() << "无法监听 " << options.listen << ": " << error.what();
    } catch (const std::exception& error) {
        LogError() << error.what();
    }
    return 1;
}

}  // namespace prixolo::service
