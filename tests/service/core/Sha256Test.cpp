/*
 * Compares the hex digest of known messages, from very short to a million bytes, with their
 * published values.
 */
#include "service/core/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace prixolo::service {
namespace {

TEST(Sha256Test, TheStandardsExamples) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // The 56-byte message needs a marker byte and an 8-byte length as well: 65 bytes, one more
    // than a 64-byte block holds.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 448 bits: the padding no longer fits the message's block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
    }
}

}  // namespace
}  // namespace prixolo::service
