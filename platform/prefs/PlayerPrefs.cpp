#include "platform/prefs/PlayerPrefs.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/RegularFile.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// "SRPF": marks the database as ours, so another program's database is never taken for a store.
constexpr int ApplicationId = 0x53525046;
constexpr int SchemaVersion = 1;
// A failed write is tried again on the next save, and by itself after these delays (doubling).
constexpr std::chrono::milliseconds FirstRetryDelay{2000};
constexpr std::chrono::milliseconds LongestRetryDelay{30000};

enum class Kind : int { String = 0, Int = 1, Float = 2, Encrypted = 3 };

struct Entry {
    Kind kind = Kind::String;
    std::int32_t i = 0;
    float f = 0;
    std::string bytes; // text, or nonce + ciphertext of an encrypted entry
};

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Whether stores opened from now on wait for the disk (PlayerPrefs::SetDurable).
std::atomic<bool> durableStores{true};

// Makes a new or renamed entry of the folder survive a power loss.
void SyncFolder(const fs::path& folder) {
    if (!durableStores) return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// ---- the database ----

class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() { Close(); }

    sqlite3* get() const { return _db; }
    explicit operator bool() const { return _db != nullptr; }
    int Open(const fs::path& file) {
        Close();
        const int rc =
            sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (_db) sqlite3_extended_result_codes(_db, 1);
        return rc;
    }
    void Close() {
        for (sqlite3_stmt*& s : _statements)
            sqlite3_finalize(s);
        _statements.clear();
        if (_db) sqlite3_close_v2(_db);
        _db = nullptr;
    }
    // Prepared statements live until Close().
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            return nullptr;
        _statements.push_back(s);
        return s;
    }
    int Exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr); }
    // SQLite's message, with the system's cause when there is one ("No space left on device").
    std::string Message() const {
        if (!_db) return "out of memory";
        std::string text = sqlite3_errmsg(_db);
        if (const int error = sqlite3_system_errno(_db); error != 0)
            text += " (" + std::string(std::strerror(error)) + ")";
        return text;
    }
    // Runs a one-row query; the first column as text (empty when no row). Returns the result code.
    int QueryText(const char* sql, std::string& out) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(_db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                const auto* t = sqlite3_column_text(s, 0);
                out = t ? reinterpret_cast<const char*>(t) : "";
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                out.clear();
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(s);
        return rc;
    }

private:
    sqlite3* _db = nullptr;
    std::vector<sqlite3_stmt*> _statements;
};

bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

enum class OpenOutcome { Ok, Damaged, Unusable };
struct OpenResult {
    OpenOutcome outcome;
    std::string reason;
};

OpenResult Failure(int rc, const Database& db, const char* what) {
    return {IsDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Unusable,
            std::string(what) + ": " + db.Message()};
}

// ---- the key of the encryption facility ----

struct KeyHolder {
    std::mutex mutex;
    unsigned char* key = nullptr; // sodium_malloc'd: locked, guarded, wiped when freed
};
KeyHolder& Keys() {
    static KeyHolder holder;
    return holder;
}

bool EnsureSodium() {
    return sodium_init() >= 0;
}

// ---- the store ----

struct Store {
    std::mutex mutex;
    Database db;
    fs::path file;
    std::map<std::string, Entry, std::less<>> entries;
    std::set<std::string, std::less<>> dirty; // keys changed (set or deleted) since the last request
    bool clearAll = false;                    // DeleteAll since the last request
    bool warnedMemoryOnly = false;
    bool startedFresh = false; // the last Open() replaced a damaged or emptied store
    bool createdEmpty = false; // this process created the (still empty) store file
    bool openedBefore = false; // the file being opened already held a store
    std::atomic<bool> shuttingDown = false;
    bool isOpen = false; // a store file is open (what the frame thread reads; the writer owns `db`)
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    int lockFd = -1;       // holds the folder's lock while the store is open
    fs::path wantedFolder; // the folder of the last Open (a failed open is retried on Save)
    std::string problem;   // why the last open or write failed; empty once one succeeds

