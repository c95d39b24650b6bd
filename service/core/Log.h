#pragma once

// The service's log: one line per event, "prixolo-service: " and the text, on stderr (the log
// file when detached). Lines from several threads never interleave. Tests set a sink to read what
// was logged.

#include <functional>
#include <sstream>
#include <string>

namespace prixolo::service {

enum class LogLevel { Info, Warning, Error };

// What every line the program writes for its operator starts with, logs and command results.
inline constexpr char kProgramPrefix[] = "prixolo-service: ";

using LogSink = std::function<void(LogLevel level, const std::string& text)>;

void Log(LogLevel level, const std::string& text);

// While it lives, lines go to `sink` instead of stderr; the sink before comes back after.
class ScopedLogSink {
  public:
    explicit ScopedLogSink(LogSink sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

  private:
    LogSink previous_;
};

// LogError() << "无法监听 " << address; logs the line when the statement ends.
class LogStream {
  public:
    explicit LogStream(LogLevel level) : level_(level) {}
    ~LogStream() { Log(level_, text_.str()); }
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    template <typename Value>
    LogStream& operator<<(const Value& value) {
        text_ << value;
        return *this;
    }

  private:
    LogLevel level_;
    std::ostringstream text_;
};

inline LogStream LogInfo() { return LogStream(LogLevel::Info); }
inline LogStream LogWarning() { return LogStream(LogLevel::Warning); }
inline LogStream LogError() { return LogStream(LogLevel::Error); }

}  // namespace prixolo::service
