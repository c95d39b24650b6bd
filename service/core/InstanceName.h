#pragma once

// This process as other instances and logs name it: host:pid.

#include <string>

namespace prixolo::service {

std::string InstanceName();
// This process's id.
long ThisProcessId();

}  // namespace prixolo::service