    // ---- the writer thread: the only one touching the database while a store is open ----
    // A request snapshots the changes made since the previous one (so a write holds the state at a
    // request, never half of a caller's update); the writer commits requests in order, several at
    // once when they queue up. `disk` mirrors what the file holds once the writer is done: with it a
    // file found damaged while writing is written anew.
    struct Batch {
        bool clearAll = false;
        std::map<std::string, std::optional<Entry>, std::less<>> changes; // nullopt: deleted
        std::uint64_t generation = 0;
    };
    std::deque<Batch> queue;
    std::map<std::string, Entry, std::less<>> disk;
    std::uint64_t requested = 0, attempted = 0, durable = 0;
    std::condition_variable wake, settled;
    std::thread writer;
    bool stopWriter = false, retryNow = false, failing = false;
    std::chrono::milliseconds retryDelay = FirstRetryDelay;

    ~Store() {
        std::unique_lock lock(mutex);
        shuttingDown = true;
        CloseLocked(lock); // the normal end of the process writes what is pending
    }

    void Report(const std::string& text) {
        if (shuttingDown) {
            std::fputs((text + "\n").c_str(), stderr); // the log may be gone at exit
        } else {
            Log::Error(text);
        }
    }

    void ResetMemory() {
        entries.clear();
        dirty.clear();
        clearAll = false;
        disk.clear();
        queue.clear();
        failing = retryNow = false;
    }

    void MarkDirty(std::string_view key) {
        if (auto it = dirty.find(key); it == dirty.end()) dirty.emplace(key);
    }

    void Put(std::string_view key, Entry entry) {
        auto it = entries.find(key);
        if (it == entries.end()) {
            entries.emplace(std::string(key), std::move(entry));
        } else {
            it->second = std::move(entry);
        }
        MarkDirty(key);
    }

    const Entry* Find(std::string_view key) const {
        auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }

    // ---- opening ----

    OpenResult CreateSchema() {
        const std::string sql = "BEGIN IMMEDIATE;"
                                "PRAGMA application_id=" +
                                std::to_string(ApplicationId) +
                                ";"
                                "PRAGMA user_version=" +
                                std::to_string(SchemaVersion) +
                                ";"
                                "CREATE TABLE player_prefs (key TEXT PRIMARY KEY NOT NULL, "
                                "type INTEGER NOT NULL, value BLOB);"
                                "COMMIT;";
        const int rc = db.Exec(sql.c_str());
        if (rc != SQLITE_OK) {
            OpenResult failure = Failure(rc, db, "cannot create the store"); // before ROLLBACK's own error
            db.Exec("ROLLBACK");
            return failure;
        }
        SyncFolder(file.parent_path());
        return {OpenOutcome::Ok, {}};
    }

    OpenResult CheckSchema() {
        std::string text;
        // The full check: the quick one skips indexes, and a damaged key index fails every later write.
        int rc = db.QueryText("PRAGMA integrity_check", text);
        if (rc != SQLITE_OK) return Failure(rc, db, "cannot be read");
        if (text != "ok") return {OpenOutcome::Damaged, "the integrity check reports: " + text};
        sqlite3_db_release_memory(db.get()); // the check read every page; keep only what is used
        if ((rc = db.QueryText("PRAGMA application_id", text)) != SQLITE_OK)
            return Failure(rc, db, "cannot be read");
        const long appId = std::strtol(text.c_str(), nullptr, 10);
        if ((rc = db.QueryText("SELECT count(*) FROM sqlite_schema", text)) != SQLITE_OK)
            return Failure(rc, db, "cannot be read");
        const bool empty = text == "0";
        if (appId != ApplicationId && !(empty && appId == 0))
            return {OpenOutcome::Damaged,
                    "it is another program's database (application id " + std::to_string(appId) + ")"};
        if (empty) return CreateSchema();
        if ((rc = db.QueryText("PRAGMA user_version", text)) != SQLITE_OK)
            return Failure(rc, db, "cannot be read");
        if (text != std::to_string(SchemaVersion))
            return {OpenOutcome::Damaged, "its schema version " + text + " is not supported"};
        rc = db.QueryText(
            "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('player_prefs') "
            "ORDER BY cid)",
            text);
        if (rc != SQLITE_OK) return Failure(rc, db, "cannot be read");
        if (text != "key,type,value")
            return {OpenOutcome::Damaged, "its table of entries is missing or malformed"};
        return {OpenOutcome::Ok, {}};
    }

