#pragma once
// Test support for the player-prefs store: a fresh temporary data folder per test, and a store
// opened in it that is closed again at the end of the test.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/prefs/PlayerPrefs.h"

namespace testing_support {

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        _path = std::filesystem::temp_directory_path() / ("sr-prefs-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(_path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path StoreFile() const { return _path / engine::PlayerPrefs::FileName; }

    // Every file of the folder, by name.
    std::vector<std::string> FileNames() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(_path))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path _path;
};

// A data folder with the store open in it for the test's lifetime.
class OpenStore {
public:
    OpenStore() { engine::PlayerPrefs::Open(folder.path()); }
    ~OpenStore() { engine::PlayerPrefs::Close(); }
    void Reopen() {
        engine::PlayerPrefs::Close();
        engine::PlayerPrefs::Open(folder.path());
    }
    TempFolder folder;
};

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a database file through a connection of its own (to inspect or damage a store).
inline bool ExecSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The first column of the first row of a query, or "<none>".
inline std::string QuerySql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out = "<none>";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            const void* blob = sqlite3_column_blob(s, 0);
            out.assign(blob ? static_cast<const char*>(blob) : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

} // namespace testing_support
