#pragma once
// A small analytics collector on 127.0.0.1 for tests, benchmarks and the kill test: it takes POSTed
// JSON lines and keeps them, or misbehaves on purpose (refuses connections, answers 500, hangs, or
// drops the connection without an answer). It runs on a thread of its own; all calls are
// thread-safe.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace analytics_collector {

enum class Mode { Accept, Refuse, Fail500, Hang, Drop };

class Collector {
public:
    Collector(); // listens on an ephemeral port of 127.0.0.1
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    int Port() const { return _port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/collect"; }
    void SetMode(Mode mode);

    // Every line received in accepted requests, in arrival order.
    std::vector<std::string> Lines() const;
    std::size_t LineCount() const;
    std::int64_t Requests() const { return _requests; } // requests seen in any mode

private:
    void Listen();
    void Serve();
    // Handles one connection until it closes.
    void Connection(int fd);
    // Reads one request's body; false when the connection ended first.
    bool ReadRequest(int fd, std::string& buffer, std::string& body);

    int _listenFd = -1;
    int _port = 0;
    std::atomic<Mode> _mode{Mode::Accept};
    std::atomic<bool> _stopping{false};
    std::atomic<std::int64_t> _requests{0};
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    std::thread _thread;
};

} // namespace analytics_collector