    // One row into memory; rows of an unexpected shape stay on disk but are not used.
    void LoadRow(sqlite3_stmt* s, std::map<std::string, Entry, std::less<>>& into) {
        const auto* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
        std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        const int type = sqlite3_column_int(s, 1);
        const int storage = sqlite3_column_type(s, 2);
        Entry e;
        bool ok = true;
        switch (type) {
        case static_cast<int>(Kind::String):
        case static_cast<int>(Kind::Encrypted): {
            ok = type == 0 ? storage == SQLITE_TEXT : storage == SQLITE_BLOB;
            const auto* v = static_cast<const char*>(sqlite3_column_blob(s, 2));
            e.bytes.assign(v ? v : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
            break;
        }
        case static_cast<int>(Kind::Int): {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            ok = storage == SQLITE_INTEGER && v >= INT32_MIN && v <= INT32_MAX;
            e.i = static_cast<std::int32_t>(v);
            break;
        }
        case static_cast<int>(Kind::Float):
            ok = storage == SQLITE_FLOAT;
            e.f = static_cast<float>(sqlite3_column_double(s, 2));
            break;
        default:
            ok = false;
        }
        e.kind = static_cast<Kind>(type);
        if (!ok) {
            Report("PlayerPrefs: the entry '" + key + "' in " + Quote(file) +
                   " has a value of an unexpected kind; it is left on disk but not used");
            return;
        }
        into.emplace(std::move(key), std::move(e));
    }

    OpenResult LoadEntries(std::map<std::string, Entry, std::less<>>& into) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db.get(), "SELECT key, type, value FROM player_prefs", -1, &s, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            LoadRow(s, into);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) {
            into.clear();
            return Failure(rc, db, "cannot be read");
        }
        return {OpenOutcome::Ok, {}};
    }

    OpenResult TryOpen(std::map<std::string, Entry, std::less<>>& into) {
        int rc = db.Open(file);
        if (rc != SQLITE_OK) return Failure(rc, db, "cannot be opened");
        sqlite3_busy_timeout(db.get(), 5000);
        // Before anything is written (the schema of a new store included).
        if ((rc = db.Exec(durableStores ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF")) != SQLITE_OK)
            return Failure(rc, db, "cannot be set up");
        OpenResult r = CheckSchema();
        if (r.outcome != OpenOutcome::Ok) return r;
        std::string mode;
        if ((rc = db.QueryText("PRAGMA journal_mode=WAL", mode)) != SQLITE_OK)
            return Failure(rc, db, "cannot be set up");
        if (mode != "wal")
            Log::Warning("PlayerPrefs: " + Quote(file) + " cannot use a write-ahead log; using " + mode);
        r = LoadEntries(into);
        if (r.outcome != OpenOutcome::Ok) return r;
        upsert = db.Prepare("INSERT INTO player_prefs (key, type, value) VALUES (?1, ?2, ?3) "
                            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        remove = db.Prepare("DELETE FROM player_prefs WHERE key = ?1");
        if (!upsert || !remove) return Failure(SQLITE_ERROR, db, "cannot be set up");
        return {OpenOutcome::Ok, {}};
    }

    static std::string UtcStamp() {
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm tm{};
        gmtime_r(&now, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
        return buf;
    }

    // Moves the damaged file and its companions to a name not used yet; returns the new path.
    std::optional<fs::path> MoveAside(std::string& error) {
        const std::string base = file.string() + ".damaged-" + UtcStamp();
        fs::path target = base;
        std::error_code ec;
        for (int n = 1; fs::exists(target, ec) || fs::exists(target.string() + "-wal", ec); ++n)
            target = base + "-" + std::to_string(n);
        fs::rename(file, target, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const fs::path companion = file.string() + suffix;
            if (fs::exists(companion, ec)) fs::rename(companion, target.string() + suffix, ec);
        }
        SyncFolder(file.parent_path());
        return target;
    }

    void CloseDatabase() {
        db.Close();
        upsert = remove = nullptr;
    }

    // ---- the folder's lock: one process per store ----

    // Another process writing the same store would silently move progress backwards (its stale
    // values saved over newer ones), so a second opener is refused. The lock goes with the process,
    // however it ends.
    bool LockFolder(const fs::path& folder, std::string& why) {
        const fs::path lockFile = folder / PlayerPrefs::LockFileName;
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            why = "the lock file " + Quote(lockFile) + " cannot be opened: " + std::strerror(errno);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
            ::close(fd);
            why = "the store in " + Quote(folder) + " is in use by another running copy of the game" +
                  (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                  "; close it first, or use another data folder";
            return false;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        } // the pid only improves the message of a second opener
        lockFd = fd;
        return true;
    }

    void UnlockFolder() {
        if (lockFd >= 0) ::close(lockFd);
        lockFd = -1;
    }

    // ---- opening ----

    // A new data folder and store file are private to the player (0700, 0600); existing ones keep
    // their modes.
    void CreatePrivately(const fs::path& folder, std::error_code& ec) {
        const bool existed = fs::exists(folder, ec);
        fs::create_directories(folder, ec);
        if (!ec && !existed) fs::permissions(folder, fs::perms::owner_all, ec);
        if (ec) return;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        createdEmpty = createdEmpty || fd >= 0;
    }

    bool OpenLocked(std::unique_lock<std::mutex>& lock, const fs::path& folder) {
        CloseLocked(lock);
        if (!entries.empty() || clearAll)
            Log::Warning("PlayerPrefs: " + std::to_string(entries.size()) +
                         " entries set before the store was opened are dropped");
        ResetMemory();
        startedFresh = false;
        wantedFolder = folder;
        return OpenFolder(folder);
    }

    // A store file cut to 0 bytes (with no write-ahead log to recover from) has lost everything it
    // held; SQLite would quietly take it for a new database.
    void ReportEmptiedFile() {
        if (createdEmpty) return; // ours, from an open that could not write it yet
        std::error_code ec;
        if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != 0 || ec) return;
        const fs::path wal = file.string() + "-wal";
        if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) return;
        Report("PlayerPrefs: the store file " + Quote(file) +
               " is empty (0 bytes): what it held is lost and the game starts with an empty store");
        startedFresh = true;
    }

    // Opens the store of `folder` into memory, keeping the entries already in memory (and their
    // pending state) over those of the file: a retried open must not lose what was set meanwhile.
    bool OpenFolder(const fs::path& folder) {
        file = folder / PlayerPrefs::FileName;
        ReportEmptiedFile();
        std::error_code ec;
        CreatePrivately(folder, ec);
        if (ec) return Unusable("the data folder " + Quote(folder) + " cannot be created: " + ec.message());
        if (fs::exists(file, ec) && !fs::is_regular_file(file, ec))
            return Unusable(Quote(file) + " is not a file");
        std::string why;
        if (!LockFolder(folder, why)) {
            // Never retried: this process has not read the store, so writing its values later would
            // put stale progress over the other process's.
            wantedFolder.clear();
            return Unusable(why);
        }
        // A store that holds values but cannot be opened is not retried either, for the same reason;
        // a new one (a full disk at the first start) is, since there is nothing to overwrite.
        if (!createdEmpty && fs::file_size(file, ec) > 0 && !ec) openedBefore = true;
        std::map<std::string, Entry, std::less<>> stored;
        OpenResult r = TryOpen(stored);
        if (r.outcome == OpenOutcome::Damaged) {
            CloseDatabase();
            stored.clear();
            std::string error;
            const auto moved = MoveAside(error);
            if (!moved)
                return Unusable("the store file " + Quote(file) + " is damaged (" + r.reason +
                                ") and cannot be moved aside: " + error);
            Report("PlayerPrefs: the store file " + Quote(file) + " is not a valid preferences database (" +
                   r.reason + "); it was moved to " + Quote(*moved) +
                   " and the game starts with an empty store");
            startedFresh = true;
            r = TryOpen(stored);
        }
        if (r.outcome != OpenOutcome::Ok) return Unusable("the store file " + Quote(file) + " " + r.reason);
        createdEmpty = openedBefore = false;
        disk = stored;
        if (clearAll) stored.clear();
        for (auto& [key, entry] : stored)
            if (!dirty.count(key)) entries.emplace(key, std::move(entry));
        warnedMemoryOnly = false;
        problem.clear();
        isOpen = true;
        StartWriter();
        return true;
    }

    bool Unusable(const std::string& why) {
        if (openedBefore) wantedFolder.clear();
        openedBefore = false;
        CloseDatabase();
        std::error_code ec;
        if (createdEmpty && fs::file_size(file, ec) == 0 && !ec) fs::remove(file, ec); // nothing in it yet
        createdEmpty = false;
        UnlockFolder();
        file.clear();
        disk.clear();
        if (why != problem)
            Report("PlayerPrefs: " + why + "; values are kept in memory" +
                   (wantedFolder.empty() ? ", and nothing is saved in this run"
                                         : " for now, and saving is retried"));
        problem = why;
        return false;
    }

    void CloseLocked(std::unique_lock<std::mutex>& lock) {
        wantedFolder.clear(); // no more retries of a failed open
        problem.clear();
        if (!isOpen) return;
        SaveLocked(lock);
        StopWriter(lock);
        isOpen = false;
        CloseDatabase();
        UnlockFolder();
        ResetMemory();
        file.clear();
    }

    // ---- requests (any thread, under the mutex) ----

    // Queues the changes made since the last request; returns the generation that covers them.
    std::uint64_t RequestLocked() {
        if (dirty.empty() && !clearAll) {
            if (!queue.empty()) { // a failed write is waiting: try it again now, as this request
                queue.back().generation = ++requested;
                retryNow = true;
                wake.notify_one();
            }
            return requested;
        }
        Batch batch;
        batch.clearAll = clearAll;
        for (const std::string& key : dirty) {
            const Entry* e = Find(key);
            batch.changes.emplace(key, e ? std::optional<Entry>(*e) : std::nullopt);
        }
        batch.generation = ++requested;
        queue.push_back(std::move(batch));
        dirty.clear();
        clearAll = false;
        retryNow = true;
        wake.notify_one();
        return requested;
    }

    // No store open: say so once, and try to open the wanted folder again now and then.
    bool ReopenIfDue() {
        if (isOpen) return true;
        if (!wantedFolder.empty()) {
            if (OpenFolder(wantedFolder)) {
                Log::Info("PlayerPrefs: the store " + Quote(file) + " could be opened after all");
                return true;
            }
        }
        if (!warnedMemoryOnly)
            Report("PlayerPrefs: no store is open, so nothing was written to disk" +
                   (problem.empty() ? std::string() : " (" + problem + ")"));
        warnedMemoryOnly = true;
        return false;
    }

    // Requests a write of everything pending and waits until the writer has tried it.
    bool SaveLocked(std::unique_lock<std::mutex>& lock) {
        if (!ReopenIfDue()) return false;
        const std::uint64_t generation = RequestLocked();
        settled.wait(lock, [&] { return attempted >= generation || !writer.joinable(); });
        return durable >= generation;
    }

    // ---- the writer ----

    void StartWriter() {
        stopWriter = false;
        writer = std::thread([this] { WriterLoop(); });
    }

    void StopWriter(std::unique_lock<std::mutex>& lock) {
        if (!writer.joinable()) return;
        stopWriter = true;
        wake.notify_one();
        lock.unlock();
        writer.join();
        lock.lock();
        stopWriter = false;
        settled.notify_all();
    }

    void WriterLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            auto due = [&] { return stopWriter || (!queue.empty() && (!failing || retryNow)); };
            if (failing)
                wake.wait_for(lock, retryDelay, due);
            else
                wake.wait(lock, due);
            if (queue.empty()) {
                if (stopWriter) return;
                continue;
            }
            retryNow = false;
            Batch batch = TakeQueue();
            lock.unlock();
            std::string error;
            const bool ok = Commit(batch, error);
            lock.lock();
            Settle(std::move(batch), ok, error);
            if (stopWriter && !ok) return; // the last try at exit failed
        }
    }

    // All queued requests as one: later changes over earlier ones, a later DeleteAll over all.
    Batch TakeQueue() {
        Batch merged = std::move(queue.front());
        queue.pop_front();
        for (; !queue.empty(); queue.pop_front()) {
            Batch& next = queue.front();
            if (next.clearAll) {
                merged.clearAll = true;
                merged.changes.clear();
            }
            for (auto& [key, change] : next.changes)
                merged.changes.insert_or_assign(key, std::move(change));
            merged.generation = next.generation;
        }
        return merged;
    }

    void Settle(Batch batch, bool ok, const std::string& error) {
        attempted = std::max(attempted, batch.generation);
        if (ok) {
            durable = batch.generation;
            if (failing) Log::Info("PlayerPrefs: " + Quote(file) + " could be written again");
            failing = false;
            problem.clear();
            retryDelay = FirstRetryDelay;
        } else {
            if (!failing || error != problem)
                Report("PlayerPrefs: " + error + "; the changes stay pending and are retried");
            failing = true;
            problem = error;
            retryDelay = std::min(retryDelay * 2, LongestRetryDelay);
            // Requests made meanwhile go after it, so the order of writes holds.
            if (!queue.empty()) {
                queue.push_front(std::move(batch));
                Batch merged = TakeQueue();
                queue.push_front(std::move(merged));
            } else {
                queue.push_front(std::move(batch));
            }
        }
        settled.notify_all();
    }

    // Writer thread only (or with the writer stopped).
    bool Commit(const Batch& batch, std::string& error) {
        if (!db && !TryReopen()) { // after a damaged file that could not be replaced
            error = "the store file " + Quote(file) + " cannot be opened again";
            return false;
        }
        int rc = WriteBatch(batch);
        if (rc == SQLITE_OK) {
            ApplyToDisk(batch);
            return true;
        }
        const std::string message = db.Message(); // before ROLLBACK's own error
        db.Exec("ROLLBACK");
        if (!IsDamageCode(rc)) {
            error = "writing " + Quote(file) + " failed: " + message;
            return false;
        }
        return Rewrite(batch, message, error);
    }

    // The file turned out damaged while writing: move it aside and write a new one from the values
    // known to be in it plus this batch.
    bool Rewrite(const Batch& batch, const std::string& damage, std::string& error) {
        CloseDatabase();
        std::string moveError;
        const auto moved = MoveAside(moveError);
        if (!moved) {
            error = "the store file " + Quote(file) + " is damaged (" + damage +
                    ") and cannot be moved aside: " + moveError;
            (void)TryReopen();
            return false;
        }
        ApplyToDisk(batch);
        Batch whole;
        whole.clearAll = true;
        for (const auto& [key, entry] : disk)
            whole.changes.emplace(key, entry);
        if (!TryReopen() || WriteBatch(whole) != SQLITE_OK) {
            error = "the store file " + Quote(file) + " was damaged (" + damage + ") and moved to " +
                    Quote(*moved) + ", but a new one cannot be written: " + db.Message();
            db.Exec("ROLLBACK");
            return false;
        }
        Report("PlayerPrefs: the store file " + Quote(file) + " was found damaged while saving (" + damage +
               "); it was moved to " + Quote(*moved) + " and written anew from the values in memory");
        return true;
    }

    bool TryReopen() {
        std::map<std::string, Entry, std::less<>> scratch;
        if (TryOpen(scratch).outcome == OpenOutcome::Ok) return true;
        CloseDatabase();
        return false;
    }

    void ApplyToDisk(const Batch& batch) {
        if (batch.clearAll) disk.clear();
        for (const auto& [key, change] : batch.changes)
            if (change)
                disk.insert_or_assign(key, *change);
            else
                disk.erase(key);
    }

    // ---- writing ----

    int WriteEntry(const std::string& key, const Entry* e) {
        sqlite3_stmt* s = e ? upsert : remove;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (e) {
            sqlite3_bind_int(s, 2, static_cast<int>(e->kind));
            switch (e->kind) {
            case Kind::String:
                sqlite3_bind_text(s, 3, e->bytes.data(), static_cast<int>(e->bytes.size()), SQLITE_STATIC);
                break;
            case Kind::Encrypted:
                sqlite3_bind_blob(s, 3, e->bytes.data(), static_cast<int>(e->bytes.size()), SQLITE_STATIC);
                break;
            case Kind::Int:
                sqlite3_bind_int(s, 3, e->i);
                break;
            case Kind::Float:
                sqlite3_bind_double(s, 3, e->f);
                break;
            }
        }
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    int WriteBatch(const Batch& batch) {
        if (!db) return SQLITE_CANTOPEN;
        int rc = db.Exec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return rc;
        if (batch.clearAll && (rc = db.Exec("DELETE FROM player_prefs")) != SQLITE_OK) return rc;
        for (const auto& [key, change] : batch.changes)
            if ((rc = WriteEntry(key, change ? &*change : nullptr)) != SQLITE_OK) return rc;
        return db.Exec("COMMIT");
    }
};

Store& TheStore() {
    static Store store;
    return store;
}

// ---- encryption ----

constexpr std::size_t NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == PrefsEncryption::KeySize);

