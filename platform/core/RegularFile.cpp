/*
 * Opens a path, checks what was opened, then reads it whole, turning each failure into words in
 * the result. Kind and size come from the open descriptor, so they describe the very file being
 * read even if the path is replaced meanwhile.
 */
#include "platform/core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

RegularFileRead ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    RegularFileRead r;
    auto fail = [&](std::string problem) {
        r.problem = std::move(problem);
        // Drops a partly read buffer, so a failed result carries no content.
        r.bytes.clear();
        return r;
    };
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer before its type could
    // be checked.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        r.missing = error == ENOENT;
        return fail(r.missing ? "file not found" : "cannot be opened: " + std::string(std::strerror(error)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail("cannot be read: " + std::string(std::strerror(errno)));
    if (S_ISDIR(st.st_mode)) return fail("is a folder, not a file");
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
    r.mode = static_cast<unsigned>(st.st_mode & 07777);
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    r.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // One read may return fewer bytes than asked, and bytes appended after fstat are left out.
    while (done < r.bytes.size()) {
        const ssize_t n = ::read(fd, r.bytes.data() + done, r.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot be read: " + std::string(std::strerror(errno)));
        if (n == 0) break; // shrank while reading
        done += static_cast<std::size_t>(n);
    }
    r.bytes.resize(done);
    r.ok = true;
    return r;
}

} // namespace engine
