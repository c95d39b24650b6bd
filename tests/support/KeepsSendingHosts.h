#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/HostileHttpServer.h"

namespace prixolo {

// Sponsor hosts that answer the switch read but never finish: each sends "QZTrue#" somewhere in
// what it sends, so a reader that waited it out would turn the gate on.
struct KeepsSendingHost {
    const char* name;
    HostileHttpServer::Handler handler;
};

// A header line every interval, never reaching the body.
void TrickleHeader(HostileHttpServer::Connection& connection, std::chrono::milliseconds interval);
// A complete head announcing a long body, then one body byte every interval.
void TrickleBody(HostileHttpServer::Connection& connection, std::chrono::milliseconds interval);
// A body without end, sent as fast as the reader takes it.
void EndlessBody(HostileHttpServer::Connection& connection);
// Header lines without end, sent as fast as the reader takes them.
void EndlessHeader(HostileHttpServer::Connection& connection);

// The four, trickling at the given interval.
std::vector<KeepsSendingHost> KeepsSendingHosts(std::chrono::milliseconds interval);

}  // namespace prixolo
