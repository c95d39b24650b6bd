// Instances on one PostgreSQL database answer lookups from memory: past the cache's second while
// no record changes, and with another instance's new price as soon as it is announced.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "service/answer/LookupAnswers.h"
#include "tests/service/MetricValue.h"
#include "tests/service/postgres/PgStoreFixture.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;

constexpr EpochSeconds kNow = SecondsSinceEpoch(1797328800);  // 2026-12-15 10:00:00 UTC
const std::string kLink = "http://item.jd.com/100012345678.html";
const std::string kStamp = "1797357600839";
const ItemKey kKey{ItemRef{Shop::Jd, "100012345678", ""}};

class LookupAnswersOnPostgresTest : public testing::PgStoreFixture {
  protected:
    void SetUp() override {
        PgStoreFixture::SetUp();
        if (IsSkipped()) return;
        here_ = OpenInstance();
        there_ = OpenInstance();
        here_->ImportPoint(kKey, PricePoint{kNow - 3600s, 199900}, kNow);
        answers_ = std::make_unique<LookupAnswers>(*here_, clock_, metrics_, CompiledShopHosts(),
                                                   AnswerSettings{}, nullptr);
    }

    // What a lookup answers: from memory when it can, else from the store.
    std::string Lookup() {
        if (std::optional<std::string> body = answers_->QuickAnswer(kLink, kStamp)) return *body;
        std::string answered;
        answers_->Answer(kLink, kStamp, "127.0.0.1",
                         [&](std::optional<std::string> body) { answered = body.value_or(""); });
        return answered;
    }

    std::string StoreReads() const {
        return testing::MetricValue(metrics_, "prixolo_store_read_seconds_count");
    }

    std::unique_ptr<PgStore> here_;
    std::unique_ptr<PgStore> there_;
    ManualClock clock_{EpochMillis(kNow)};
    Metrics metrics_;
    std::unique_ptr<LookupAnswers> answers_;
};

TEST_F(LookupAnswersOnPostgresTest,
       ARecordIsKeptWhileNoneChangesAndRereadOnceAnotherInstanceChangesIt) {
    // Until the instance listens for changes its records live one second.
    const auto listening = std::chrono::steady_clock::now() + 10s;
    while (!here_->ChangeCount() && std::chrono::steady_clock::now() < listening) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(here_->ChangeCount());
    std::this_thread::sleep_for(200ms);  // past the age of the count the lookups hold

    const std::string first = Lookup();
    EXPECT_NE(first.find("1999.00"), std::string::npos) << first;
    const std::string readsBefore = StoreReads();
    std::this_thread::sleep_for(1300ms);
    there_->Enrol(kKey, kNow + 60s);  // marks it asked for: no record change
    EXPECT_EQ(Lookup(), first);
    EXPECT_EQ(StoreReads(), readsBefore);

    there_->ImportPoint(kKey, PricePoint{kNow, 188800}, kNow);
    const auto bound = std::chrono::steady_clock::now() + 5s;
    std::string body;
    do {
        body = Lookup();
        if (body.find("1888.00") != std::string::npos) break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < bound);
    EXPECT_NE(body.find("1888.00"), std::string::npos) << body;
}

}  // namespace
}  // namespace prixolo::service
