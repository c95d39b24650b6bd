/*
 * Writes files of differing mode, kind, size and owner into a scratch folder and checks whether
 * the secret reader returns their text or throws an error with the expected reason. Cases that
 * need POSIX modes, links or FIFOs are compiled out on Windows, and the test then reports itself
 * as skipped after running the rest.
 */
#include "service/core/SecretFile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/service/ScratchDir.h"
#include "tests/service/WindowsSkips.h"

namespace prixolo::service {
namespace {

// The limit handed to each read; the oversized case writes 65 bytes, just one past it.
constexpr std::size_t kLargest = 64;

class SecretFileTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& text, unsigned mode) {
        const std::string path = scratch_.File(name);
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the mode is set. That order lets a 0400 file be filled first and made read-only
        // afterwards.
        std::ofstream(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc) << text;
        SetFileMode(path, mode);
        return path;
    }
    ScratchDir scratch_;
};

TEST_F(SecretFileTest, OnlyAPrivatePlainFileOfThisUserIsRead) {
    struct Case {
        const char* what;
        // Runs only when the loop reaches its case, so each file is made just before it is read.
        std::function<std::string()> make;  // the path
        const char* refusal;                // nothing: read
    };
    const std::string secret = "s3cret\n";
    const Case cases[] = {
        {"owner read and write", [&] { return Write("rw", secret, 0600); }, nullptr},
        {"owner read only", [&] { return Write("r", secret, 0400); }, nullptr},
#ifndef _WIN32
        {"group may read", [&] { return Write("g", secret, 0640); }, "组或其他用户"},
        {"group may write", [&] { return Write("gw", secret, 0620); }, "组或其他用户"},
        {"others may read", [&] { return Write("o", secret, 0604); }, "组或其他用户"},
        {"others may write", [&] { return Write("ow", secret, 0602); }, "组或其他用户"},
        {"everyone may", [&] { return Write("a", secret, 0666); }, "组或其他用户"},
        {"a symbolic link to a private file",
         [&] {
             const std::string link = scratch_.File("link");
             std::filesystem::create_symlink(Write("target", secret, 0600), link);
             return link;
         },
         "符号链接"},
#endif
        {"a folder", [&] { return scratch_.Path(); }, "不是普通文件"},
#ifndef _WIN32
        {"a FIFO, which must not hang the read",
         [&] {
             const std::string fifo = scratch_.File("fifo");
             ::mkfifo(fifo.c_str(), 0600);
             return fifo;
         },
         "不是普通文件"},
#endif
        {"too large", [&] { return Write("big", std::string(kLargest + 1, 'x'), 0600); },
         "文件过大"},
        {"missing", [&] { return scratch_.File("missing"); }, ""},
    };
    // A case with no refusal must return the exact text, newline included; any other must throw,
    // and its message must contain the given words.
    for (const Case& c : cases) {
        const std::string path = c.make();
        try {
            const std::string text = ReadSecretFile(path, kLargest);
            EXPECT_EQ(c.refusal, nullptr) << c.what << ": read";
            EXPECT_EQ(text, secret) << c.what;
        } catch (const SecretFileError& error) {
            // Must be fatal: the next check searches for this pointer's text, which a null pointer
            // does not have.
            ASSERT_NE(c.refusal, nullptr) << c.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
    // Comes after the loop so that the cases left on Windows are still checked before the skip is
    // reported.
    if (kOnWindows)
        GTEST_SKIP() << "the cases by mode: " << kNoFileModes << "; the link: " << kNoSymbolicLinks
                     << "; the FIFO: Windows has none";
}

TEST_F(SecretFileTest, AFileOfAnotherUserIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << kNoFileModes;
#else
    const std::string path = Write("theirs", "s3cret", 0600);
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    // The mode stays 0600 and root can normally open the file regardless, so the refusal has to
    // come from comparing owners.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    try {
        ReadSecretFile(path, kLargest);
        ADD_FAILURE() << "read";
    } catch (const SecretFileError& error) {
        EXPECT_NE(std::string(error.what()).find("其他用户"), std::string::npos) << error.what();
    }
#endif
}

}  // namespace
}  // namespace prixolo::service
