// A desktop session whose notification service keeps silent, for stop-during-notification.sh:
// a private session bus, and on it a notification service that never starts (`never-starts`) or
// takes every call and never answers (`never-answers`). Prints the bus's address, then runs
// until its standard input closes.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "tests/support/SessionBus.h"

int main(int argc, char** argv) {
    using prixolo::testing::FakeNotificationService;
    using prixolo::testing::PrivateSessionBus;
    const std::string manner = argc > 1 ? argv[1] : "";
    if (manner != "never-starts" && manner != "never-answers") {
        std::cerr << "usage: notification_stub never-starts|never-answers\n";
        return 2;
    }
    const PrivateSessionBus bus(manner == "never-starts"
                                    ? PrivateSessionBus::Notifications::NeverStarts
                                    : PrivateSessionBus::Notifications::None);
    std::unique_ptr<FakeNotificationService> silent;
    if (manner == "never-answers") {
        silent = std::make_unique<FakeNotificationService>(
            bus.Address(), FakeNotificationService::Manner::NeverAnswers);
    }
    std::cout << bus.Address() << std::endl;
    while (std::getchar() != EOF) {
    }
    return 0;
}
