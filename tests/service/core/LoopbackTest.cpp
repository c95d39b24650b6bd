/*
 * Runs one table of hosts through both loopback checks, the strict one for literal addresses and
 * the wider one that also takes localhost names. In the table, whatever passes as an address
 * passes as a name too.
 */
#include <gtest/gtest.h>

#include "service/shops/Loopback.h"

namespace prixolo::service {
namespace {

// One rule decides for the API, the channels and the program's start of the service.
TEST(Loopback, AddressesAndNamesOfThisMachine) {
    struct Case {
        const char* host;
        bool address;
        bool name;
    } const cases[] = {
        {"127.0.0.1", true, true},
        {"127.0.0.2", true, true},
        {"127.255.255.254", true, true},
        {"::1", true, true},
        {"[::1]", true, true},
        {"0:0:0:0:0:0:0:1", true, true},
        {"localhost", false, true},
        {"LocalHost.", false, true},
        {"api.localhost", false, true},
        {".localhost", false, false},
        {"localhost.example.com", false, false},
        {"127.1", false, false},  // no shorthand forms
        {"127.0.0.1.", false, false},
        {"::ffff:127.0.0.1", false, false},
        {"128.0.0.1", false, false},
        {"0.0.0.0", false, false},
        {"::", false, false},
        {"[::1", false, false},
        {"", false, false},
    };
    // For "api.localhost" the first check must say false and the second true; the host is printed
    // on failure because the loop shares these two lines among all cases.
    for (const Case& c : cases) {
        EXPECT_EQ(IsLoopbackAddress(c.host), c.address) << c.host;
        EXPECT_EQ(IsLoopbackName(c.host), c.name) << c.host;
    }
}

}  // namespace
}  // namespace prixolo::service
