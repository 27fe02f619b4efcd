/*
 * Sends each log line through one spdlog logger to two sinks, the console and a capture sink. The
 * capture sink copies the line into the LogCapture objects attached at that moment. A LogCapture
 * attaches in its constructor and detaches in its destructor, and its queries read its own records
 * under its own mutex. The console has its own level, so silencing it does not affect captures.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace engine {

// Shared with the sink through a weak pointer; the mutex guards records, which logging threads
// append to while others read.
struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<LogRecord> records;
};

namespace {

LogLevel FromSpd(spdlog::level::level_enum l) {
    if (l >= spdlog::level::err) return LogLevel::Error;
    if (l == spdlog::level::warn) return LogLevel::Warning;
    return LogLevel::Info;
}

// Fans every line out to the live captures.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    void Attach(const std::shared_ptr<LogCapture::Impl>& c) {
        std::lock_guard lock(_listMutex);
        _captures.push_back(c);
    }
    void Detach(const LogCapture::Impl* c) {
        std::lock_guard lock(_listMutex);
        // Also drops entries whose capture has already gone.
        std::erase_if(_captures, [c](const auto& w) { return w.lock().get() == c || w.expired(); });
    }

protected:
    // Takes the raw payload, not the formatted line. base_sink already holds its mutex here, but
    // Attach and Detach do not take that one, so _listMutex guards the list. The order is list
    // first, then capture; the readers below take only the capture's mutex.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        LogRecord record{FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size())};
        std::lock_guard lock(_listMutex);
        for (auto& w : _captures)
            if (auto c = w.lock()) {
                std::lock_guard l2(c->mutex);
                c->records.push_back(record);
            }
    }
    void flush_() override {}

private:
    std::mutex _listMutex;
    std::vector<std::weak_ptr<LogCapture::Impl>> _captures;
};

struct Logger {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console =
        std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    std::shared_ptr<spdlog::logger> logger;
    Logger() {
        console->set_pattern("%v");
        capture->set_pattern("%v");
        logger = std::make_shared<spdlog::logger>("engine", spdlog::sinks_init_list{console, capture});
        logger->set_level(spdlog::level::info);
        // Warnings and errors are flushed at once, so they are not left in a buffer if the process
        // dies.
        logger->flush_on(spdlog::level::warn);
    }
};

// Built on first use, which lets code that runs during static initialization log.
Logger& Get() {
    static Logger instance;
    return instance;
}

} // namespace

namespace Log {
void Info(std::string_view text) {
    // Passing the text as an argument keeps braces in it from being read as format fields.
    Get().logger->info("{}", text);
}
void Warning(std::string_view text) {
    Get().logger->warn("{}", text);
}
void Error(std::string_view text) {
    Get().logger->error("{}", text);
}
// Sets the same console level as SetConsoleMinimum, so the last call wins: enabling forgets an
// earlier minimum, and setting a minimum turns a silenced console back on.
void SetConsoleEnabled(bool enabled) {
    Get().console->set_level(enabled ? spdlog::level::trace : spdlog::level::off);
}
void SetConsoleMinimum(LogLevel minimum) {
    Get().console->set_level(minimum == LogLevel::Error     ? spdlog::level::err
                             : minimum == LogLevel::Warning ? spdlog::level::warn
                                                            : spdlog::level::trace);
}
} // namespace Log

LogCapture::LogCapture() : _impl(std::make_shared<Impl>()) {
    Get().capture->Attach(_impl);
}
LogCapture::~LogCapture() {
    Get().capture->Detach(_impl.get());
}

// Returns a copy, as the list may grow once the lock is released.
std::vector<LogRecord> LogCapture::Records() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->records;
}

bool LogCapture::Has(LogLevel level, std::string_view text) const {
    std::lock_guard lock(_impl->mutex);
    return std::any_of(_impl->records.begin(), _impl->records.end(),
                       [&](const LogRecord& r) { return r.level == level && r.text == text; });
}

bool LogCapture::HasFragment(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(_impl->mutex);
    return std::any_of(_impl->records.begin(), _impl->records.end(), [&](const LogRecord& r) {
        return r.level == level && r.text.find(fragment) != std::string::npos;
    });
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(_impl->mutex);
    return static_cast<std::size_t>(std::count_if(_impl->records.begin(), _impl->records.end(),
                                                  [&](const LogRecord& r) { return r.level == level; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(_impl->mutex);
    _impl->records.clear();
}

} // namespace engine