[[noreturn]] void ThrowNoKey() {
    const std::string variable = PrefsEncryption::KeyEnvironmentVariable();
    throw PrefsError(std::string("PlayerPrefs: no encryption key is configured (") +
                     (variable.empty() ? "" : "set the environment variable " + variable + " or ") + "put " +
                     PrefsEncryption::KeyFileName +
                     " in the data folder), so encrypted entries cannot be used");
}

// The entry's key is authenticated with it, so an entry copied under another key does not read.
std::string Encrypt(std::string_view key, std::string_view value) {
    auto& holder = Keys();
    std::lock_guard lock(holder.mutex);
    if (!holder.key) ThrowNoKey();
    std::string out(NonceSize + value.size() + TagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, NonceSize);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + NonceSize, &length, reinterpret_cast<const unsigned char*>(value.data()), value.size(),
        reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, nonce, holder.key);
    return out;
}

std::string Decrypt(std::string_view key, const std::string& sealed) {
    auto& holder = Keys();
    std::lock_guard lock(holder.mutex);
    if (!holder.key) ThrowNoKey();
    const auto fail = [&] {
        return PrefsError("PlayerPrefs: the encrypted entry '" + std::string(key) +
                          "' cannot be read: it was altered or written with another key");
    };
    if (sealed.size() < NonceSize + TagSize) throw fail();
    std::string out(sealed.size() - NonceSize - TagSize, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out.data()), &length,
                                                   nullptr, nonce + NonceSize, sealed.size() - NonceSize,
                                                   reinterpret_cast<const unsigned char*>(key.data()),
                                                   key.size(), nonce, holder.key) != 0)
        throw fail();
    return out;
}

