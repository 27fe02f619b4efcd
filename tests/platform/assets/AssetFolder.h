/*
 * Gives a test its own directory under a random name, so that runs side by side do not share
 * files. Tests fill it through Write and pass Root to an AssetDatabase.
 */
#pragma once
// A fresh assets folder in the system temp directory, removed at the end of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class AssetFolder {
public:
    AssetFolder() {
        std::random_device rd;
        _root = std::filesystem::temp_directory_path() /
                ("sr-assets-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(_root);
    }
    ~AssetFolder() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }
    void Write(const std::string& relative, const std::string& text) const {
        const auto path = _root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    const std::filesystem::path& Root() const { return _root; }

private:
    std::filesystem::path _root;
};
