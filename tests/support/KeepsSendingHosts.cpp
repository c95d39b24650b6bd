/*
 * Provides handlers that keep a response unfinished for as long as the client stays connected.
 * Each sends an opening piece, then loops until Send fails or, for the trickling ones, Pause
 * reports that the server is stopping. Both exits matter, since the server waits for its handlers
 * when destroyed.
 */
#include "tests/support/KeepsSendingHosts.h"

#include <thread>

namespace prixolo {

namespace {

// Sleeps for interval, waking early when the server stops. False when it stopped.
bool Pause(const HostileHttpServer::Connection& connection, std::chrono::milliseconds interval) {
    // The interval is rounded up to whole steps: 50 ms takes three sleeps, about 60 ms. A zero
    // interval does not sleep at all.
    constexpr std::chrono::milliseconds kStep(20);
    for (std::chrono::milliseconds slept(0); slept < interval; slept += kStep) {
        if (connection.Stopping()) return false;
        std::this_thread::sleep_for(kStep);
    }
    return !connection.Stopping();
}

}  // namespace

void TrickleHeader(HostileHttpServer::Connection& connection, std::chrono::milliseconds interval) {
    // No blank line is ever sent, so the head stays incomplete.
    if (!connection.Send("HTTP/1.1 200 OK\r\nX-Switch: QZTrue#\r\n")) return;
    for (int line = 0; Pause(connection, interval); ++line)
        if (!connection.Send("X-Line-" + std::to_string(line) + ": QZTrue#\r\n")) return;
}

void TrickleBody(HostileHttpServer::Connection& connection, std::chrono::milliseconds interval) {
    // Seven bytes of the announced million go out at once; at 100 ms per further byte the rest
    // would take over 27 hours.
    if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nQZTrue#")) return;
    while (Pause(connection, interval))
        if (!connection.Send("x")) return;
}

void EndlessBody(HostileHttpServer::Connection& connection) {
    // Without a Content-Length the body ends only when the connection closes.
    if (!connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nQZTrue#")) return;
    const std::string piece(64 * 1024, 'x');
    while (connection.Send(piece)) {
    }
}

void EndlessHeader(HostileHttpServer::Connection& connection) {
    if (!connection.Send("HTTP/1.1 200 OK\r\n")) return;
    const std::string line = "X-Switch: QZTrue#" + std::string(1000, 'x') + "\r\n";
    while (connection.Send(line)) {
    }
}

// The lambdas capture the interval by value, so the handlers stay valid after this returns.
std::vector<KeepsSendingHost> KeepsSendingHosts(std::chrono::milliseconds interval) {
    return {
        {"trickling header",
         [interval](HostileHttpServer::Connection& c) { TrickleHeader(c, interval); }},
        {"trickling body",
         [interval](HostileHttpServer::Connection& c) { TrickleBody(c, interval); }},
        {"endless body", [](HostileHttpServer::Connection& c) { EndlessBody(c); }},
        {"endless header", [](HostileHttpServer::Connection& c) { EndlessHeader(c); }},
    };
}

}  // namespace prixolo
