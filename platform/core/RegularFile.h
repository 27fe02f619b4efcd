#pragma once
// Reading a whole file that must be a regular one (a designer asset, a key file), without ever
// blocking: a FIFO or device in its place is refused, not waited on. Any thread.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

struct RegularFileRead {
    bool ok = false;
    bool missing = false; // no such file (problem says so too)
    std::string bytes;    // the content when ok
    std::string problem;  // why not, in words: "is a folder, not a file", the system's cause, ...
    unsigned mode = 0;    // permission bits of the file when it was opened (e.g. 0644)
};

// Reads `file` when it is a regular file of at most maxBytes bytes.
RegularFileRead ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

} // namespace engine
