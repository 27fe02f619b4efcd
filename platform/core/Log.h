#pragma once
// The engine log: information, warning and error lines as plain text without prefixes.
// Thread-safe. LogCapture records every line while it lives (tests assert logged texts with it).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
// Silences or restores console output (captures still record). Used by benchmarks and bots.
void SetConsoleEnabled(bool enabled);
// Lines below `minimum` are not printed (captures still record them). The default prints every line.
void SetConsoleMinimum(LogLevel minimum);
} // namespace Log

struct LogRecord {
    LogLevel level;
    std::string text;
};

// Records every line logged while it exists. Captures nest; each sees all lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> Records() const;
    // True when some line at the level equals text exactly.
    bool Has(LogLevel level, std::string_view text) const;
    // True when some line at the level contains the fragment.
    bool HasFragment(LogLevel level, std::string_view fragment) const;
    std::size_t Count(LogLevel level) const;
    void Clear();

    struct Impl; // internal

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace engine
