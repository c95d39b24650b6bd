#pragma once

// The real service as a child process, its store in a scratch folder, its shop rules pointed at
// the fake shop; and the real lookup run against it.

#include <gtest/gtest.h>

#ifdef _WIN32
// windows.h spells StartService as StartServiceW; the fixture's own is meant here.
#include <windows.h>
#undef StartService
#endif

#include <fstream>
#include <memory>

#include "tests/service/ScratchDir.h"
#include "tests/service/ServiceProcess.h"
#include "tests/service/support/FakeShop.h"
#include "tests/support/FakeDisplay.h"

namespace prixolo::service {

class ServiceFixture : public ::testing::Test {
  protected:
    ServiceFixture();

    // Starts (or restarts) the service with the rules file and store of this test.
    void StartService(const std::vector<std::string>& extra = {});
    // What a lookup of `link` through the real PriceLookup shows.
    FakeDisplay Lookup(const std::string& link);
    // The count of looks at the shop's items with this outcome so far, from /metrics.
    long CollectionCount(const std::string& shop, const std::string& outcome);
    std::string DatabasePath() const { return scratch_.File("prices.sqlite"); }

    ScratchDir scratch_;
    testing::FakeShop shop_;
    std::string rulesPath_;
    std::unique_ptr<ServiceProcess> service_;
    int openFileLimit_ = 0;  // the service's descriptor limit; 0: inherited
};

}  // namespace prixolo::service
