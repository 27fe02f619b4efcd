#pragma once
// PlayerPrefs: the process-wide persistent key-value store of player preferences (text, 32-bit
// integer and 32-bit float entries, plus encrypted text entries), kept in one SQLite database file
// in the game's data folder.
//
// Durability contract:
// - Setters and deletions change the store in memory at once; reads always see them.
// - Writes to disk are done by one writer thread, in the order they were asked for. Save() asks and
//   waits; SaveInBackground() asks and returns at once (the frame never waits for a disk sync).
// - Once Save() returns true, or IsDurable(ticket) is true for the ticket of SaveInBackground(), every
//   value set (and every deletion made) before the request survives a process kill or a power loss:
//   each write is one transaction in a write-ahead log synced to disk (WAL journal, synchronous FULL).
// - A write holds the state at its request: never a part of the changes made before it.
// - Close() (the normal quit) writes whatever is pending; so does the end of the process when it
//   exits normally without Close().
// - A crash at any moment never leaves the store unreadable or half-written: a Save() is one
//   transaction, so after a kill the file holds either everything of that Save() or nothing of it.
// - Values set after the last successful Save() may be lost by a crash.
// - A write that fails (full disk, I/O error) keeps its changes pending; they are retried on the next
//   request and by the writer itself after a delay. WriteProblem() says what failed until a write
//   succeeds, so the game can tell the player that progress is not being kept.
//
// One process per store: Open() takes an exclusive lock on the data folder's prefs.lock; a second
// process (another copy of the game on the same folder) is refused, with a message naming the holder.
//
// Damaged files: when Open() finds a file that is not a valid preferences database (random bytes,
// a truncated file, another program's database, a failed full integrity check), it moves the file
// (and its -wal/-shm companions) aside under a new name, never deleting anything, logs an error
// naming both paths, and starts with an empty store. A file found damaged while writing is moved
// aside the same way and written anew from the values in memory. A new data folder is created 0700
// and a new store file 0600.
//
// With no store open (before Open(), after Close(), or when the folder cannot be opened), the store
// lives in memory only: reads and writes work, Save() returns false and logs why (once per period).
// When a new store could not be created (a full disk at the first start), saves retry creating it,
// keeping what was set meanwhile. A store that exists but cannot be opened (or is locked by another
// process) is never retried: this process has not read it, so its values must not go over it.
//
// Thread-safe (one mutex); the game calls it from the frame thread.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Raised by the encrypted-entry calls (no key configured, tampered or foreign entry).
class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlayerPrefs {
public:
    // Name of the database file inside the data folder.
    static constexpr const char* FileName = "prefs.sqlite";
    // The lock file beside it, held while a process has the store open.
    static constexpr const char* LockFileName = "prefs.lock";

    // Opens (creating when missing) the store in `dataFolder`, closing any store open before.
    // Entries set in memory while no store was open are dropped (a warning says how many).
    // Returns false when the folder or file cannot be used at all (the error is logged and the
    // store stays in memory); a damaged file is moved aside and counts as success.
    static bool Open(const std::filesystem::path& dataFolder);
    // On (the default), every write waits until it is on the disk, so that it survives a power cut.
    // Off for stores thrown away after use (a tool's scratch folder): writes reach the file without
    // waiting for the disk. Applies to the stores opened afterwards; any thread.
    static void SetDurable(bool durable);
    // Writes what is pending and closes the file. Safe to call when nothing is open.
    static void Close();
    static bool IsOpen();
    // True when the last Open() found a damaged store (moved aside) or one emptied to 0 bytes, and
    // started with an empty one: saved progress was lost, and the player should be told.
    static bool StartedFresh();
    // Path of the open database file, empty when none is open.
    static std::filesystem::path StorePath();

    // Getters return `defaultValue` when the key is absent or holds an entry of another kind.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    // Setters replace any entry under the key, whatever its kind.
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    // One plain entry as the store holds it.
    struct PlainEntry {
        enum class Kind { Int, Float, String };
        std::string key;
        Kind kind = Kind::Int;
        std::int32_t intValue = 0;
        float floatValue = 0;
        std::string text;
    };
    // Every plain (not encrypted) entry, in key order: for copying the store's state elsewhere (a
    // recorded session carries what the game read at start-up).
    static std::vector<PlainEntry> PlainEntries();
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes every pending change to disk durably (see the contract above). Returns false (and
    // logs the reason, keeping the changes pending for the next call) when nothing could be written.
    static bool Save();
    // A write of every pending change, done by the writer thread; returns at once. Identifies the
    // write for IsDurable/WaitUntilWritten; 0 when no store is open (nothing will be written).
    using SaveTicket = std::uint64_t;
    static SaveTicket SaveInBackground();
    // True once the write of `ticket` (and of everything requested before it) is on disk.
    static bool IsDurable(SaveTicket ticket);
    // Waits until the writer has tried the write of `ticket`; returns IsDurable(ticket).
    static bool WaitUntilWritten(SaveTicket ticket);
    // Waits until the writer has tried every write asked for so far; true when all are on disk.
    static bool WaitForWrites();
    // Why progress is not being written (the last failed open or write), empty while all is well.
    static std::string WriteProblem();

    // ---- encrypted text entries (authenticated cipher, a fresh nonce per write) ----
    // Both throw PrefsError when no encryption key is configured (see PrefsEncryption).
    static void SetEncryptedString(std::string_view key, std::string_view value);
    // Returns defaultValue when the key is absent or holds a plain entry; throws PrefsError when
    // the entry was altered or written with another key.
    static std::string GetEncryptedString(std::string_view key, std::string_view defaultValue = {});
};

// The store-encryption facility. It holds one 32-byte key in locked, wiped-on-release memory; the
// key never appears in a log line or an error text. Thread-safe.
class PrefsEncryption {
public:
    static constexpr std::size_t KeySize = 32;
    // Key-file name (inside the data folder) that configures the key as 64 hexadecimal digits.
    static constexpr const char* KeyFileName = "prefs.key";

    // The environment variable that may configure the key instead of the file (it wins over the
    // file). The game names its own at start-up, before ReadConfiguredKey; empty (the default): only
    // the file is read.
    static void SetKeyEnvironmentVariable(std::string_view name);
    static std::string KeyEnvironmentVariable();

    // Installs the key used by the encrypted-entry calls (replacing any earlier one).
    static void SetCustomKey(std::span<const std::uint8_t, KeySize> key);
    static void ClearKey();
    static bool HasKey();

    // Reads the configured key (the environment variable first, then `dataFolder`/prefs.key) into `out`.
    // Returns false when neither is set; throws PrefsError naming the source (never its content)
    // when the setting is malformed.
    static bool ReadConfiguredKey(const std::filesystem::path& dataFolder,
                                  std::span<std::uint8_t, KeySize> out);
    // Wipes a buffer that held key material.
    static void Wipe(std::span<std::uint8_t> bytes);
};

} // namespace engine
