/*
 * Exercises the static PlayerPrefs interface and checks its effect from outside, by reading the
 * SQLite file through a separate connection, the folder's contents and the captured log. Values
 * are set in memory, reach the file through Save, a background save, Close or process exit, and
 * come back with the next Open. The open store, the durability setting and the encryption key are
 * shared by the whole process, so tests close the store or restore settings before others rely on
 * them. Later groups damage files, hold the store from a second process and limit file growth to
 * check recovery and error messages.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsTestSupport.h"

using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;
using testing_support::ExecSql;
using testing_support::OpenStore;
using testing_support::QuerySql;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {

// The variable a game would name for its key (the engine has none of its own).
constexpr const char* KeyVariable = "SR_TEST_PREFS_KEY";

TEST(PlayerPrefs, EveryKindSurvivesReopeningWithItsExactValue) {
    OpenStore store;
    // Keys and texts that would break a store built by pasting text into SQL.
    const std::string nasty = "it's \"quoted\"; DROP TABLE player_prefs; --";
    // The length is passed because construction from a plain literal would stop at the first zero
    // byte and give just "a".
    const std::string withNul("a\0b", 3);
    PlayerPrefs::SetInt("CurrentLevel", 7);
    PlayerPrefs::SetInt("min", INT32_MIN);
    PlayerPrefs::SetFloat("volume", 0.1f);
    PlayerPrefs::SetString("name", "Zoë");
    PlayerPrefs::SetString(nasty, nasty);
    PlayerPrefs::SetString(withNul, withNul);
    PlayerPrefs::SetString("empty", "");
    ASSERT_TRUE(PlayerPrefs::Save());
    // Reopening makes the reads below come from the file and not from the values still in memory.
    store.Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("min"), INT32_MIN);
    // 0.1f has no exact binary form, so plain equality holds only if the stored value returns to
    // the very same float.
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Zoë");
    EXPECT_EQ(PlayerPrefs::GetString(nasty), nasty);
    EXPECT_EQ(PlayerPrefs::GetString(withNul), withNul);
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    // An empty text is a stored value, not an absence, so the default must not replace it.
    EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");
}

// A getter does not convert between kinds: the text "5" is not parsed as a number, and the integer
// 5 is not widened to a float. In both cases the caller gets its default, just as for a missing
// key.
TEST(PlayerPrefs, GettersGiveTheDefaultForAbsentKeysAndOtherKinds) {
    OpenStore store;
    PlayerPrefs::SetString("text", "5");
    PlayerPrefs::SetInt("number", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("text", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("number", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("number", "d"), "d");
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
    PlayerPrefs::SetFloat("text", 1.5f); // a setter replaces an entry of another kind
    EXPECT_EQ(PlayerPrefs::GetFloat("text"), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("text", "gone"), "gone");
}

TEST(PlayerPrefs, DeletionsReachTheDiskOnlyWithSave) {
    OpenStore store;
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::SetInt("c", 3);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    // Memory has already forgotten the key while the file still holds all three rows; only the
    // next Save brings this down to 2.
    EXPECT_EQ(QuerySql(store.folder.StoreFile(), "SELECT count(*) FROM player_prefs"), "3");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(QuerySql(store.folder.StoreFile(), "SELECT count(*) FROM player_prefs"), "2");
    PlayerPrefs::DeleteAll();
    // The save has to apply the deletion before the new value. In the other order this entry would
    // be wiped with the rest.
    PlayerPrefs::SetInt("after", 9); // set after DeleteAll, in the same save
    ASSERT_TRUE(PlayerPrefs::Save());
    store.Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
    EXPECT_EQ(PlayerPrefs::GetInt("after"), 9);
}

TEST(PlayerPrefs, SaveIsOneDurableCommitToTheWriteAheadLog) {
    OpenStore store;
    PlayerPrefs::SetInt("x", 1);
    // The count is 0 and not an error, so the table already exists after opening, while the value
    // set above is still only in memory.
    EXPECT_EQ(QuerySql(store.folder.StoreFile(), "SELECT count(*) FROM player_prefs"), "0");
    ASSERT_TRUE(PlayerPrefs::Save());
    // Another connection sees the commit at once (it is in the WAL, not in a cache of ours).
    EXPECT_EQ(QuerySql(store.folder.StoreFile(), "SELECT value FROM player_prefs WHERE key = 'x'"), "1");
    EXPECT_EQ(QuerySql(store.folder.StoreFile(), "PRAGMA journal_mode"), "wal");
}

TEST(PlayerPrefs, AStoreThatNeedNotBeDurableStillWritesEverySave) {
    // The setting is process-wide and is made before the store opens. It has to be on again at the
    // end, or later tests would run with it off.
    PlayerPrefs::SetDurable(false);
    {
        OpenStore store;
        PlayerPrefs::SetInt("x", 7);
        ASSERT_TRUE(PlayerPrefs::Save());
        EXPECT_EQ(QuerySql(store.folder.StoreFile(), "SELECT value FROM player_prefs WHERE key = 'x'"), "7");
        // The store is closed before the setting changes, and then read back from the file by a
        // fresh Open.
        PlayerPrefs::Close();
        PlayerPrefs::SetDurable(true);
        ASSERT_TRUE(PlayerPrefs::Open(store.folder.path()));
        EXPECT_EQ(PlayerPrefs::GetInt("x"), 7);
    }
    PlayerPrefs::SetDurable(true);
}

// There is no Save here on purpose: Close alone has to bring the value to the file, which the
// second Open then proves.
TEST(PlayerPrefs, CloseWritesWhatIsPending) {
    OpenStore store;
    PlayerPrefs::SetString("pending", "yes");
    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_FALSE(PlayerPrefs::HasKey("pending")); // closing empties the memory
    PlayerPrefs::Open(store.folder.path());
    EXPECT_EQ(PlayerPrefs::GetString("pending"), "yes");
}

TEST(PlayerPrefs, ANormalProcessExitWritesWhatIsPending) {
    TempFolder folder;
    // Closed before the fork so that the child does not inherit an open SQLite connection, which
    // must not be carried across a fork.
    PlayerPrefs::Close();
    const pid_t pid = fork();
    if (pid == 0) {
        PlayerPrefs::Open(folder.path());
        PlayerPrefs::SetInt("atExit", 5);
        // std::exit runs exit handlers and static destructors, which _exit would not. It does not
        // destroy local objects, so the child leaves the temporary folder in place for the parent.
        std::exit(0); // no Close(): the end of the process writes
    }
    int status = 0;
    // The parent must wait before it opens the store, as the child writes only while it is ending.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    PlayerPrefs::Open(folder.path());
    EXPECT_EQ(PlayerPrefs::GetInt("atExit"), 5);
    PlayerPrefs::Close();
}

TEST(PlayerPrefs, WithoutAnOpenStoreValuesLiveInMemoryAndSaveSaysSo) {
    PlayerPrefs::Close();
    LogCapture log;
    PlayerPrefs::SetInt("memory", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("memory"), 3);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u); // said once, not on every save
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "no store is open"));
    TempFolder folder;
    EXPECT_TRUE(PlayerPrefs::Open(folder.path()));
    // An explicit Open takes its values from the file and drops what was set before, with a
    // warning that counts the entries: one here.
    EXPECT_FALSE(PlayerPrefs::HasKey("memory"));
    EXPECT_TRUE(log.HasFragment(LogLevel::Warning, "1 entries set before the store was opened are dropped"));
    PlayerPrefs::Close();
}

TEST(PlayerPrefs, AFolderThatCannotBeCreatedLeavesTheStoreInMemory) {
    TempFolder folder;
    // A regular file in the middle of the path makes creating the folder fail whatever the user's
    // rights, so the test also holds for root.
    WriteFile(folder.path() / "file", "x");
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(folder.path() / "file" / "sub"));
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "cannot be created"));
    EXPECT_EQ(ReadFile(folder.path() / "file"), "x");
}

// ---- damaged store files ----

struct DamagedCase {
    // Becomes the last part of the test's name, so it may contain only characters that GoogleTest
    // accepts there.
    const char* name;
    // Puts the bad file at the given path. A plain function pointer is enough because the lambdas
    // below capture nothing.
    void (*damage)(const std::filesystem::path& file);
    // Text that the logged error must contain, so each kind of damage has to be reported with its
    // own reason.
    const char* reasonFragment;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

// The 400 values of 200 characters make 80,000 bytes, enough for many database pages. The store is
// closed at the end so that the data is in the main file and no connection is open when a case
// cuts it.
void MakeStoreWithEntries(const std::filesystem::path& folder) {
    PlayerPrefs::Open(folder);
    for (int i = 0; i < 400; ++i)
        PlayerPrefs::SetString("key" + std::to_string(i), std::string(200, 'v'));
    PlayerPrefs::Save();
    PlayerPrefs::Close();
}

const DamagedCase DamagedCases[] = {
    {"RandomBytes",
     [](const std::filesystem::path& file) {
         std::string bytes(8192, '\0');
         // The fixed seed gives the same bytes on each run, so a failure can be repeated.
         std::mt19937 rng(42);
         for (char& c : bytes)
             c = static_cast<char>(rng());
         WriteFile(file, bytes);
     },
     "not a database"},
    {"TruncatedFile",
     [](const std::filesystem::path& file) {
         MakeStoreWithEntries(file.parent_path());
         const std::string bytes = ReadFile(file);
         // Makes sure the entries are really in the main file; a nearly empty file cut short would
         // test something else.
         ASSERT_GT(bytes.size(), 20000u);
         // The first third keeps the SQLite header, so the file still looks like a database but
         // lacks pages it refers to. That is why the reason differs from the one for random bytes.
         WriteFile(file, bytes.substr(0, bytes.size() / 3));
     },
     "malformed"},
    {"ForeignSchema",
     [](const std::filesystem::path& file) {
         // A sound SQLite database, but with a table that is not ours. It has to be recognised by
         // its content, as no check for corruption would object to it.
         ASSERT_TRUE(ExecSql(file, "CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL);"
                                   "INSERT INTO invoices VALUES (1, 9.5);"));
     },
     "another program's database"},
    {"OurIdWithoutTheTable",
     [](const std::filesystem::path& file) {
         // Also a sound database, with an application id and version set but without the
         // player_prefs table, so the id alone must not be enough to accept a file.
         ASSERT_TRUE(ExecSql(file, "PRAGMA application_id=1397903430; PRAGMA user_version=1;"
                                   "CREATE TABLE other (a);"));
     },
     "missing or malformed"},
};

class DamagedStore : public ::testing::TestWithParam<DamagedCase> {};

// Runs once for each kind of damage. Opening has to succeed even so: the bad file is renamed, an
// empty store takes its place, and a single error tells the player where the old data went.
TEST_P(DamagedStore, IsMovedAsideWithAnErrorNamingBothPathsAndAFreshStoreStarts) {
    TempFolder folder;
    const auto file = folder.StoreFile();
    // A bystander in the same folder, checked later to show that moving the store aside touches
    // nothing else.
    WriteFile(folder.path() / "other.txt", "untouched");
    GetParam().damage(file);
    // Read before Open, since afterwards this path belongs to the fresh store.
    const std::string damagedBytes = ReadFile(file);

    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
    EXPECT_FALSE(PlayerPrefs::HasKey("key1"));

    // The damaged file is kept, byte for byte, under a new name in the same folder.
    std::filesystem::path moved;
    // Files ending in -wal and -shm may be moved along with the database. They are passed over so
    // that the comparison is made with the main file.
    for (const auto& name : folder.FileNames())
        if (name.find(".damaged-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            moved = folder.path() / name;
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(ReadFile(moved), damagedBytes);
    EXPECT_EQ(ReadFile(folder.path() / "other.txt"), "untouched");

    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    // Exactly one error was logged, and its text must hold the old path, the new path and the
    // reason together.
    const std::string error = log.Records().back().text;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(moved.string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reasonFragment), std::string::npos) << error;

    // The fresh store works and persists.
    PlayerPrefs::SetInt("fresh", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    LogCapture second;
    ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
    // The replacement must open without complaint; otherwise each start of the game would move
    // another file aside.
    EXPECT_EQ(second.Count(LogLevel::Error), 0u);
    PlayerPrefs::Close();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStore, ::testing::ValuesIn(DamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerPrefs, ASecondDamagedFileGetsItsOwnName) {
    TempFolder folder;
    for (int round = 0; round < 2; ++round) {
        // In the second round the store opened by the first is still in use, so it is closed
        // before its file is overwritten.
        PlayerPrefs::Close();
        // The rounds write different content, all 'A' and then all 'B', and neither is a database.
        WriteFile(folder.StoreFile(), std::string(4096, static_cast<char>('A' + round)));
        LogCapture log;
        ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
    }
    PlayerPrefs::Close();
    int moved = 0;
    // Counts all names with the marker. If the second move had reused the first name, one damaged
    // file would have replaced the other and the count would be 1.
    for (const auto& name : folder.FileNames())
        moved += name.find(".damaged-") != std::string::npos;
    EXPECT_EQ(moved, 2);
}

TEST(PlayerPrefs, RowsOfAnUnexpectedKindAreReportedAndKeptOnDisk) {
    OpenStore store;
    PlayerPrefs::SetInt("good", 1);
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    // Adds a row whose text value does not fit its type, while the store is closed, so that the
    // next Open is the one to meet it.
    ASSERT_TRUE(
        ExecSql(store.folder.StoreFile(), "INSERT INTO player_prefs VALUES ('odd', 1, 'not a number')"));
    LogCapture log;
    PlayerPrefs::Open(store.folder.path());
    EXPECT_EQ(PlayerPrefs::GetInt("good"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("odd"));
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "'odd'"));
    PlayerPrefs::SetInt("more", 2);
    PlayerPrefs::Save();
    // The save of another key must leave the unreadable row alone. A save that rewrote the whole
    // table from memory would lose it, since "odd" was not loaded.
    EXPECT_EQ(QuerySql(store.folder.StoreFile(), "SELECT value FROM player_prefs WHERE key = 'odd'"),
              "not a number");
}

// ---- encrypted entries ----

class EncryptedEntries : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives 32 different bytes: 1, 8, 15 and so on up to 31 * 7 + 1 = 218, which still fits in
        // a byte.
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    // The key is static state, so without this a later test would find one already set.
    void TearDown() override { engine::PrefsEncryption::ClearKey(); }
    std::array<std::uint8_t, 32> key{};
    OpenStore store;
};

// SetUp only fills the array; a test that wants the key passes it to SetCustomKey itself.
TEST_F(EncryptedEntries, WithoutAKeyEveryCallFailsClearly) {
    engine::PrefsEncryption::ClearKey();
    engine::PrefsEncryption::SetKeyEnvironmentVariable(KeyVariable);
    try {
        PlayerPrefs::SetEncryptedString("secret", "v");
        FAIL() << "no error";
    } catch (const engine::PrefsError& e) {
        EXPECT_NE(std::string(e.what()).find("no encryption key is configured"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(KeyVariable), std::string::npos) << "names where to set one";
    }
    // Reading fails in the same way even though nothing is stored under this name, so a missing
    // key is not mistaken for a missing entry.
    EXPECT_THROW(PlayerPrefs::GetEncryptedString("secret"), engine::PrefsError);
    // The failed write must not leave an entry behind, neither empty nor in plain text.
    EXPECT_FALSE(PlayerPrefs::HasKey("secret"));
}

TEST_F(EncryptedEntries, RoundTripWithAFreshNoncePerWrite) {
    engine::PrefsEncryption::SetCustomKey(key);
    PlayerPrefs::SetEncryptedString("secret", "gold=100");
    PlayerPrefs::Save();
    const std::string first =
        QuerySql(store.folder.StoreFile(), "SELECT value FROM player_prefs WHERE key='secret'");
    PlayerPrefs::SetEncryptedString("secret", "gold=100");
    PlayerPrefs::Save();
    const std::string second =
        QuerySql(store.folder.StoreFile(), "SELECT value FROM player_prefs WHERE key='secret'");
    // The same text under the same key must look different on disk each time, or the file would
    // show that a value had not changed.
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("gold"), std::string::npos);
    store.Reopen();
    EXPECT_EQ(PlayerPrefs::GetEncryptedString("secret"), "gold=100");
    // To the plain getter an encrypted entry is of another kind, so it returns the default and not
    // the encrypted bytes.
    EXPECT_EQ(PlayerPrefs::GetString("secret", "plain"), "plain"); // not readable as a plain entry
    EXPECT_EQ(PlayerPrefs::GetEncryptedString("absent", "d"), "d");
}

// Adds three bad rows next to a good one: the same bytes under another name, the bytes with one
// bit changed, and a value of only two bytes. All three must end in the same kind of error and not
// in a default or a wrong text.
TEST_F(EncryptedEntries, TamperedMovedOrForeignEntriesReadAsErrors) {
    engine::PrefsEncryption::SetCustomKey(key);
    PlayerPrefs::SetEncryptedString("secret", "gold=100");
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    const auto file = store.folder.StoreFile();
    std::string flipped = QuerySql(file, "SELECT value FROM player_prefs WHERE key='secret'");
    flipped[30] = static_cast<char>(flipped[30] ^ 0x20); // one bit of the ciphertext
    std::string hex;
    // Spells the bytes as hexadecimal for an SQL blob literal: 0xA7 becomes "a7". The loop
    // variable is unsigned so that c >> 4 stays between 0 and 15; a negative char would index
    // outside the digits.
    for (unsigned char c : flipped)
        hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    // The 'moved' row is an exact copy under a new name. It can only be refused if the encrypted
    // value is tied to the name it was written for.
    ASSERT_TRUE(ExecSql(
        file, "INSERT INTO player_prefs SELECT 'moved', type, value FROM player_prefs WHERE key='secret';"
              "INSERT INTO player_prefs VALUES ('flipped', 3, x'" +
                  hex +
                  "');"
                  "INSERT INTO player_prefs VALUES ('short', 3, x'0102');"));
    PlayerPrefs::Open(store.folder.path());
    for (const char* k : {"moved", "flipped", "short"}) {
        try {
            PlayerPrefs::GetEncryptedString(k);
            ADD_FAILURE() << k << " read without error";
        } catch (const engine::PrefsError& e) {
            EXPECT_NE(std::string(e.what()).find("altered or written with another key"), std::string::npos);
        }
    }
    std::array<std::uint8_t, 32> other = key;
    // One changed bit is enough to make it another key.
    other[0] ^= 1;
    engine::PrefsEncryption::SetCustomKey(other);
    EXPECT_THROW(PlayerPrefs::GetEncryptedString("secret"), engine::PrefsError);
    engine::PrefsEncryption::SetCustomKey(key);
    // With the right key back the entry reads again, so the failed attempt did not alter it.
    EXPECT_EQ(PlayerPrefs::GetEncryptedString("secret"), "gold=100");
}

TEST(PrefsEncryption, TheKeyIsReadFromTheEnvironmentOrTheKeyFileAndNeverShown) {
    TempFolder folder;
    std::array<std::uint8_t, 32> out{};
    // 64 hexadecimal digits for 32 bytes. The digit pairs differ, so checking out[1] and out[31]
    // also shows that the bytes land in the right order.
    const std::string hex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    setenv(KeyVariable, hex.c_str(), 1);
    engine::PrefsEncryption::SetKeyEnvironmentVariable("");
    EXPECT_FALSE(engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out)) << "no variable named yet";
    engine::PrefsEncryption::SetKeyEnvironmentVariable(KeyVariable);
    unsetenv(KeyVariable);
    // With the variable named but unset, and no key file yet, the result is false and not an
    // error: having no key is a normal state.
    EXPECT_FALSE(engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out));

    // The line break that an editor leaves at the end of the file must not count as part of the
    // key.
    WriteFile(folder.path() / engine::PrefsEncryption::KeyFileName, hex + "\n");
    ASSERT_TRUE(engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out));
    EXPECT_EQ(out[1], 0x11);
    EXPECT_EQ(out[31], 0xff);

    setenv(KeyVariable, std::string(64, 'a').c_str(), 1);
    ASSERT_TRUE(engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out)); // the environment wins
    EXPECT_EQ(out[1], 0xaa);

    // Keeps the length of 64 and only replaces the first two digits, so it is the characters that
    // are refused and not the length.
    const std::string badKey = "zz" + hex.substr(2);
    setenv(KeyVariable, badKey.c_str(), 1);
    try {
        engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out);
        ADD_FAILURE() << "no error";
    } catch (const engine::PrefsError& e) {
        EXPECT_NE(std::string(e.what()).find(KeyVariable), std::string::npos);
        // Error messages end up in logs, so the text may name the variable but must not repeat its
        // value.
        EXPECT_EQ(std::string(e.what()).find(badKey), std::string::npos);
    }
    // The environment is asked first, so it has to be cleared before the key file is tried again.
    unsetenv(KeyVariable);

    // Only 40 of the 64 digits: here the length is wrong, and the message must name the file
    // without quoting what is in it.
    WriteFile(folder.path() / engine::PrefsEncryption::KeyFileName, hex.substr(0, 40));
    try {
        engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out);
        ADD_FAILURE() << "no error";
    } catch (const engine::PrefsError& e) {
        EXPECT_NE(std::string(e.what()).find("prefs.key"), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find(hex.substr(0, 40)), std::string::npos);
    }
}

// ---- attacks on the store: a second process, damage, a full disk, the key file ----

TEST(PlayerPrefs, ASecondProcessOnTheSameStoreIsRefusedUntilTheFirstIsGone) {
    TempFolder folder;
    PlayerPrefs::Close();
    // The child sends one byte through this pipe when its Open has returned, so the parent does
    // not have to guess how long to wait.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        engine::Log::SetConsoleEnabled(false);
        const char opened = PlayerPrefs::Open(folder.path()) ? 'y' : 'n';
        // _exit ends the child without exit handlers, so it does not run the parent's test
        // clean-up a second time.
        if (write(ready[1], &opened, 1) != 1) _exit(1);
        // Keeps the store open in the child until the parent kills it.
        pause();
        _exit(0);
    }
    char opened = 0;
    // Blocks until the child has tried to open the store. Without this the parent might get there
    // first and be the one that holds it.
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');
    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Open(folder.path()));
        EXPECT_FALSE(PlayerPrefs::IsOpen());
        EXPECT_TRUE(log.HasFragment(LogLevel::Error, "in use by another running copy of the game (process " +
                                                         std::to_string(pid) + ")"));
        EXPECT_NE(PlayerPrefs::WriteProblem().find("in use"), std::string::npos);
    }
    // SIGKILL leaves the child no chance to close the store or remove anything, just as in a
    // crash.
    kill(pid, SIGKILL);
    // Waiting makes sure the process is really gone, and its locks with it, before the store is
    // opened again.
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(PlayerPrefs::Open(folder.path())); // a killed holder leaves no stale lock
    PlayerPrefs::Close();
}

// A store of 100 entries, written and closed (everything in the main file).
void WriteHundredEntries(const std::filesystem::path& folder) {
    PlayerPrefs::Open(folder);
    for (int i = 0; i < 100; ++i) {
        char key[8];
        // Three digits give all keys the same width, k000 to k099, so that the index test can
        // replace one by another text of equal length.
        std::snprintf(key, sizeof key, "k%03d", i);
        PlayerPrefs::SetInt(key, i);
    }
    PlayerPrefs::Close();
}

// Overwrites bytes of the key index's page in the main file: `at` finds where inside the page.
void DamageKeyIndex(const std::filesystem::path& file,
                    const std::function<std::size_t(const std::string&)>& at, const std::string& bytes) {
    // SQLite tells at which page the index starts. atol gives 0 for text that is not a number,
    // which the check on page below turns into a failure.
    const long page =
        std::atol(QuerySql(file, "SELECT rootpage FROM sqlite_schema WHERE type = 'index'").c_str());
    const std::size_t pageSize = std::stoul(QuerySql(file, "PRAGMA page_size"));
    std::string data = ReadFile(file);
    ASSERT_GT(page, 0);
    ASSERT_GE(data.size(), static_cast<std::size_t>(page) * pageSize);
    // Pages are numbered from 1, so page 3 of 4096 bytes would start at offset 8192.
    std::string content = data.substr(static_cast<std::size_t>(page - 1) * pageSize, pageSize);
    const std::size_t offset = at(content);
    // The callback reports npos when it does not find its text in the page; used as an offset,
    // that would write at a wrong place.
    ASSERT_NE(offset, std::string::npos);
    // Replaces as many bytes as it writes, so the file keeps its size and nothing after the spot
    // shifts.
    data.replace(static_cast<std::size_t>(page - 1) * pageSize + offset, bytes.size(), bytes);
    WriteFile(file, data);
}

TEST(PlayerPrefs, DamageToTheKeyIndexIsFoundAtOpenThoughTheQuickCheckPasses) {
    TempFolder folder;
    WriteHundredEntries(folder.path());
    // A key inside the index renamed: the index no longer matches the table.
    DamageKeyIndex(
        folder.StoreFile(), [](const std::string& page) { return page.find("k050"); }, "a050");
    // Proves the premise: quick_check does not compare index entries with the table, so it misses
    // the renamed key. Open must look further to find it.
    ASSERT_EQ(QuerySql(folder.StoreFile(), "PRAGMA quick_check"), "ok");
    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "not a valid preferences database"));
    const std::vector<std::string> names = folder.FileNames();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find(".damaged-") != std::string::npos; }),
              1);
    PlayerPrefs::SetInt("CurrentLevel", 3);
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
}

// The damage is done behind an open store, so Open cannot notice it and the save has to recover by
// itself.
TEST(PlayerPrefs, AStoreFoundDamagedWhileWritingIsMovedAsideAndWrittenAnewFromMemory) {
    TempFolder folder;
    WriteHundredEntries(folder.path());
    ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
    // The index page's type byte broken after the open: the next write that reads it fails.
    DamageKeyIndex(
        folder.StoreFile(), [](const std::string&) { return std::size_t{0}; }, std::string(1, '\x01'));
    LogCapture log;
    PlayerPrefs::SetInt("k007", 700);
    // A new key, unlike k007, needs an entry in the index, so this write has to go through the
    // broken page.
    PlayerPrefs::SetInt("CurrentLevel", 4);
    // The save still reports success, because the values did reach a file: the new one.
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "found damaged while saving"));
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "written anew from the values in memory"));
    EXPECT_EQ(PlayerPrefs::WriteProblem(), "");
    PlayerPrefs::Close();
    EXPECT_EQ(QuerySql(folder.StoreFile(), "PRAGMA integrity_check"), "ok");
    ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 4);
    EXPECT_EQ(PlayerPrefs::GetInt("k007"), 700);
    // This entry was not changed after the open. Finding it shows that the new file got everything
    // in memory and not only the pending changes.
    EXPECT_EQ(PlayerPrefs::GetInt("k099"), 99);
    PlayerPrefs::Close();
}

// Files of this process may not grow past `bytes` while it lives (a full disk, as the writer sees it).
class FileSizeLimit {
public:
    // Growing a file past the limit normally ends the process with SIGXFSZ. With the signal
    // ignored the write fails with EFBIG instead, which the code under test can report.
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_old);
        rlimit limit = _old;
        // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the
        // soft one again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &_old); }

private:
    rlimit _old{};
};

TEST(PlayerPrefs, AFullDiskIsReportedWithItsCauseAndTheWriteIsRetried) {
    TempFolder folder;
    {
        // The limit lasts until the end of the block, where the destructor lifts it before the
        // next save is tried.
        FileSizeLimit full(0);
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Open(folder.path())); // a fresh store cannot even be created
        EXPECT_TRUE(log.HasFragment(LogLevel::Error, std::strerror(EFBIG))); // the cause, not ROLLBACK's
        EXPECT_FALSE(log.HasFragment(LogLevel::Error, "rollback"));
        EXPECT_NE(PlayerPrefs::WriteProblem().find(std::strerror(EFBIG)), std::string::npos);
        PlayerPrefs::SetInt("CurrentLevel", 4);
        EXPECT_FALSE(PlayerPrefs::Save());
    }
    // No Open is called here: Save itself tries the folder again. Unlike an explicit Open it keeps
    // the values set in the meantime.
    EXPECT_TRUE(PlayerPrefs::Save()); // room again: the store opens, keeping what was set meanwhile
    EXPECT_EQ(PlayerPrefs::WriteProblem(), "");
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(folder.path()));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 4);

    // During play: the write fails, the value stays pending and in memory, the next save writes it.
    {
        // The store exists and is open this time, so the failure comes from writing a change and
        // not from creating the file.
        FileSizeLimit full(1);
        LogCapture log;
        PlayerPrefs::SetInt("CurrentLevel", 5);
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_TRUE(log.HasFragment(LogLevel::Error, "failed: disk I/O error"));
        EXPECT_NE(PlayerPrefs::WriteProblem(), "");
        EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 5);
        // A background save cannot get past the limit either, so its ticket must not be reported
        // as durable.
        EXPECT_FALSE(PlayerPrefs::IsDurable(PlayerPrefs::SaveInBackground()));
    }
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(PlayerPrefs::WriteProblem(), "");
    PlayerPrefs::Close();
    EXPECT_EQ(QuerySql(folder.StoreFile(), "SELECT value FROM player_prefs WHERE key = 'CurrentLevel'"), "5");
}

// Each request covers the values as they were when it was made, and its ticket tells later whether
// they are on disk.
TEST(PlayerPrefs, BackgroundWritesKeepTheirOrderAndAreDurableWhenSaidSo) {
    OpenStore store;
    PlayerPrefs::SetInt("CurrentLevel", 1);
    const PlayerPrefs::SaveTicket first = PlayerPrefs::SaveInBackground();
    PlayerPrefs::SetInt("CurrentLevel", 2);
    PlayerPrefs::SetString("record", "_levelWinCount!1;");
    const PlayerPrefs::SaveTicket second = PlayerPrefs::SaveInBackground();
    PlayerPrefs::SetInt("CurrentLevel", 3); // set after the request: not part of it
    EXPECT_GT(second, first);
    // Only the later ticket is waited for. As writes keep their order, the earlier one must then
    // be durable too.
    EXPECT_TRUE(PlayerPrefs::WaitUntilWritten(second));
    EXPECT_TRUE(PlayerPrefs::IsDurable(first));
    const auto file = store.folder.StoreFile();
    // The file shows 2 although memory already holds 3, so the background write used the values
    // from the time of the request.
    EXPECT_EQ(QuerySql(file, "SELECT value FROM player_prefs WHERE key = 'CurrentLevel'"), "2");
    EXPECT_EQ(QuerySql(file, "SELECT value FROM player_prefs WHERE key = 'record'"), "_levelWinCount!1;");
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(QuerySql(file, "SELECT value FROM player_prefs WHERE key = 'CurrentLevel'"), "3");
    PlayerPrefs::Close();
    EXPECT_EQ(PlayerPrefs::SaveInBackground(), 0u); // no store: nothing will be written
}

TEST(PlayerPrefs, ANewDataFolderAndStoreArePrivate) {
    TempFolder folder;
    // This folder does not exist yet, so Open has to create it and its permissions are the store's
    // own choice.
    const auto data = folder.path() / "GameData";
    ASSERT_TRUE(PlayerPrefs::Open(data));
    PlayerPrefs::SetInt("CurrentLevel", 1);
    PlayerPrefs::Save();
    struct stat st {};
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: 0700 lets only the owner enter
    // the folder, and 0600 below lets only the owner read or write the store.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((data / PlayerPrefs::FileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PlayerPrefs::Close();
}

TEST(PrefsEncryption, AKeyFileThatIsNotAPrivateRegularFileIsReportedForWhatItIs) {
    TempFolder folder;
    engine::PrefsEncryption::SetKeyEnvironmentVariable(KeyVariable);
    // A key in the environment would win over the file, and the file's checks would not be
    // reached.
    unsetenv(KeyVariable);
    const auto keyFile = folder.path() / engine::PrefsEncryption::KeyFileName;
    std::array<std::uint8_t, 32> out{};
    WriteFile(keyFile, std::string(64, 'b'));
    // Set explicitly, because the mode of a new file depends on the umask of whoever runs the
    // tests.
    chmod(keyFile.c_str(), 0644);
    {
        LogCapture log;
        // Loose permissions lead to a warning only; the key is still used.
        EXPECT_TRUE(engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out));
        EXPECT_TRUE(log.HasFragment(LogLevel::Warning, "can be read by other users (mode 0644)"));
    }
    chmod(keyFile.c_str(), 0600);
    {
        LogCapture log;
        EXPECT_TRUE(engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out));
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    }
    // Returns the message of the error, or "no error", so that a missing exception shows up as a
    // failed search in the checks below.
    auto error = [&] {
        try {
            engine::PrefsEncryption::ReadConfiguredKey(folder.path(), out);
        } catch (const engine::PrefsError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    std::filesystem::remove(keyFile);
    // Opening a pipe for reading normally waits until someone writes to it, so a reader that did
    // not guard against this would hang here.
    ASSERT_EQ(mkfifo(keyFile.c_str(), 0600), 0);
    EXPECT_NE(error().find("is not a regular file"), std::string::npos); // and no wait for a writer
    std::filesystem::remove(keyFile);
    std::filesystem::create_directory(keyFile);
    EXPECT_NE(error().find("is a folder"), std::string::npos);
    std::filesystem::remove(keyFile);
    // The link points to its own name, so following it has no end and the system answers with
    // ELOOP.
    std::filesystem::create_symlink("prefs.key", keyFile);
    EXPECT_NE(error().find(std::strerror(ELOOP)), std::string::npos);
    // The message has to give the real cause and must not blame the digits of a key that could not
    // be read.
    EXPECT_EQ(error().find("64 hexadecimal digits"), std::string::npos);
}

} // namespace
