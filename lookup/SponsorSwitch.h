#pragma once

#include <chrono>

#include <QString>

#include "lookup/Limits.h"

namespace prixolo {

// True when the switch text turns the sponsor gate on: its value between "QZ" and "#" is exactly
// "True".
bool SponsorSwitchIsOn(const QString& switchText);

// Reads the switch file "http://" + sponsorHost + "/softver.txt" and tells whether the sponsor
// gate is on. Any failure (no connection, a time-out, the deadline passed, a file over
// kSponsorSwitchMaxBytes, a redirect, a status outside 2xx) counts as off and is not reported.
// Never throws.
bool ReadSponsorSwitch(const QString& sponsorHost,
                       std::chrono::milliseconds connectTimeout = kSponsorSwitchConnectTimeout,
                       std::chrono::milliseconds readTimeout = kSponsorSwitchReadTimeout,
                       std::chrono::milliseconds deadline = kSponsorSwitchDeadline) noexcept;

}  // namespace prixolo
