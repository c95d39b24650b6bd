/*
 * Captures log lines through scoped sinks and compares them with what was streamed, first with one
 * sink nested in another, then with four threads writing at once. The sinks append by reference to
 * vectors, so each vector is declared before the sink that fills it and outlives it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "service/core/Log.h"

namespace prixolo::service {
namespace {

using Logged = std::vector<std::pair<LogLevel, std::string>>;

TEST(Log, ASinkReadsEveryLineWithItsLevelAndTheOneBeforeComesBack) {
    Logged outer;
    {
        const ScopedLogSink first(
            [&](LogLevel level, const std::string& text) { outer.emplace_back(level, text); });
        LogInfo() << "正在停止";
        {
            Logged inner;
            const ScopedLogSink second(
                [&](LogLevel level, const std::string& text) { inner.emplace_back(level, text); });
            LogError() << "无法监听 "
                       << "127.0.0.1:" << 18080;
            EXPECT_EQ(inner, (Logged{{LogLevel::Error, "无法监听 127.0.0.1:18080"}}));
        }
        LogWarning() << "商店规则有误";
    }
    EXPECT_EQ(outer, (Logged{{LogLevel::Info, "正在停止"}, {LogLevel::Warning, "商店规则有误"}}));
}

TEST(Log, LinesFromSeveralThreadsArriveWhole) {
    Logged lines;
    const ScopedLogSink sink(
        [&](LogLevel level, const std::string& text) { lines.emplace_back(level, text); });
    // The vector has no lock of its own, so this counts on the log calling the sink for one line
    // at a time.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) LogInfo() << "thread " << t << " line " << i;
        });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(lines.size(), 400u);
    // rfind from position 0 can match only at the start, which makes this a prefix check.
    for (const auto& [level, text] : lines) EXPECT_EQ(text.rfind("thread ", 0), 0u) << text;
}

}  // namespace
}  // namespace prixolo::service