// Parses 64 hexadecimal digits (surrounding blanks allowed) into out.
bool ParseHexKey(std::string_view text, std::span<std::uint8_t, PrefsEncryption::KeySize> out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.size() != 2 * PrefsEncryption::KeySize) return false;
    std::size_t length = 0;
    const char* end = nullptr;
    return sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end) == 0 &&
           length == out.size() && end == text.data() + text.size();
}

} // namespace

// ---- PlayerPrefs ----

void PlayerPrefs::SetDurable(bool durable) {
    durableStores = durable;
}

bool PlayerPrefs::Open(const fs::path& dataFolder) {
    Store& s = TheStore();
    std::unique_lock lock(s.mutex);
    return s.OpenLocked(lock, dataFolder);
}

void PlayerPrefs::Close() {
    Store& s = TheStore();
    std::unique_lock lock(s.mutex);
    s.CloseLocked(lock);
}

bool PlayerPrefs::StartedFresh() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.startedFresh;
}

bool PlayerPrefs::IsOpen() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.isOpen;
}

fs::path PlayerPrefs::StorePath() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.isOpen ? s.file : fs::path();
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    const Entry* e = s.Find(key);
    return e && e->kind == Kind::Int ? e->i : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    const Entry* e = s.Find(key);
    return e && e->kind == Kind::Float ? e->f : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    const Entry* e = s.Find(key);
    return e && e->kind == Kind::String ? e->bytes : std::string(defaultValue);
}

