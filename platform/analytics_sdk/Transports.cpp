/*
 * Provides the two ways a batch leaves the queue, appending to a local file or posting to an HTTP
 * collector, and parses the collector's address. Both turn the batch into the same text, one JSON
 * object per line, and both answer true only once the whole batch is taken. They open their file
 * or connection at the first send and keep it for later ones. Sends run on one thread; the
 * uploader's mutex is there because Cancel may come from another.
 */
#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

#include "platform/analytics_sdk/AnalyticsClient.h"

namespace engine::analytics {

namespace {

std::string Lines(const std::vector<QueuedEvent>& batch) {
    std::string out;
    for (const auto& e : batch) {
        out += e.body;
        out += '\n';
    }
    return out;
}

class FileExporter final : public Transport {
public:
    // Only stores the path; the file is opened in the first Send, so an unusable path shows up as
    // a failed batch that is retried.
    explicit FileExporter(std::filesystem::path file) : _file(std::move(file)) {}
    ~FileExporter() override {
        if (_fd >= 0) ::close(_fd);
    }

    bool Send(const std::vector<QueuedEvent>& batch, std::string& problem) override {
        if (_fd < 0 && !OpenFile(problem)) return false;
        const std::string text = Lines(batch);
        if (!WriteAll(text, problem)) return false;
        // Without the sync, true could be returned for lines still only in the system's cache, and
        // the queue would then delete its copy. If the sync fails, the whole batch is appended
        // again later, so an id can appear twice in the file.
        if (::fdatasync(_fd) != 0) {
            problem = "cannot sync " + _file.string() + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    std::string Describe() const override { return _file.string(); }

private:
    bool OpenFile(std::string& problem) {
        // O_APPEND places each write at the current end of the file. A newly created file is
        // readable and writable by its owner only.
        _fd = ::open(_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (_fd < 0) {
            problem = "cannot open " + _file.string() + ": " + std::strerror(errno);
            return false;
        }
        // A line cut short by a crash is ended here, so the next event starts a line of its own
        // (the cut event is still queued and comes again whole).
        struct stat st {};
        // The size test also keeps the offset st_size - 1 from going negative on an empty file.
        if (::fstat(_fd, &st) == 0 && st.st_size > 0) {
            // _fd is write-only, so reading the last byte takes a second descriptor. If that
            // fails, last stays a line break and nothing is added.
            const int reader = ::open(_file.c_str(), O_RDONLY | O_CLOEXEC);
            char last = '\n';
            if (reader >= 0) {
                if (::pread(reader, &last, 1, st.st_size - 1) != 1) last = '\n';
                ::close(reader);
            }
            if (last != '\n' && !WriteAll("\n", problem)) return false;
        }
        return true;
    }
    bool WriteAll(std::string_view text, std::string& problem) {
        while (!text.empty()) {
            // write may take only part of the text: if 600 of 1000 bytes go out, the next round
            // writes the other 400. An interrupted call is repeated, and 0 counts as a failure so
            // the loop cannot spin.
            const ssize_t n = ::write(_fd, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                problem = "cannot write " + _file.string() + ": " + std::strerror(errno);
                return false;
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    std::filesystem::path _file;
    int _fd = -1;
};

class HttpUploader final : public Transport {
public:
    HttpUploader(CollectorUrl url, HttpOptions options) : _url(std::move(url)), _options(options) {}

    bool Send(const std::vector<QueuedEvent>& batch, std::string& problem) override {
        // The pointer is used after the mutex is released; holding it through Post would block
        // Cancel until the request ended. The client cannot vanish meanwhile, since only Send
        // itself calls Reset.
        httplib::Client* client = ClientForSend();
        const auto result = client->Post(_url.path.c_str(), Lines(batch), "application/x-ndjson");
        if (!result) {
            problem = "no reply from the collector: " + httplib::to_string(result.error());
            Reset();
            return false;
        }
        // A reply with another status, a redirect such as 302 included, fails the batch but keeps
        // the client for the next try.
        if (result->status < 200 || result->status >= 300) {
            problem = "the collector answered " + std::to_string(result->status);
            return false;
        }
        return true;
    }
    void Cancel() override {
        std::lock_guard lock(_mutex);
        // Before the first send, or after a Reset, there is no client and nothing to stop.
        if (_client) _client->stop();
    }
    std::string Describe() const override { return _url.Text(); }

private:
    httplib::Client* ClientForSend() {
        std::lock_guard lock(_mutex);
        if (!_client) {
            _client = std::make_unique<httplib::Client>(_url.scheme + "://" + _url.host + ":" +
                                                        std::to_string(_url.port));
            // The timeouts are set as whole seconds plus microseconds: 2500 ms becomes 2 s and
            // 500000 µs.
            const auto secs = [](std::chrono::milliseconds ms) {
                return static_cast<time_t>(ms.count() / 1000);
            };
            const auto usecs = [](std::chrono::milliseconds ms) {
                return static_cast<time_t>(ms.count() % 1000 * 1000);
            };
            _client->set_connection_timeout(secs(_options.connectTimeout), usecs(_options.connectTimeout));
            _client->set_read_timeout(secs(_options.readTimeout), usecs(_options.readTimeout));
            // There is no separate write timeout option; the read timeout serves for both.
            _client->set_write_timeout(secs(_options.readTimeout), usecs(_options.readTimeout));
            _client->set_keep_alive(true);
            _client->set_tcp_nodelay(true); // a batch is one request: no waiting for acknowledgements
        }
        return _client.get();
    }
    // After a broken connection, the next send starts from a fresh client.
    void Reset() {
        std::lock_guard lock(_mutex);
        _client.reset();
    }

    CollectorUrl _url;
    HttpOptions _options;
    std::mutex _mutex;
    std::unique_ptr<httplib::Client> _client;
};

} // namespace

std::unique_ptr<Transport> MakeFileExporter(std::filesystem::path file) {
    return std::make_unique<FileExporter>(std::move(file));
}

std::unique_ptr<Transport> MakeHttpUploader(CollectorUrl url, HttpOptions options) {
    return std::make_unique<HttpUploader>(std::move(url), options);
}

std::string CollectorUrl::Text() const {
    return scheme + "://" + host + ":" + std::to_string(port) + path;
}

bool ParseCollectorUrl(std::string_view text, CollectorUrl& out, std::string& problem) {
    const auto fail = [&](const std::string& why) {
        problem = "'" + std::string(text.substr(0, 200)) + "' is not a collector address (" + why +
                  "); expected http://HOST[:PORT][/PATH]";
        return false;
    };
    out = CollectorUrl{};
    const auto sep = text.find("://");
    if (sep == std::string_view::npos) return fail("no scheme");
    out.scheme = std::string(text.substr(0, sep));
    if (out.scheme != "http" && out.scheme != "https") return fail("the scheme must be http or https");
    std::string_view rest = text.substr(sep + 3);
    // With no slash, substr takes the whole rest as host and port, and the path becomes "/".
    const auto slash = rest.find('/');
    std::string_view hostPort = rest.substr(0, slash);
    out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return fail("it holds blanks or control characters");
    // Only the part before the first slash is searched, so an @ in the path is allowed.
    if (hostPort.find('@') != std::string_view::npos)
        return fail("credentials in the address are not accepted");
    const auto colon = hostPort.rfind(':');
    out.port = out.scheme == "https" ? 443 : 80;
    if (colon != std::string_view::npos && hostPort.find(']') == std::string_view::npos) {
        const std::string_view portText = hostPort.substr(colon + 1);
        int port = 0;
        const auto r = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The digits must reach the end of the text: 80x stops early, an empty port after the
        // colon gives an error code, and 0 or 65536 is out of range.
        if (r.ec != std::errc() || r.ptr != portText.data() + portText.size() || port < 1 || port > 65535)
            return fail("bad port");
        out.port = port;
        hostPort = hostPort.substr(0, colon);
    }
    if (hostPort.empty()) return fail("no host");
    out.host = std::string(hostPort);
    return true;
}

} // namespace engine::analytics
