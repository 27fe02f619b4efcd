#include "platform/prefs/PlayerPrefs.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "platform/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// "SRPF": marks the database as ours, so another program's database is never taken for a store.
constexpr int ApplicationId = 0x53525046;
constexpr int SchemaVersion = 1;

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

// Makes a new or renamed entry of the folder survive a power loss.
void SyncFolder(const fs::path& folder) {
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
    std::string Message() const { return _db ? sqlite3_errmsg(_db) : "out of memory"; }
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
    std::set<std::string, std::less<>> dirty; // keys changed (set or deleted) since the last Save
    bool clearAll = false;                    // DeleteAll since the last Save
    bool warnedMemoryOnly = false;
    bool startedFresh = false; // the last Open() replaced a damaged or emptied store
    bool shuttingDown = false;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;

    ~Store() {
        std::lock_guard lock(mutex);
        shuttingDown = true;
        CloseLocked(); // the normal end of the process writes what is pending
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
            db.Exec("ROLLBACK");
            return Failure(rc, db, "cannot create the store");
        }
        SyncFolder(file.parent_path());
        return {OpenOutcome::Ok, {}};
    }

    OpenResult CheckSchema() {
        std::string text;
        int rc = db.QueryText("PRAGMA quick_check", text);
        if (rc != SQLITE_OK) return Failure(rc, db, "cannot be read");
        if (text != "ok") return {OpenOutcome::Damaged, "the integrity check reports: " + text};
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
    void LoadRow(sqlite3_stmt* s) {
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
        entries.emplace(std::move(key), std::move(e));
    }

    OpenResult LoadEntries() {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db.get(), "SELECT key, type, value FROM player_prefs", -1, &s, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            LoadRow(s);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) {
            entries.clear();
            return Failure(rc, db, "cannot be read");
        }
        return {OpenOutcome::Ok, {}};
    }

    OpenResult TryOpen() {
        int rc = db.Open(file);
        if (rc != SQLITE_OK) return Failure(rc, db, "cannot be opened");
        sqlite3_busy_timeout(db.get(), 5000);
        OpenResult r = CheckSchema();
        if (r.outcome != OpenOutcome::Ok) return r;
        std::string mode;
        if ((rc = db.QueryText("PRAGMA journal_mode=WAL", mode)) != SQLITE_OK)
            return Failure(rc, db, "cannot be set up");
        if (mode != "wal")
            Log::Warning("PlayerPrefs: " + Quote(file) + " cannot use a write-ahead log; using " + mode);
        if ((rc = db.Exec("PRAGMA synchronous=FULL")) != SQLITE_OK)
            return Failure(rc, db, "cannot be set up");
        r = LoadEntries();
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

    bool OpenLocked(const fs::path& folder) {
        CloseLocked();
        if (!entries.empty() || clearAll)
            Log::Warning("PlayerPrefs: " + std::to_string(entries.size()) +
                         " entries set before the store was opened are dropped");
        ResetMemory();
        startedFresh = false;
        std::error_code ec;
        fs::create_directories(folder, ec);
        file = folder / PlayerPrefs::FileName;
        ReportEmptiedFile();
        if (ec) return Unusable("the data folder " + Quote(folder) + " cannot be created: " + ec.message());
        if (fs::exists(file, ec) && !fs::is_regular_file(file, ec))
            return Unusable(Quote(file) + " is not a file");
        OpenResult r = TryOpen();
        if (r.outcome == OpenOutcome::Damaged) {
            CloseDatabase();
            entries.clear();
            std::string error;
            const auto moved = MoveAside(error);
            if (!moved)
                return Unusable("the store file " + Quote(file) + " is damaged (" + r.reason +
                                ") and cannot be moved aside: " + error);
            Report("PlayerPrefs: the store file " + Quote(file) + " is not a valid preferences database (" +
                   r.reason + "); it was moved to " + Quote(*moved) +
                   " and the game starts with an empty store");
            startedFresh = true;
            r = TryOpen();
        }
        if (r.outcome != OpenOutcome::Ok) return Unusable("the store file " + Quote(file) + " " + r.reason);
        warnedMemoryOnly = false;
        return true;
    }

    // A store file cut to 0 bytes (with no write-ahead log to recover from) has lost everything it
    // held; SQLite would quietly take it for a new database.
    void ReportEmptiedFile() {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != 0 || ec) return;
        const fs::path wal = file.string() + "-wal";
        if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) return;
        Report("PlayerPrefs: the store file " + Quote(file) +
               " is empty (0 bytes): what it held is lost and the game starts with an empty store");
        startedFresh = true;
    }

    bool Unusable(const std::string& why) {
        CloseDatabase();
        ResetMemory();
        Report("PlayerPrefs: " + why + "; values are kept in memory only");
        file.clear();
        return false;
    }

    void CloseLocked() {
        if (!db) return;
        SaveLocked();
        CloseDatabase();
        ResetMemory();
        file.clear();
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

    int WritePending() {
        int rc = db.Exec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return rc;
        if (clearAll && (rc = db.Exec("DELETE FROM player_prefs")) != SQLITE_OK) return rc;
        for (const std::string& key : dirty)
            if ((rc = WriteEntry(key, Find(key))) != SQLITE_OK) return rc;
        return db.Exec("COMMIT");
    }

    bool SaveLocked() {
        if (!db) {
            if (!warnedMemoryOnly) Report("PlayerPrefs: no store is open, so nothing was written to disk");
            warnedMemoryOnly = true;
            return false;
        }
        if (dirty.empty() && !clearAll) return true;
        if (WritePending() != SQLITE_OK) {
            const std::string message = db.Message();
            db.Exec("ROLLBACK");
            Report("PlayerPrefs: writing " + Quote(file) + " failed: " + message +
                   "; the changes stay pending");
            return false;
        }
        dirty.clear();
        clearAll = false;
        return true;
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
    throw PrefsError(
        std::string("PlayerPrefs: no encryption key is configured (set the environment variable ") +
        PrefsEncryption::EnvironmentVariable + " or put " + PrefsEncryption::KeyFileName +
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

fs::path PlayerPrefs::DefaultDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "ShieldRun";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "ShieldRun";
    return fs::current_path() / "ShieldRun";
}

bool PlayerPrefs::Open(const fs::path& dataFolder) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.OpenLocked(dataFolder);
}

void PlayerPrefs::Close() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.CloseLocked();
}