std::vector<PlayerPrefs::PlainEntry> PlayerPrefs::PlainEntries() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    std::vector<PlainEntry> out;
    for (const auto& [key, e] : s.entries) {
        if (e.kind == Kind::Encrypted) continue;
        PlainEntry p;
        p.key = key;
        p.kind = e.kind == Kind::Int     ? PlainEntry::Kind::Int
                 : e.kind == Kind::Float ? PlainEntry::Kind::Float
                                         : PlainEntry::Kind::String;
        p.intValue = e.i;
        p.floatValue = e.f;
        if (e.kind == Kind::String) p.text = e.bytes;
        out.push_back(std::move(p));
    }
    return out;
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.Put(key, Entry{Kind::Int, value, 0, {}});
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.Put(key, Entry{Kind::Float, 0, value, {}});
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.Put(key, Entry{Kind::String, 0, 0, std::string(value)});
}

bool PlayerPrefs::HasKey(std::string_view key) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.Find(key) != nullptr;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (auto it = s.entries.find(key); it != s.entries.end()) {
        s.entries.erase(it);
        s.MarkDirty(key);
    }
}

void PlayerPrefs::DeleteAll() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.entries.clear();
    s.dirty.clear();
    s.clearAll = true;
}

bool PlayerPrefs::Save() {
    Store& s = TheStore();
    std::unique_lock lock(s.mutex);
    return s.SaveLocked(lock);
}

