// What every store keeps for the browser helper: observations the shopper's browser saw, and the
// pairing codes and paired helpers.

#include <string>
#include <vector>

#include "service/core/Sha256.h"
#include "service/http/BrowserPairing.h"
#include "tests/service/store/StoreSuite.h"

using namespace std::chrono_literals;

namespace prixolo::service {
namespace {

ItemKey TaobaoKey(const std::string& id) {
    ItemKey key;
    key.ref.shop = Shop::Taobao;
    key.ref.id = id;
    return key;
}

// A nullopt price gives an observation without one. The default title lets a test change the price
// alone.
Observation Seen(std::optional<std::int64_t> priceFen, const std::string& title = "键盘保护膜") {
    return Observed(priceFen, title);
}

}  // namespace

// Four looks must leave three points: a look adds one only when its price differs from the last,
// and losing the price counts as a difference.
TEST_P(StoreSuite, BrowserObservationsKeepChangesOnlyAndMarkTheItemSeen) {
    auto store = Open();
    const ItemKey key = TaobaoKey("562283240178");
    store->Enrol(key, kT0);
    const std::int64_t id = store->ReadStatus(key)->itemId;
    EXPECT_FALSE(store->ReadStatus(key)->seenInBrowserAt);

    store->RecordBrowserObservation(id, Seen(14900), kT0 + 10s);
    // The same 14900 under a new title adds nothing, so the points go from kT0 + 10s straight to
    // kT0 + 30s.
    store->RecordBrowserObservation(id, Seen(14900, "键盘保护膜 新款"), kT0 + 20s);
    store->RecordBrowserObservation(id, Seen(13900), kT0 + 30s);
    store->RecordBrowserObservation(id, Seen(std::nullopt), kT0 + 40s);

    const ItemRecord record = *store->ReadRecord(key);
    const std::vector<PricePoint> expected = {
        {kT0 + 10s, 14900}, {kT0 + 30s, 13900}, {kT0 + 40s, std::nullopt}};
    // Asserted, because the loop below indexes `record.points` by the expected count and would run
    // past the end of a shorter history.
    ASSERT_EQ(record.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(record.points[i].at, expected[i].at) << i;
        EXPECT_EQ(record.points[i].priceFen, expected[i].priceFen) << i;
    }
    EXPECT_EQ(record.title, "键盘保护膜");  // the latest observation's
    // The newest point has no price, yet the current price stays at 13900, the last one known.
    EXPECT_EQ(record.currentPriceFen, 13900);
    const ItemStatus status = *store->ReadStatus(key);
    EXPECT_EQ(status.seenInBrowserAt, kT0 + 40s);
    EXPECT_FALSE(status.lastCheckedAt) << "the collector's own looks are apart";
    EXPECT_EQ(store->List().front().seenInBrowserAt, kT0 + 40s);
}

TEST_P(StoreSuite, ABrowserObservationLeavesTheCollectorsLeaseAndSchedule) {
    auto store = Open();
    const ItemKey key = TaobaoKey("605258110430");
    store->Enrol(key, kT0);
    const std::vector<ClaimedItem> claimed =
        store->ClaimDue(kT0, 10, "collector", kLease, kT0 - 1000s);
    ASSERT_EQ(claimed.size(), 1u);
    // Recorded while "collector" holds the lease. If this released the lease, the claim by "other"
    // a second later would get the item.
    store->RecordBrowserObservation(claimed[0].itemId, Seen(549900), kT0 + 1s);
    EXPECT_TRUE(store->ClaimDue(kT0 + 2s, 10, "other", kLease, kT0 - 1000s).empty())
        << "the lease still holds";
    // The collector can still report on its claim after the browser's look. Its failure sets the
    // next check, and the price and browser time from that look survive it.
    store->RecordFailure(claimed[0].itemId, CollectOutcome::Disabled, "disabled", kT0 + 3s,
                         kT0 + 3600s);
    const ItemStatus status = *store->ReadStatus(key);
    EXPECT_EQ(status.nextCheckAt, kT0 + 3600s);
    EXPECT_EQ(status.seenInBrowserAt, kT0 + 1s);
    EXPECT_EQ(store->ReadRecord(key)->currentPriceFen, 549900);
}

TEST_P(StoreSuite, ABrowserObservationRaisesTheWatchsAlertOnce) {
    auto store = Open();
    const ItemKey key = TaobaoKey("562283240178");
    // With a target of 13000, 14900 is still above it and 12900 at kT0 + 20s raises the alert. The
    // same 12900 at kT0 + 30s must not raise a second one.
    store->PutWatch(key, WatchSettings{13000, std::nullopt, false}, kT0);
    const std::int64_t id = store->ReadStatus(key)->itemId;
    store->RecordBrowserObservation(id, Seen(14900), kT0 + 10s);
    store->RecordBrowserObservation(id, Seen(12900), kT0 + 20s);
    store->RecordBrowserObservation(id, Seen(12900), kT0 + 30s);
    const std::vector<AlertNotice> alerts = store->ReadAlerts(0, 10);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, AlertKind::BelowTarget);
    EXPECT_EQ(alerts[0].newPriceFen, 12900);
    EXPECT_EQ(alerts[0].at, kT0 + 20s);
}

