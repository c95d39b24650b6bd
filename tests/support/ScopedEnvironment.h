#pragma once

#include <map>
#include <optional>
#include <string>

namespace prixolo {

// Sets environment variables for a test, seen by this process and the programs it starts, and
// puts the old values back at the end. The C library rereads TZ after each change.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Without a value, the variable is removed.
    void Set(const std::string& name, const std::optional<std::string>& value);

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace prixolo
