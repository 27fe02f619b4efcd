#pragma once
// AnalyticsClient: the durable client of the outside analytics service.
//
// Delivery contract:
// - Accept() gives the event a fresh id and writes it to a durable queue (an SQLite file in WAL mode)
//   before it returns: once Accept() has returned an id, the event survives the process being killed
//   at any moment. The sender thread then syncs the log to disk (group commit), so it also survives a
//   power loss a few milliseconds later; with syncEachAccept, Accept() itself commits with
//   synchronous FULL and the event survives a power loss at once (a disk sync on the calling thread:
//   too slow for a frame on most disks).
// - A sender thread delivers the queue in acceptance order, in batches, through a Transport, and
//   deletes a batch only after the transport has acknowledged it. A failed batch is retried, with an
//   exponential back-off, until it is acknowledged; nothing behind it is sent first.
// - Delivery is at least once: a process that dies between the transport's acknowledgement and the
//   deletion sends that batch again at the next start. A duplicate always carries the same id and body.
//
// A queue file that cannot be read as a queue (random bytes, another program's database, damage) is
// moved aside (never deleted) with its -wal/-shm companions; an error names both paths and a fresh
// queue starts.
//
// Threads: Accept(), QueueLength() and the constructor and destructor on one thread (the frame
// thread); transports are called on the sender thread only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::analytics {

// One queued event: its position in the queue, its id, and its JSON text (an object holding the id).
struct QueuedEvent {
    std::int64_t sequence = 0;
    std::string id;
    std::string body;
};

// Where the sender delivers batches. Called on the sender thread, one batch at a time.
class Transport {
public:
    virtual ~Transport() = default;
    // True when the whole batch is acknowledged (it is then deleted from the queue). On false,
    // `problem` says why; the same batch is offered again later.
    virtual bool Send(const std::vector<QueuedEvent>& batch, std::string& problem) = 0;
    // Asks a Send in progress to give up soon (the client is stopping). Any thread.
    virtual void Cancel() {}
    virtual std::string Describe() const = 0;
};

struct ClientOptions {
    std::filesystem::path queueFile;      // the SQLite queue (created when missing)
    std::unique_ptr<Transport> transport; // where batches go
    int batchSize = 200;                  // events per batch, at most
    std::chrono::milliseconds initialBackoff{250};
    std::chrono::milliseconds maxBackoff{30000};
    bool startSender = true;     // false: nothing is sent until StartSender() (tests, benchmarks)
    bool syncEachAccept = false; // true: every Accept syncs the disk itself (see the contract above)
};

class AnalyticsClient {
public:
    // Opens (or creates) the queue and starts the sender. When the queue file cannot be opened at all
    // the client works in memory only and IsDurable() is false (logged).
    explicit AnalyticsClient(ClientOptions options);
    // Stops the sender (see Stop) and closes the queue. Queued events stay for the next start.
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // Writes the event durably and returns its id. `type` and `fieldsJson` make the event's body:
    // {"id":..,"seq":..,"time":..,"type":type, then the members of fieldsJson (a JSON object's text)}.
    // Returns an empty id (logged) when the event could not be written.
    std::string Accept(std::string_view type, std::string_view fieldsJson);

    void StartSender();
    // Stops the sender: waits up to `drain` for the queue to empty (0: no wait), then cancels a send
    // in progress and joins the thread. Idempotent.
    void Stop(std::chrono::milliseconds drain = std::chrono::milliseconds(0));
    // Blocks until the queue is empty or the timeout passes; true when empty.
    bool WaitUntilDelivered(std::chrono::milliseconds timeout);

    std::int64_t QueueLength() const;
    std::int64_t DeliveredCount() const; // events acknowledged by the transport since the start
    bool IsDurable() const;
    std::string LastProblem() const; // the last failed send's reason, empty after a success
    // Called on the frame thread after each successful Accept (tests and the kill tool).
    void SetAcceptedHook(std::function<void(const std::string& id)> hook);

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

// A transport that appends each event as one line (its JSON text) to a file and syncs it to disk
// before acknowledging. A line cut short by a crash is finished with a line break before new lines
// are written; that event is still queued and is written whole again.
std::unique_ptr<Transport> MakeFileExporter(std::filesystem::path file);

// A collector address: http://host[:port][/path] (https when the build has TLS).
struct CollectorUrl {
    std::string scheme, host, path;
    int port = 0;
    std::string Text() const;
};
// Parses a collector address; false with `problem` for anything else.
bool ParseCollectorUrl(std::string_view text, CollectorUrl& out, std::string& problem);

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{2000};
    std::chrono::milliseconds readTimeout{5000};
};
// A transport that POSTs each batch as JSON lines (application/x-ndjson) to the collector; any 2xx
// reply acknowledges the batch; a refused or dropped connection, a timeout or another status fails it.
std::unique_ptr<Transport> MakeHttpUploader(CollectorUrl url, HttpOptions options = {});

} // namespace engine::analytics