PlayerPrefs::SaveTicket PlayerPrefs::SaveInBackground() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (!s.ReopenIfDue()) return 0;
    return s.RequestLocked();
}

bool PlayerPrefs::IsDurable(SaveTicket ticket) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return ticket != 0 && s.isOpen && s.durable >= ticket;
}

bool PlayerPrefs::WaitUntilWritten(SaveTicket ticket) {
    Store& s = TheStore();
    std::unique_lock lock(s.mutex);
    if (ticket == 0 || !s.isOpen) return false;
    s.settled.wait(lock, [&] { return s.attempted >= ticket || !s.writer.joinable(); });
    return s.durable >= ticket;
}

bool PlayerPrefs::WaitForWrites() {
    Store& s = TheStore();
    std::unique_lock lock(s.mutex);
    if (!s.isOpen) return false;
    const std::uint64_t last = s.requested;
    s.settled.wait(lock, [&] { return s.attempted >= last || !s.writer.joinable(); });
    return s.durable >= last;
}

std::string PlayerPrefs::WriteProblem() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.problem; // empty too when no store was asked for: memory by design
}

void PlayerPrefs::SetEncryptedString(std::string_view key, std::string_view value) {
    std::string sealed = Encrypt(key, value);
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.Put(key, Entry{Kind::Encrypted, 0, 0, std::move(sealed)});
}