bool PlayerPrefs::StartedFresh() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.startedFresh;
}

bool PlayerPrefs::IsOpen() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return static_cast<bool>(s.db);
}

fs::path PlayerPrefs::StorePath() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.db ? s.file : fs::path();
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
    std::lock_guard lock(s.mutex);
    return s.SaveLocked();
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

bool PrefsEncryption::ReadConfiguredKey(const fs::path& dataFolder, std::span<std::uint8_t, KeySize> out) {
    if (!EnsureSodium()) throw PrefsError("PlayerPrefs: the cryptography library cannot start");
    if (const char* env = std::getenv(EnvironmentVariable); env && *env) {
        if (!ParseHexKey(env, out))
            throw PrefsError(std::string("PlayerPrefs: the environment variable ") + EnvironmentVariable +
                             " must hold the encryption key as 64 hexadecimal digits");
        return true;
    }
    const fs::path file = dataFolder / KeyFileName;
    std::error_code ec;
    if (!fs::exists(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    std::string text(256, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    const bool ok = (in.eof() || in.good()) && !in.bad() && ParseHexKey(text, out);
    Wipe({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
    if (!ok)
        throw PrefsError("PlayerPrefs: the key file " + Quote(file) +
                         " must hold the encryption key as 64 hexadecimal digits");
    return true;
}

void PrefsEncryption::Wipe(std::span<std::uint8_t> bytes) {
    sodium_memzero(bytes.data(), bytes.size());
}

} // namespace engine
