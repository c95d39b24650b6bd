/*
 * Checks who may call the API and where the token comes from: which hosts count as loopback, which
 * Authorization headers an ApiAccess lets in, which token files ReadApiToken accepts, and when
 * ApiAccessFor insists on one. The file tests share a fixture that rewrites one scratch file with
 * a chosen text and mode and passes its path on. On Windows the cases that rest on file modes or
 * symbolic links are skipped, while the others still run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "service/http/ApiAccess.h"
#include "tests/service/ScratchDir.h"
#include "tests/service/WindowsSkips.h"

namespace prixolo::service {
namespace {

const std::string kToken = "s3cret-token-0123456789";

struct HostCase {
    const char* host;
    bool loopback;
};

TEST(ApiAccess, OnlyLoopbackAddressesAreLoopback) {
    for (const HostCase& c :
         {HostCase{"127.0.0.1", true}, HostCase{"127.1.2.3", true}, HostCase{"::1", true},
          HostCase{"0.0.0.0", false}, HostCase{"::", false}, HostCase{"192.168.1.20", false},
          HostCase{"::ffff:127.0.0.1", false}, HostCase{"localhost", false}, HostCase{"", false}}) {
        EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
    }
}

struct HeaderCase {
    std::string authorization;
    bool allowed;
};

TEST(ApiAccess, WithATokenOnlyTheExactBearerTokenIsLetIn) {
    const ApiAccess access(kToken);
    // The scheme's case is free, but the token must match to the last character: a trailing blank,
    // a lost first character or one extra character is enough to refuse it.
    for (const HeaderCase& c :
         {HeaderCase{"Bearer " + kToken, true}, HeaderCase{"bearer " + kToken, true},
          HeaderCase{"", false}, HeaderCase{"Bearer ", false},
          HeaderCase{"Bearer " + kToken + " ", false},
          HeaderCase{"Bearer " + kToken.substr(1), false},
          HeaderCase{"Bearer " + kToken + "x", false}, HeaderCase{"Basic " + kToken, false},
          HeaderCase{kToken, false}}) {
        EXPECT_EQ(access.Allows(c.authorization), c.allowed) << c.authorization;
    }
    // Built without a token, the access asks for none, so even an empty header passes.
    EXPECT_TRUE(ApiAccess().Allows(""));
}

class ApiTokenFileTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& text, unsigned mode) {
        const std::string path = scratch_.File("token");
        // An earlier call may have left the file at 0400, which an ordinary user cannot open for
        // writing, so the owner's write right is restored first.
        if (std::filesystem::exists(std::filesystem::u8path(path))) SetFileMode(path, 0600);
        std::ofstream(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc) << text;
        // Set after the text is written, since the wanted mode may itself forbid writing.
        SetFileMode(path, mode);
        return path;
    }
    ScratchDir scratch_;
};

TEST_F(ApiTokenFileTest, ReadsOneLineFromAPrivateFile) {
    EXPECT_EQ(ReadApiToken(Write(kToken + "\n", 0600)), kToken);
    // A Windows line end is stripped whole; a leftover \r would make the token differ. The owner's
    // read right alone is enough.
    EXPECT_EQ(ReadApiToken(Write(kToken + "\r\n", 0400)), kToken);
    EXPECT_EQ(ReadApiToken(Write(kToken, 0600)), kToken);
}

TEST_F(ApiTokenFileTest, RefusesFilesOthersCanReadAndTokensOfTheWrongShape) {
    struct Case {
        std::string text;
        unsigned mode;
    };
    // The first three have a good token but a mode that gives group or others a right, 0620 being
    // write without read. The rest have a good mode and a bad text: too short, empty, two words,
    // two lines, or 5000 characters.
    for (const Case& c : {Case{kToken, 0640}, Case{kToken, 0604}, Case{kToken, 0620},
                          Case{"short", 0600}, Case{"", 0600}, Case{kToken + " more", 0600},
                          Case{kToken + "\n" + kToken, 0600}, Case{std::string(5000, 'a'), 0600}}) {
        if (kOnWindows && c.mode != 0600) continue;
        try {
            ReadApiToken(Write(c.text, c.mode));
            ADD_FAILURE() << "taken: " << c.text.substr(0, 40) << " mode " << std::oct << c.mode;
        } catch (const ApiTokenError& error) {
            // The message names the file, never the token.
            EXPECT_EQ(std::string(error.what()).find(kToken), std::string::npos) << error.what();
        }
    }
    // Placed after the loop so that the cases about the text have already run on Windows before
    // the test is marked as skipped.
    if (kOnWindows) GTEST_SKIP() << "the files others can read: " << kNoFileModes;
}

TEST_F(ApiTokenFileTest, RefusesWhatIsNotAPlainFile) {
    // The scratch folder itself: a path that exists but is a directory.
    EXPECT_THROW(ReadApiToken(scratch_.Path()), ApiTokenError);
    EXPECT_THROW(ReadApiToken(scratch_.File("missing")), ApiTokenError);
    if (kOnWindows) GTEST_SKIP() << "a link: " << kNoSymbolicLinks;
    // The target would be accepted under its own path, so the refusal below can only be about the
    // link.
    const std::string target = Write(kToken, 0600);
    const std::string link = scratch_.File("link");
    std::filesystem::create_symlink(target, link);
    EXPECT_THROW(ReadApiToken(link), ApiTokenError);
}

TEST_F(ApiTokenFileTest, OffLoopbackATokenFileIsRequired) {
    EXPECT_THROW(ApiAccessFor("0.0.0.0", ""), ApiTokenError);
    EXPECT_THROW(ApiAccessFor("192.168.1.20", ""), ApiTokenError);
    EXPECT_FALSE(ApiAccessFor("127.0.0.1", "").NeedsToken());
    EXPECT_FALSE(ApiAccessFor("::1", "").NeedsToken());

    const std::string file = Write(kToken, 0600);
    const ApiAccess open = ApiAccessFor("0.0.0.0", file);
    EXPECT_TRUE(open.NeedsToken());
    EXPECT_TRUE(open.Allows("Bearer " + kToken));
    // Given on loopback, the token is required there too.
    EXPECT_FALSE(ApiAccessFor("127.0.0.1", file).Allows(""));
}

}  // namespace
}  // namespace prixolo::service
