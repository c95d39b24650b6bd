#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "lookup/PriceLookup.h"
#include "tests/support/FakeDisplay.h"
#include "tests/support/HostSettingsBuilder.h"
#include "tests/support/HostileHttpServer.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/TestSockets.h"

// A whole lookup against a price service and a picture server that misbehave in the ways the
// network does. Whatever the server does, the lookup must end within its time-outs with the
// failed-fetch line for a record it could not get, an untouched picture box for a picture it could
// not get, and its working objects released.

namespace prixolo {
namespace {

using Clock = std::chrono::steady_clock;
using Connection = HostileHttpServer::Connection;

const QString kFetchFailed = QStringLiteral("查询失败:");
const QStringList kRecordLines = {QStringLiteral("[1970年01月01日 00:00:00] 99.00元"),
                                  QStringLiteral("[1970年01月01日 00:01:00] 89.00元")};
const QString kRecordTitle = QStringLiteral("小米");
const QString kRecordCaption = QStringLiteral("价格趋势[当前价格:1999.00元]");
const QString kLink = QStringLiteral("http://item.jd.com/100012043978.html");

// Far below the program's 30 s, so a test that waits out a time-out stays quick; a lookup that
// takes longer than kBound has waited for something it should not have.
constexpr std::chrono::milliseconds kReadTimeout{300};
constexpr auto kBound = std::chrono::seconds(10);

FetchLimits ShortWaits() {
    FetchLimits limits;
    limits.ConnectTimeout = std::chrono::milliseconds(2000);
    limits.ReadTimeout = kReadTimeout;
    return limits;
}

std::string Ok(const std::string& body, const std::string& extraHeaders = {}) {
    return RawHttpServer::Response("HTTP/1.1 200 OK", body, extraHeaders);
}

// What a server does with one request whose proper answer would have been body.
using Misbehaviour = std::function<void(Connection&, const std::string& body)>;

void AnswerProperly(Connection& connection, const std::string& body) { connection.Send(Ok(body)); }

void ResetMidBody(Connection& connection, const std::string& body) {
    const std::string response = Ok(body);
    connection.Send(response.substr(0, response.size() - body.size() / 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connection.Reset();
}

void NeverAnswer(Connection& connection, const std::string&) { connection.WaitForPeerClose(); }

// Sends without end, each piece well within the read time-out, until the client gives up.
void TrickleForever(Connection& connection, const std::string&) {
    if (!connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
    const std::string piece(64 * 1024, '[');
    while (connection.Send(piece)) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// An error status does not make the body matter less: it must not hold the fetch either.
void EndlessErrorBody(Connection& connection, const std::string&) {
    if (!connection.Send("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n")) return;
    const std::string piece(64 * 1024, 'x');
    while (connection.Send(piece)) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void EndlessHeaders(Connection& connection, const std::string&) {
    if (!connection.Send("HTTP/1.1 200 OK\r\n")) return;
    const std::string header = "X-Filler: " + std::string(1000, 'x') + "\r\n";
    while (connection.Send(header)) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void MalformedStatusLine(Connection& connection, const std::string& body) {
    connection.Send("HTTP/1.1 two hundred OK\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
}

void NoStatusLine(Connection& connection, const std::string& body) { connection.Send(body); }

void BrokenChunks(Connection& connection, const std::string& body) {
    connection.Send(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n4\r\n" +
        body.substr(0, 4) + "\r\nnot-a-size\r\n" + body.substr(4) + "\r\n0\r\n\r\n");
}

// The lookup never asks for a compressed body, so a declared encoding is not acted upon: the
// bytes are read as they came, like a declared character set.
void DeclaredGzip(Connection& connection, const std::string& body) {
    connection.Send(Ok(body, "Content-Encoding: gzip\r\n"));
}

void RedirectToItself(Connection& connection, const std::string&) {
    connection.Send("HTTP/1.1 302 Found\r\nLocation: " + connection.Path() +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

void RedirectToClosedPort(Connection& connection, const std::string&) {
    connection.Send("HTTP/1.1 302 Found\r\nLocation: http://" + LoopbackHost(ClosedPort()) +
                    "/gone\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

// How the price list ends when the record request meets the misbehaviour.
enum class RecordOutcome {
    FailedFetch,  // the one line "查询失败:" + the client's message
    AsSent,       // the record is shown as if nothing were amiss
    NoBody,       // the fetch ended quietly without a body: an empty record is read
};

struct Fault {
    const char* name;
    Misbehaviour misbehave;
    RecordOutcome record;
    const char* messagePart;  // in the failed-fetch line; "" when the wording is libcurl's choice
    bool pictureShown;
};

void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

const Fault kFaults[] = {
    {"ResetMidBody", ResetMidBody, RecordOutcome::FailedFetch, "", false},
    {"NeverAnswers", NeverAnswer, RecordOutcome::FailedFetch, "没有应答", false},
    {"EndlessBody", TrickleForever, RecordOutcome::FailedFetch, "的上限", false},
    {"EndlessErrorBody", EndlessErrorBody, RecordOutcome::FailedFetch, "的上限", false},
    {"EndlessHeaders", EndlessHeaders, RecordOutcome::FailedFetch, "", false},
    {"MalformedStatusLine", MalformedStatusLine, RecordOutcome::FailedFetch, "", false},
    {"NoStatusLine", NoStatusLine, RecordOutcome::FailedFetch, "", false},
    {"BrokenChunks", BrokenChunks, RecordOutcome::FailedFetch, "", false},
    {"DeclaredGzip", DeclaredGzip, RecordOutcome::AsSent, "", true},
    {"RedirectLoop", RedirectToItself, RecordOutcome::NoBody, "", false},
    {"RedirectToClosedPort", RedirectToClosedPort, RecordOutcome::FailedFetch, "", false},
};

// A price service at "/ext/productLinkSearch" and a picture at "/pic.jpg" on one server; each
// answers properly unless the test gave it a misbehaviour.
class HostileServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pictures_.isValid()); }

    // A record in the service's layout whose picture lies on this server, its slashes escaped as
    // the service writes them. history runs up to the "]}" that ends the price history.
    std::string Record(const std::string& title = "\\u5c0f\\u7c73",
                       const std::string& price = "1999.00",
                       const std::string& history = "[[0,99.00],[60,89.00]") const {
        return "{\"Id\":\"1\",\"Title\":\"" + title + "\",\"Price\":\"" + price +
               "\",\"Prices\":" + history + "]},\"LargeImageUrl\":\"http:\\/\\/" + server_.Host() +
               "\\/pic.jpg\",\"Shop\":\"x\"}";
    }

    void Respond(Connection& connection) {
        const bool isRecord = connection.Path().rfind("/ext/productLinkSearch", 0) == 0;
        const std::string body =
            isRecord ? (record_.empty() ? Record() : record_) : picture_.toStdString();
        const Misbehaviour& misbehave = isRecord ? recordFault_ : pictureFault_;
        (misbehave ? misbehave : AnswerProperly)(connection, body);
    }

    // Runs the lookup for the link and returns how long it took.
    Clock::duration Lookup() {
        display_.link = kLink;
        const Clock::time_point start = Clock::now();
        lookup_.LookUpLink();
        return Clock::now() - start;
    }

    void ExpectReleased() const { EXPECT_FALSE(state_.http); }

    void ExpectPictureShown(bool shown) const {
        const QString saved = QDir(pictures_.path()).filePath(QStringLiteral("pic.jpg"));
        EXPECT_EQ(display_.loadedPictures, shown ? QStringList{saved} : QStringList());
        EXPECT_EQ(QFile::exists(saved), shown);
    }

    Misbehaviour recordFault_;
    Misbehaviour pictureFault_;
    std::string record_;  // empty: the usual record
    QByteArray picture_ = SampleJpeg();

    QTemporaryDir pictures_;
    MainWindowState state_;
    FakeDisplay display_;
    HostileHttpServer server_{[this](Connection& connection) { Respond(connection); }};
    PriceLookup lookup_{state_, display_,
                        HostSettingsBuilder().PriceService(server_.Host()).Build(),
                        pictures_.path(), ShortWaits()};
};

// The whole road, LookUpLink to the shown picture. The sanitizer build runs it under LeakSanitizer.
TEST_F(HostileServerTest, WellBehavedServerShowsRecordAndPicture) {
    EXPECT_LT(Lookup(), kBound);
    EXPECT_EQ(display_.title, kRecordTitle);
    EXPECT_EQ(display_.priceCaption, kRecordCaption);
    EXPECT_EQ(display_.priceLines, kRecordLines);
    EXPECT_EQ(display_.messages, QStringList());
    ExpectPictureShown(true);
    ExpectReleased();
    EXPECT_EQ(QDir(pictures_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("pic.jpg"), QStringLiteral("pic.x")}))
        << "nothing else is left beside the pictures";
}

class RecordFault : public HostileServerTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(RecordFault, EndsWithTheRecordsPromisedOutcome) {
    const Fault& fault = GetParam();
    recordFault_ = fault.misbehave;

    EXPECT_LT(Lookup(), kBound);

    switch (fault.record) {
        case RecordOutcome::FailedFetch:
            ASSERT_EQ(display_.priceLines.size(), 1)
                << display_.priceLines.join(u'|').toStdString();
            EXPECT_TRUE(display_.priceLines[0].startsWith(kFetchFailed));
            EXPECT_GT(display_.priceLines[0].size(), kFetchFailed.size()) << "a message follows";
            EXPECT_TRUE(display_.priceLines[0].contains(QString::fromUtf8(fault.messagePart)))
                << display_.priceLines[0].toStdString();
            EXPECT_TRUE(state_.latestReply.fetchFailed);
            break;
        case RecordOutcome::AsSent:
            EXPECT_EQ(display_.priceLines, kRecordLines);
            EXPECT_EQ(display_.title, kRecordTitle);
            break;
        case RecordOutcome::NoBody:
            EXPECT_EQ(state_.latestReply.text, QString());
            EXPECT_EQ(display_.priceLines, QStringList());
            EXPECT_EQ(display_.priceCaption, QStringLiteral("价格趋势[当前价格:元]"));
            break;
    }
    ExpectPictureShown(fault.record == RecordOutcome::AsSent);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

class PictureFault : public HostileServerTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(PictureFault, LeavesThePictureBoxAlone) {
    const Fault& fault = GetParam();
    pictureFault_ = fault.misbehave;

    EXPECT_LT(Lookup(), kBound);

    EXPECT_EQ(display_.priceLines, kRecordLines) << "the record is shown all the same";
    ExpectPictureShown(fault.pictureShown);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Faults, PictureFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileServerTest, SilentServerIsGivenUpAfterTheReadTimeOut) {
    recordFault_ = NeverAnswer;
    const Clock::duration took = Lookup();
    EXPECT_GE(took, kReadTimeout);
    EXPECT_LT(took, kReadTimeout + std::chrono::seconds(3));
}

TEST_F(HostileServerTest, RedirectLoopStopsAtTheRedirectLimit) {
    recordFault_ = RedirectToItself;
    Lookup();
    EXPECT_EQ(server_.Accepted(), 15) << "14 redirects followed, the 15th ends the fetch";
}

TEST_F(HostileServerTest, EndlessPictureIsCutAtItsLimit) {
    pictureFault_ = TrickleForever;
    Lookup();
    const qint64 kept = QFileInfo(QDir(pictures_.path()).filePath(QStringLiteral("pic.x"))).size();
    EXPECT_LE(kept, static_cast<qint64>(FetchLimits().MaxPictureBytes));
    EXPECT_GT(kept, static_cast<qint64>(FetchLimits().MaxRecordBytes))
        << "a picture may be larger than a record";
}

struct HugeRecord {
    const char* name;
    std::function<std::string()> history;  // what follows "Prices": up to the "]}" that ends it
    int lines;
};

void PrintTo(const HugeRecord& c, std::ostream* os) { *os << c.name; }

constexpr size_t kTenMegabytes = 10 * 1000 * 1000;

const HugeRecord kHugeRecords[] = {
    // No point ever closes: every "[" starts a match attempt that runs to the end of the text.
    {"OpenBrackets", [] { return std::string(kTenMegabytes, '['); }, 0},
    // Shorter, so that the match limit does not end the first attempt early.
    {"OpenBracketsMegabyte", [] { return std::string(kTenMegabytes / 10, '['); }, 0},
    {"ClosedThenOpen", [] { return "[0,1]" + std::string(kTenMegabytes, '['); }, 1},
    // A million points, each one a match of its own: 2 MB, so that the sanitizer build, which
    // pays several microseconds for every point, stays quick.
    {"EmptyPairs",
     [] {
         std::string pairs;
         for (size_t i = 0; i < kTenMegabytes / 10; ++i) pairs += "[]";
         return pairs;
     },
     0},
    {"Nested",
     [] { return std::string(kTenMegabytes / 2, '[') + std::string(kTenMegabytes / 2, ']'); }, 0},
};

class HugeRecordTest : public HostileServerTest,
                       public ::testing::WithParamInterface<HugeRecord> {};

TEST_P(HugeRecordTest, IsShownWithoutStalling) {
    const HugeRecord& c = GetParam();
    record_ = Record("\\u0041", "1", c.history());

    EXPECT_LT(Lookup(), kBound);

    EXPECT_FALSE(state_.latestReply.fetchFailed) << state_.latestReply.text.left(200).toStdString();
    EXPECT_EQ(display_.title, QStringLiteral("A"));
    EXPECT_EQ(display_.priceLines.size(), c.lines);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Brackets, HugeRecordTest, ::testing::ValuesIn(kHugeRecords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileServerTest, TitleOfAMillionEscapesIsDecoded) {
    constexpr int kEscapes = 1000 * 1000;
    std::string title;
    for (int i = 0; i < kEscapes; ++i) title += "\\u5c0f";
    record_ = Record(title, "1", "[[0,1]");

    EXPECT_LT(Lookup(), kBound);

    EXPECT_EQ(display_.title, QString(kEscapes, QChar(0x5c0f)));
    EXPECT_EQ(display_.priceLines, QStringList{QStringLiteral("[1970年01月01日 00:00:00] 1元")});
    ExpectReleased();
}

}  // namespace
}  // namespace prixolo