TEST_P(StoreSuite, PairingCodesAreTakenOnceBeforeTheyExpire) {
    auto store = Open();
    store->AddPairingCode("11111111", kT0, kT0 + 600s);
    store->AddPairingCode("22222222", kT0, kT0 + 600s);
    // The expiry time itself is already too late: a code added until kT0 + 600s is taken at 599s
    // but refused at 600s.
    EXPECT_TRUE(store->TakePairingCode("11111111", kT0 + 599s));
    EXPECT_FALSE(store->TakePairingCode("11111111", kT0 + 599s)) << "once only";
    EXPECT_FALSE(store->TakePairingCode("33333333", kT0));
    EXPECT_FALSE(store->TakePairingCode("22222222", kT0 + 600s)) << "expired";
    // The refused try at kT0 + 600s removed the code, so even asking with a time at which it was
    // valid finds nothing.
    EXPECT_FALSE(store->TakePairingCode("22222222", kT0)) << "an expired code is gone too";

    store->AddPairingCode("44444444", kT0, kT0 + 600s);
    store->DropPairingCodes();
    // kT0 is well inside the code's 600 seconds, so only the drop explains the refusal.
    EXPECT_FALSE(store->TakePairingCode("44444444", kT0));
}

TEST_P(StoreSuite, APairedBrowserOutlivesARestartAndPairingAgainReplacesItsToken) {
    const std::string origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    const std::string first(64, 'a');
    const std::string second(64, 'b');
    {
        // This block destroys the first store before the next Open, so what is read afterwards
        // comes from storage and not from the first object's memory.
        auto store = Open();
        EXPECT_FALSE(store->ReadPairedBrowser(origin));
        store->PairBrowser(PairedBrowser{origin, first, kT0});
    }
    auto store = Open();
    ASSERT_TRUE(store->ReadPairedBrowser(origin));
    EXPECT_EQ(store->ReadPairedBrowser(origin)->tokenSha256, first);
    store->PairBrowser(PairedBrowser{origin, second, kT0 + 5s});
    const PairedBrowser paired = *store->ReadPairedBrowser(origin);
    EXPECT_EQ(paired.tokenSha256, second);
    EXPECT_EQ(paired.pairedAt, kT0 + 5s);
    EXPECT_FALSE(store->ReadPairedBrowser("chrome-extension://pppppppppppppppppppppppppppppppp"));
}

// Whoever reads the database (a backup, a shared server's other users) learns no token that
// would let them in.
TEST_P(StoreSuite, APairingKeepsNoTokenOnlyItsDigest) {
    const std::string origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    std::string token;
    {
        auto store = Open();
        BrowserPairing pairing(*store);
        // The token is kept outside the block because the store can only give back its digest. A
        // refused pairing becomes an empty string, which the size check reports.
        token = pairing.Pair(origin, pairing.IssueCode(kT0), kT0).value_or("");
        ASSERT_EQ(token.size(), 64u);
    }
    auto store = Open();
    const PairedBrowser row = *store->ReadPairedBrowser(origin);
    // The digest covers the token's 64 characters as text, the same string that follows "Bearer "
    // in the header.
    EXPECT_EQ(row.tokenSha256, Sha256Hex(token));

    BrowserPairing pairing(*store);
    EXPECT_TRUE(pairing.Admits(origin, "Bearer " + token)) << "after a restart";
    EXPECT_TRUE(pairing.Admits(origin, "bearer " + token));
    // The stored digest must not work as a token, or reading the row would be enough to get in.
    // The others are a token one character short, one without its scheme, one a character too
    // long, and an empty header.
    const std::string refused[] = {"Bearer " + row.tokenSha256, "Bearer " + token.substr(1), token,
                                   "Bearer " + token + "0", ""};
    for (const std::string& authorization : refused) {
        EXPECT_FALSE(pairing.Admits(origin, authorization)) << authorization;
    }
    // A token counts only together with the origin it was issued to.
    EXPECT_FALSE(
        pairing.Admits("chrome-extension://pppppppppppppppppppppppppppppppp", "Bearer " + token));

    // A new code is needed because the first pairing used up its own.
    const std::string again = pairing.Pair(origin, pairing.IssueCode(kT0 + 1s), kT0 + 1s).value();
    EXPECT_NE(again, token);
    EXPECT_FALSE(pairing.Admits(origin, "Bearer " + token)) << "pairing again replaces it";
    EXPECT_TRUE(pairing.Admits(origin, "Bearer " + again));
}

}  // namespace prixolo::service
