/*
 * Stores analytics events as rows of an SQLite table and has a background thread pass them to a
 * transport. Accept builds one JSON object, commits it as a row and wakes Run, which syncs the
 * log, reads the oldest rows, sends them and deletes them once Send returns true. With a queue
 * file each thread has its own connection; in the memory fallback both share one under
 * sharedMutex. The counters are atomics, while stateMutex guards the stop flag and the last
 * problem. Open must finish before the sender starts, and the sender must be joined before Close.
 */
#include "platform/analytics_sdk/AnalyticsClient.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "platform/core/Log.h"

namespace engine::analytics {

namespace {

std::string Timestamp() {
    using namespace std::chrono;
    // Seconds and milliseconds come from one clock reading, so they agree even at a second
    // boundary: 5250 ms after the epoch gives 5 s and 250 ms, printed as 05.250Z.
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return buf;
}

// Escapes a text for a JSON string (the type name is ours, but stay safe).
std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Owns one prepared statement, or null when preparing failed, which callers test through operator
// bool. Declaring the moves rules out copies, so a handle has one owner and is finalised once.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) != SQLITE_OK) _s = nullptr;
    }
    ~Statement() { sqlite3_finalize(_s); }
    Statement(Statement&& o) noexcept : _s(std::exchange(o._s, nullptr)) {}
    // The swap leaves the old handle in the right-hand object. In insert = Statement() that is a
    // temporary, so the old statement is finalised by the end of that line.
    Statement& operator=(Statement&& o) noexcept {
        std::swap(_s, o._s);
        return *this;
    }
    sqlite3_stmt* get() const { return _s; }
    explicit operator bool() const { return _s != nullptr; }

private:
    sqlite3_stmt* _s = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Another connection holds the write lock for a few microseconds at most: wait in short steps (SQLite's
// own handler sleeps a millisecond or more at once, too long for a frame).
int ShortBusyWait(void*, int attempts) {
    // Returning 0 makes SQLite stop waiting, and the blocked call then fails with SQLITE_BUSY.
    if (attempts > 200000) return 0; // about 4 s
    std::this_thread::sleep_for(std::chrono::microseconds(attempts < 50 ? 2 : 20));
    return 1;
}

// SQLite leaves the handle null when it cannot allocate a connection, so there is nothing to ask
// for a message.
std::string ErrorOf(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

// A new name beside `file` that nothing uses yet.
std::filesystem::path AsideName(const std::filesystem::path& file) {
    const std::string stamp = std::to_string(static_cast<long long>(std::time(nullptr)));
    // The first candidate has no counter; if it exists, -1, -2 and so on are appended. For
    // q.sqlite that gives q.sqlite.damaged-STAMP, then q.sqlite.damaged-STAMP-1.
    for (int n = 0;; ++n) {
        std::filesystem::path p = file;
        p += ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
        if (!std::filesystem::exists(p)) return p;
    }
}

} // namespace

// Nothing here closes the connections on destruction: the owner has to call Close, and only after
// the sender thread has ended.
struct AnalyticsClient::Impl {
    ClientOptions options;
    sqlite3* db = nullptr;       // the frame thread's connection (inserts)
    sqlite3* senderDb = nullptr; // the sender's connection (reads, deletes, syncs); db when in memory
    // Set in Open before the sender thread exists and unchanged afterwards, so both threads read
    // it without a lock.
    bool durable = false;
    // insert is prepared on db for Accept; select and erase are prepared on senderDb for the
    // sender thread.
    Statement insert, select, erase;
    std::mutex sharedMutex; // only when both threads use one connection (the in-memory fallback)
    std::atomic<std::int64_t> unsynced{0}; // accepted events not yet synced to disk by the sender

    std::unique_lock<std::mutex> Lock() {
        // With two connections the returned lock holds no mutex. With one, it has to cover the
        // whole bind, step and reset sequence, because the other thread works on the same
        // connection.
        return senderDb == db ? std::unique_lock(sharedMutex) : std::unique_lock<std::mutex>();
    }

    std::mutex stateMutex;
    std::condition_variable wake;      // new events, or stopping
    std::condition_variable delivered; // the queue shrank
    bool stopping = false;
    std::thread sender;
    // Accept raises this only after the row is committed. The sender may have delivered and
    // deleted that row by then, so the value can briefly be -1; hence the <= 0 test in
    // WaitUntilDelivered.
    std::atomic<std::int64_t> queueLength{0};
    std::atomic<std::int64_t> deliveredCount{0};
    std::string lastProblem; // under stateMutex
    std::function<void(const std::string&)> acceptedHook;
    std::mt19937_64 rng;

    explicit Impl(ClientOptions o) : options(std::move(o)) {
        std::random_device rd;
        // The process id and the clock keep the ids of two runs apart even where random_device
        // returns repeatable values.
        std::seed_seq seed{
            rd(),
            rd(),
            rd(),
            rd(),
            static_cast<unsigned>(::getpid()),
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
        rng.seed(seed);
    }

    // ---- the queue file ----

    // Opens the file as a queue; false (with the reason) when it is not one.
    bool TryOpen(const std::filesystem::path& file, std::string& problem, bool& damaged) {
        damaged = false;
        if (sqlite3_open_v2(file.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            problem = ErrorOf(db);
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        // Each insert reaches the write-ahead log with one write before Accept returns, so a killed
        // process loses nothing; the sender syncs the log to disk right after (power loss), unless
        // every accept is to be synced on the spot. Checkpoints run on the sender, never here.
        const char* sync = options.syncEachAccept ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
        sqlite3_busy_handler(db, ShortBusyWait, nullptr);
        const bool setUp =
            Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, sync) &&
            Exec(db, "PRAGMA wal_autocheckpoint=0") &&
            Exec(db, "CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "id TEXT NOT NULL, body TEXT NOT NULL)");
        if (!setUp) {
            problem = ErrorOf(db);
            // The low byte is the primary code: SQLITE_CORRUPT_VTAB (267) masks to SQLITE_CORRUPT
            // (11). Other failures, such as a locked or unwritable file, leave damaged false, so
            // Open does not move the file away.
            const int code = sqlite3_errcode(db) & 0xff;
            damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
            return false;
        }
        // An intact database answers with a single row reading "ok"; otherwise the rows describe
        // what is wrong.
        Statement check(db, "PRAGMA integrity_check");
        const bool intact =
            check && sqlite3_step(check.get()) == SQLITE_ROW &&
            std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0))) == "ok";
        // CREATE TABLE IF NOT EXISTS is satisfied with a table named events whatever its columns
        // are, so preparing the statements is the real test of its shape.
        if (!intact || !PrepareStatements()) {
            problem =
                intact ? "the file holds another kind of table named events" : "the integrity check failed";
            damaged = true;
            return false;
        }
        Statement count(db, "SELECT count(*) FROM events");
        queueLength =
            count && sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
        // Finalises the statement here, which ends its read before the second connection is
        // opened.
        count = Statement();
        return OpenSender(file, problem);
    }

    // A second connection lets the sender read while Accept inserts. There is no CREATE flag,
    // since TryOpen has just made the file. On failure damaged stays false, so Open leaves the
    // file in place and falls back to memory.
    bool OpenSender(const std::filesystem::path& file, std::string& problem) {
        if (sqlite3_open_v2(file.c_str(), &senderDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK ||
            !Exec(senderDb, "PRAGMA synchronous=NORMAL")) {
            problem = ErrorOf(senderDb);
            return false;
        }
        sqlite3_busy_handler(senderDb, ShortBusyWait, nullptr);
        select = Statement(senderDb, "SELECT seq, id, body FROM events ORDER BY seq LIMIT ?1");
        erase = Statement(senderDb, "DELETE FROM events WHERE seq <= ?1");
        return select && erase;
    }

    // Preparing compiles the SQL against the actual table, so a missing column fails here. The
    // probe is never stepped and is finalised on return.
    bool PrepareStatements() {
        insert = Statement(db, "INSERT INTO events(id, body) VALUES(?1, ?2)");
        Statement probe(db, "SELECT seq, id, body FROM events LIMIT 0");
        return insert && probe;
    }

    // Statements go first, because sqlite3_close refuses a connection that still has unfinalised
    // ones. In the memory fallback both pointers name one connection, which must be closed once.
    // SQLite ignores null pointers, so this also works after a TryOpen that failed halfway.
    void Close() {
        insert = Statement();
        select = Statement();
        erase = Statement();
        if (senderDb != db) sqlite3_close(senderDb);
        sqlite3_close(db);
        db = senderDb = nullptr;
    }

    // Tries the file, then a fresh file at the same path if the old one was damaged, then memory.
    // An empty queueFile goes straight to memory.
    void Open() {
        const auto& file = options.queueFile;
        std::string problem;
        bool damaged = false;
        if (!file.empty() && TryOpen(file, problem, damaged)) {
            durable = true;
            return;
        }
        // Both connections must be released before the file is renamed and before db is reused for
        // a new one.
        Close();
        if (damaged) {
            const std::filesystem::path aside = AsideName(file);
            std::error_code ec;
            std::filesystem::rename(file, aside, ec);
            // The log must follow its database: left behind, it would lie beside the new queue
            // under the name SQLite looks for. Closing the connections may already have removed
            // these files, hence the exists test.
            for (const char* companion : {"-wal", "-shm"}) {
                std::filesystem::path from = file, to = aside;
                from += companion;
                to += companion;
                std::error_code ignored;
                if (std::filesystem::exists(from)) std::filesystem::rename(from, to, ignored);
            }
            // Had the rename failed, a second TryOpen would only meet the same damaged file.
            if (!ec) {
                Log::Error("The analytics queue " + file.string() + " is damaged (" + problem +
                           "); it was moved to " + aside.string() + " and a new queue was started");
                if (TryOpen(file, problem, damaged)) {
                    durable = true;
                    return;
                }
                Close();
            }
        }
        Log::Error("The analytics queue " + file.string() + " cannot be used (" + problem +
                   "); events of this run are kept in memory only");
        sqlite3_open(":memory:", &db);
        Exec(db, "CREATE TABLE events(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, body TEXT NOT "
                 "NULL)");
        PrepareStatements();
        // Equal pointers are what makes Lock take sharedMutex. durable stays false, so
        // SyncAccepted does nothing in this mode.
        senderDb = db;
        select = Statement(db, "SELECT seq, id, body FROM events ORDER BY seq LIMIT ?1");
        erase = Statement(db, "DELETE FROM events WHERE seq <= ?1");
    }

    // ---- frame thread ----

    std::string NewId() {
        // The two draws supply 122 random bits; the version digit and the top two bits of the
        // fourth group are fixed. 0x8000 plus 14 random bits lies between 0x8000 and 0xbfff, so
        // that group starts with 8, 9, a or b.
        const std::uint64_t a = rng(), b = rng();
        char buf[40];
        // Random (version 4) UUID text.
        std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                      static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                      static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                      static_cast<unsigned long long>(b & 0xffffffffffffULL));
        return buf;
    }

    // The id has to stay the first member, because ReadBatch inserts the sequence number at the
    // body's first comma. fieldsJson is not parsed, so the caller must pass a valid object.
    std::string Accept(std::string_view type, std::string_view fieldsJson) {
        std::string id = NewId();
        std::string body =
            "{\"id\":\"" + id + "\",\"time\":\"" + Timestamp() + "\",\"type\":" + JsonString(type);
        // fieldsJson is an object's text: splice its members after ours.
        const auto open = fieldsJson.find('{');
        const auto close = fieldsJson.rfind('}');
        // For {"a":1}, open is 0 and close is 6, so "a":1 is added after a comma. {} fails close >
        // open + 1 and { } holds only blanks; neither adds anything, which avoids a dangling
        // comma.
        if (open != std::string_view::npos && close != std::string_view::npos && close > open + 1) {
            const std::string_view members = fieldsJson.substr(open + 1, close - open - 1);
            if (members.find_first_not_of(" \t\r\n") != std::string_view::npos)
                body += "," + std::string(members);
        }
        body += "}";
        {
            const auto lock = Lock();
            sqlite3_stmt* s = insert.get();
            // SQLITE_STATIC means SQLite keeps these pointers without copying the text. Both
            // strings outlive the step, and the bindings are cleared before they go.
            sqlite3_bind_text(s, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            if (rc != SQLITE_DONE) {
                Log::Error("An analytics event could not be queued: " + ErrorOf(db));
                return {};
            }
        }
        ++queueLength;
        // Raised after the commit, so every event counted here is already in the log when
        // SyncAccepted reads the number.
        ++unsynced;
        // This is sent without stateMutex, so a sender just about to wait can miss it; its 500 ms
        // limit bounds the delay.
        wake.notify_one();
        if (acceptedHook) acceptedHook(id);
        return id;
    }

    // ---- sender thread ----

    std::vector<QueuedEvent> ReadBatch() {
        std::vector<QueuedEvent> batch;
        const auto lock = Lock();
        sqlite3_stmt* s = select.get();
        sqlite3_bind_int(s, 1, options.batchSize);
        // An error ends the loop just as the last row does. The rows read so far are still the
        // oldest ones in order, so they can be sent and deleted as a batch.
        while (sqlite3_step(s) == SQLITE_ROW) {
            QueuedEvent e;
            e.sequence = sqlite3_column_int64(s, 0);
            e.id = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            const std::string body = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            // The line is the body with its queue position after the id.
            const auto afterId = body.find(',');
            // The id holds no comma, so the first comma ends the id member: in row 7,
            // {"id":"X","time":... becomes {"id":"X","seq":7,"time":... The stored row keeps its
            // text.
            e.body = afterId == std::string::npos
                         ? body
                         : body.substr(0, afterId) + ",\"seq\":" + std::to_string(e.sequence) +
                               body.substr(afterId);
            batch.push_back(std::move(e));
        }
        // Ends the read before the slow Send; an open read would keep SQLite from reusing the log
        // from its start.
        sqlite3_reset(s);
        return batch;
    }

    // upTo is the last sequence of a batch read from the low end. AUTOINCREMENT never reuses a
    // number, so events accepted meanwhile have higher ones and stay. If this fails after a
    // successful Send, Run offers the batch again.
    bool Delete(std::int64_t upTo, std::string& problem) {
        const auto lock = Lock();
        sqlite3_stmt* s = erase.get();
        sqlite3_bind_int64(s, 1, upTo);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) problem = ErrorOf(senderDb);
        return rc == SQLITE_DONE;
    }

    // Syncs the write-ahead log to disk (a checkpoint syncs the log before it copies it into the
    // database), so the accepted events survive a power loss too, and keeps the log short.
    void SyncAccepted() {
        if (!durable || unsynced == 0) return;
        // Only what was counted before the checkpoint is subtracted: with 5 seen and 2 accepted
        // while it runs, 2 remain for the next pass. A failed checkpoint subtracts nothing and is
        // tried again later.
        const std::int64_t seen = unsynced;
        if (sqlite3_wal_checkpoint_v2(senderDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) ==
            SQLITE_OK)
            unsynced -= seen;
    }

    void Run() {
        auto backoff = options.initialBackoff;
        bool failing = false;
        std::uniform_real_distribution<double> jitter(0.8, 1.2);
        std::mt19937 jitterRng(std::random_device{}());
        for (;;) {
            {
                std::unique_lock lock(stateMutex);
                // The wait ends after 500 ms even with nothing queued, and the pass then goes on
                // to the sync and the read.
                wake.wait_for(lock, std::chrono::milliseconds(500),
                              [&] { return stopping || queueLength > 0; });
                if (stopping) return;
            }
            // Syncing comes before sending, so a slow transport does not delay the sync of events
            // already accepted.
            SyncAccepted();
            const std::vector<QueuedEvent> batch = ReadBatch();
            if (batch.empty()) {
                // Without this, a count left above zero over an empty table would make the wait
                // return at once on every pass.
                queueLength = 0;
                delivered.notify_all();
                continue;
            }
            std::string problem;
            // The order gives at-least-once delivery: deleting before the acknowledgement could
            // lose events. A failed Delete counts as a failed delivery and takes the retry path.
            if (options.transport->Send(batch, problem) && Delete(batch.back().sequence, problem)) {
                queueLength -= static_cast<std::int64_t>(batch.size());
                deliveredCount += static_cast<std::int64_t>(batch.size());
                if (failing)
                    Log::Info("Analytics events are delivered again to " + options.transport->Describe());
                failing = false;
                backoff = options.initialBackoff;
                {
                    std::lock_guard lock(stateMutex);
                    lastProblem.clear();
                }
                delivered.notify_all();
                continue;
            }
            if (!failing)
                Log::Warning("Analytics events cannot be delivered to " + options.transport->Describe() +
                             " (" + problem + "); they stay queued and are retried");
            failing = true;
            std::unique_lock lock(stateMutex);
            lastProblem = problem;
            // With the default 250 ms the first wait is 200 to 300 ms. The base then doubles to
            // 500, 1000 and so on up to 16000, and is capped at 30000.
            const auto wait = std::chrono::milliseconds(
                static_cast<std::int64_t>(static_cast<double>(backoff.count()) * jitter(jitterRng)));
            // The predicate looks at stopping alone, so a notification from Accept does not cut
            // the back-off short.
            wake.wait_for(lock, wait, [&] { return stopping; });
            backoff = std::min(backoff * 2, options.maxBackoff);
            if (stopping) return;
        }
    }
};

AnalyticsClient::AnalyticsClient(ClientOptions options) : _impl(std::make_unique<Impl>(std::move(options))) {
    _impl->Open();
    if (_impl->options.startSender) StartSender();
}

AnalyticsClient::~AnalyticsClient() {
    // Once the sender is joined, this thread may use senderDb for a last sync; Close has to come
    // after that.
    Stop();
    _impl->SyncAccepted();
    _impl->Close();
}

void AnalyticsClient::StartSender() {
    // Does nothing while a sender is running or when there is no transport; events then just
    // collect in the queue.
    if (_impl->sender.joinable() || !_impl->options.transport) return;
    {
        std::lock_guard lock(_impl->stateMutex);
        // Cleared so that a client that was stopped can start again; otherwise Run would return at
        // once.
        _impl->stopping = false;
    }
    // The thread borrows the raw pointer, which stays valid because the destructor joins before
    // _impl is released.
    _impl->sender = std::thread([impl = _impl.get()] { impl->Run(); });
}

void AnalyticsClient::Stop(std::chrono::milliseconds drain) {
    if (!_impl->sender.joinable()) return;
    if (drain.count() > 0) WaitUntilDelivered(drain);
    {
        std::lock_guard lock(_impl->stateMutex);
        // Set before Cancel, so that a send which gives up finds the flag and Run ends instead of
        // retrying. Holding the mutex keeps the change from falling between the sender's check and
        // its wait.
        _impl->stopping = true;
    }
    _impl->wake.notify_all();
    _impl->options.transport->Cancel();
    _impl->sender.join();
}

bool AnalyticsClient::WaitUntilDelivered(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_impl->stateMutex);
    return _impl->delivered.wait_for(lock, timeout, [&] { return _impl->queueLength <= 0; });
}

std::string AnalyticsClient::Accept(std::string_view type, std::string_view fieldsJson) {
    return _impl->Accept(type, fieldsJson);
}

std::int64_t AnalyticsClient::QueueLength() const {
    return _impl->queueLength;
}
std::int64_t AnalyticsClient::DeliveredCount() const {
    return _impl->deliveredCount;
}
bool AnalyticsClient::IsDurable() const {
    return _impl->durable;
}
std::string AnalyticsClient::LastProblem() const {
    std::lock_guard lock(_impl->stateMutex);
    return _impl->lastProblem;
}
void AnalyticsClient::SetAcceptedHook(std::function<void(const std::string& id)> hook) {
    // Not locked: Accept reads the hook without a mutex, so set it on the thread that calls
    // Accept.
    _impl->acceptedHook = std::move(hook);
}

} // namespace engine::analytics
