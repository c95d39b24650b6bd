#pragma once

#include <QString>

// Longest waits of the switch read, in milliseconds. The read runs before any window is on
// screen, so a sponsor site that never answers must not hold the program for long.
constexpr int kSponsorSwitchConnectTimeoutMs = 10000;
constexpr int kSponsorSwitchReadTimeoutMs = 10000;

// True when the switch text turns the sponsor gate on: its value between "QZ" and "#" is exactly
// "True".
bool SponsorSwitchIsOn(const QString& switchText);

// Reads the switch file "http://" + sponsorHost + "/softver.txt" and tells whether the sponsor
// gate is on. Any failure (no connection, a time-out, a redirect, a status outside 2xx) counts as
// off and is not reported. Never throws.
bool ReadSponsorSwitch(const QString& sponsorHost,
                       int connectTimeoutMs = kSponsorSwitchConnectTimeoutMs,
                       int readTimeoutMs = kSponsorSwitchReadTimeoutMs) noexcept;