std::string PlayerPrefs::GetEncryptedString(std::string_view key, std::string_view defaultValue) {
    if (!PrefsEncryption::HasKey()) ThrowNoKey();
    std::string sealed;
    {
        Store& s = TheStore();
        std::lock_guard lock(s.mutex);
        const Entry* e = s.Find(key);
        if (!e || e->kind != Kind::Encrypted) return std::string(defaultValue);
        sealed = e->bytes;
    }
    return Decrypt(key, sealed);
}

// ---- PrefsEncryption ----

void PrefsEncryption::SetCustomKey(std::span<const std::uint8_t, KeySize> key) {
    if (!EnsureSodium()) throw PrefsError("PlayerPrefs: the cryptography library cannot start");
    auto& holder = Keys();
    std::lock_guard lock(holder.mutex);
    if (!holder.key) holder.key = static_cast<unsigned char*>(sodium_malloc(KeySize));
    if (!holder.key) throw PrefsError("PlayerPrefs: no memory for the encryption key");
    std::copy(key.begin(), key.end(), holder.key);
}

void PrefsEncryption::ClearKey() {
    auto& holder = Keys();
    std::lock_guard lock(holder.mutex);
    if (holder.key) sodium_free(holder.key); // wipes before freeing
    holder.key = nullptr;
}

bool PrefsEncryption::HasKey() {
    auto& holder = Keys();
    std::lock_guard lock(holder.mutex);
    return holder.key != nullptr;
}

namespace {
struct KeySetting {
    std::mutex mutex;
    std::string environmentVariable;
};
KeySetting& Setting() {
    static KeySetting setting;
    return setting;
}
} // namespace

void PrefsEncryption::SetKeyEnvironmentVariable(std::string_view name) {
    std::lock_guard lock(Setting().mutex);
    Setting().environmentVariable = name;
}

std::string PrefsEncryption::KeyEnvironmentVariable() {
    std::lock_guard lock(Setting().mutex);
    return Setting().environmentVariable;
}

bool PrefsEncryption::ReadConfiguredKey(const fs::path& dataFolder, std::span<std::uint8_t, KeySize> out) {
    if (!EnsureSodium()) throw PrefsError("PlayerPrefs: the cryptography library cannot start");
    const std::string variable = KeyEnvironmentVariable();
    if (const char* env = variable.empty() ? nullptr : std::getenv(variable.c_str()); env && *env) {
        if (!ParseHexKey(env, out))
            throw PrefsError("PlayerPrefs: the environment variable " + variable +
                             " must hold the encryption key as 64 hexadecimal digits");
        return true;
    }
    const fs::path file = dataFolder / KeyFileName;
    auto fail = [&](const std::string& why) {
        return PrefsError("PlayerPrefs: the key file " + Quote(file) + " " + why);
    };
    // Only a regular file, opened without blocking: a FIFO in its place must not hang the start.
    RegularFileRead read = ReadRegularFile(file, 4096);
    if (read.missing) return false;
    if (!read.ok) throw fail(read.problem);
    if ((read.mode & 077) != 0) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", read.mode & 07777u);
        Log::Warning("PlayerPrefs: the key file " + Quote(file) + " can be read by other users (mode " +
                     mode + "); make it private: chmod 600 " + Quote(file));
    }
    const bool ok = ParseHexKey(read.bytes, out);
    Wipe({reinterpret_cast<std::uint8_t*>(read.bytes.data()), read.bytes.size()});
    if (!ok) throw fail("must hold the encryption key as 64 hexadecimal digits");
    return true;
}

void PrefsEncryption::Wipe(std::span<std::uint8_t> bytes) {
    sodium_memzero(bytes.data(), bytes.size());
}

} // namespace engine
