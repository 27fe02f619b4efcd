/*
 * Stores a session as text, one JSON object per line: a header, then events and world checks in
 * frame order, then an end line. A RecordingWriter is used in the order Open, WriteHeader, Event
 * and Check while frames run, and Close; the last four write through Line. ReadRecording sends the
 * lines back through ReadHeader, ReadBody and ReadEnd, whose helpers throw Bad for the first thing
 * wrong. Keys are listed separately on both sides, so a change to the format has to be made in the
 * writer and the reader together.
 */
#include "app/Recording.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <set>
#include <string_view>

#include "platform/core/Log.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::size_t MaxLineBytes = 1 << 20;
constexpr float MinFrameTime = 0.0001f, MaxFrameTime = 1.0f / 3.0f;
constexpr long long MaxScreenSide = 16384;
constexpr long long MaxFrame = INT_MAX / 2;

// A problem with the line being read; the reader adds the file and line.
struct Bad {
    std::string what;
};

// Bad does not derive from std::exception, so it passes by the handler for parser errors and
// reaches the one in ReadRecording that knows the line. [[noreturn]] lets callers go on as if the
// tested condition held.
[[noreturn]] void Fail(std::string what) {
    throw Bad{std::move(what)};
}

const Json& Need(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) Fail(std::string("missing \"") + key + "\"");
    return *it;
}

void OnlyKeys(const Json& j, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (std::string_view a : allowed)
            known = known || key == a;
        if (!known) Fail("unknown key \"" + key.substr(0, 40) + "\"");
    }
}

// 3.0 is refused, because the parser stores it as a floating-point value. A number above LLONG_MAX
// is held as unsigned and would turn negative in get<long long>, so it is caught first. The bounds
// are inclusive, and callers choose them to fit the type they cast the result to.
long long Integer(const Json& j, const char* what, long long lo, long long hi) {
    if (!j.is_number_integer() || (j.is_number_unsigned() && j.get<unsigned long long>() > LLONG_MAX))
        Fail(std::string("\"") + what + "\" is not a whole number");
    const long long v = j.get<long long>();
    if (v < lo || v > hi)
        Fail(std::string("\"") + what + "\" is " + std::to_string(v) + ", outside " + std::to_string(lo) +
             " to " + std::to_string(hi));
    return v;
}

float Number(const Json& j, const char* what) {
    if (!j.is_number()) Fail(std::string("\"") + what + "\" is not a number");
    const double v = j.get<double>();
    // The limit lies a little under the largest float, about 3.4e38, so the cast below cannot
    // overflow to infinity.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) Fail(std::string("\"") + what + "\" is out of range");
    return static_cast<float>(v);
}

std::string Text(const Json& j, const char* what) {
    if (!j.is_string()) Fail(std::string("\"") + what + "\" is not a string");
    return j.get<std::string>();
}

void Pair(const Json& j, const char* what, float& a, float& b) {
    if (!j.is_array() || j.size() != 2) Fail(std::string("\"") + what + "\" is not a pair [x, y]");
    a = Number(j[0], what);
    b = Number(j[1], what);
}

WorldHash ReadCheck(const Json& j) {
    if (!j.is_object()) Fail("\"check\" is not an object of hashes");
    WorldHash h;
    for (std::size_t i = 0; i < WorldHash::PartNames.size(); ++i) {
        const char* name = WorldHash::PartNames[i];
        const Json& part = Need(j, name);
        if (!part.is_string() || !ParseHashText(part.get<std::string>(), h.parts[i]))
            Fail(std::string("check part \"") + name + "\" is not 16 hexadecimal digits");
    }
    // With every known name already found, a different size can only mean extra names.
    if (j.size() != WorldHash::PartNames.size()) Fail("\"check\" has parts this game does not know");
    return h;
}

OrderedJson CheckJson(const WorldHash& h) {
    OrderedJson j = OrderedJson::object();
    for (std::size_t i = 0; i < WorldHash::PartNames.size(); ++i)
        j[WorldHash::PartNames[i]] = HashText(h.parts[i]);
    return j;
}

engine::PlayerPrefs::PlainEntry ReadStoreEntry(const Json& j) {
    using Kind = engine::PlayerPrefs::PlainEntry::Kind;
    if (!j.is_object()) Fail("a \"store\" entry is not an object");
    OnlyKeys(j, {"key", "int", "float", "text"});
    engine::PlayerPrefs::PlainEntry e;
    e.key = Text(Need(j, "key"), "key");
    // OnlyKeys and Need leave "key" plus some of three value names, so a size of 2 means exactly
    // one value: an entry with key, int and float has 3 and fails, a lone key has 1. That is what
    // lets the last branch below read "text" without looking for it.
    if (j.size() != 2)
        Fail("store entry \"" + e.key.substr(0, 40) + "\" needs exactly one of int, float, text");
    if (j.contains("int")) {
        e.kind = Kind::Int;
        e.intValue = static_cast<std::int32_t>(Integer(j["int"], "int", INT32_MIN, INT32_MAX));
    } else if (j.contains("float")) {
        e.kind = Kind::Float;
        e.floatValue = Number(j["float"], "float");
    } else {
        e.kind = Kind::String;
        e.text = Text(j["text"], "text");
    }
    return e;
}

RecordingHeader ReadHeader(const Json& j) {
    if (!j.contains("recording") || j["recording"] != "shieldrun")
        Fail("not a Shield Run recording (the first line has no \"recording\": \"shieldrun\")");
    const long long version = Integer(Need(j, "version"), "version", 1, INT_MAX);
    if (version > RecordingVersion)
        Fail("version " + std::to_string(version) + " is newer than this game reads (" +
             std::to_string(RecordingVersion) + ")");
    // Comes after the version test: a newer format may bring new keys, and the message should then
    // name the version, not an unknown key.
    OnlyKeys(j, {"recording", "version", "seed", "scene", "frame_time", "screen", "check_every", "assets",
                 "random", "skip_cutscene", "store"});
    RecordingHeader h;
    h.seed = static_cast<std::uint32_t>(Integer(Need(j, "seed"), "seed", 0, UINT32_MAX));
    h.scene = Text(Need(j, "scene"), "scene");
    if (h.scene.empty()) Fail("\"scene\" is empty");
    h.frameTime = Number(Need(j, "frame_time"), "frame_time");
    if (!(h.frameTime >= MinFrameTime && h.frameTime <= MaxFrameTime))
        Fail("\"frame_time\" is outside 0.0001 to 1/3 seconds");
    const Json& screen = Need(j, "screen");
    if (!screen.is_array() || screen.size() != 2) Fail("\"screen\" is not a pair [width, height]");
    h.screenWidth = static_cast<int>(Integer(screen[0], "screen", 1, MaxScreenSide));
    h.screenHeight = static_cast<int>(Integer(screen[1], "screen", 1, MaxScreenSide));
    h.checkEvery = static_cast<int>(Integer(Need(j, "check_every"), "check_every", 1, MaxFrame));
    const Json& assets = Need(j, "assets");
    if (!assets.is_string() || !ParseHashText(assets.get<std::string>(), h.assets))
        Fail("\"assets\" is not 16 hexadecimal digits");
    const Json& random = Need(j, "random");
    if (!random.is_string() || !ParseHashText(random.get<std::string>(), h.random))
        Fail("\"random\" is not 16 hexadecimal digits");
    const Json& skip = Need(j, "skip_cutscene");
    if (!skip.is_boolean()) Fail("\"skip_cutscene\" is not true or false");
    h.skipCutScene = skip.get<bool>();
    const Json& store = Need(j, "store");
    if (!store.is_array()) Fail("\"store\" is not a list of entries");
    std::set<std::string> keys;
    for (const Json& entry : store) {
        h.store.push_back(ReadStoreEntry(entry));
        // insert reports false in second for a key already seen. Refusing it here keeps the
        // start-up state from depending on which of two entries is applied last.
        if (!keys.insert(h.store.back().key).second)
            Fail("store key \"" + h.store.back().key.substr(0, 40) + "\" appears twice");
    }
    return h;
}

// Each kind has its own key list, so an "at" on a reload is as wrong as a missing "at" on a press.
// A new kind needs a branch here and a name in RecordingWriter::Event.
RecordedEvent ReadEvent(const Json& j, int frame) {
    using Kind = RecordedEvent::Kind;
    RecordedEvent e;
    e.frame = frame;
    const std::string kind = Text(Need(j, "event"), "event");
    if (kind == "down" || kind == "move" || kind == "up") {
        OnlyKeys(j, {"frame", "event", "at"});
        e.kind = kind == "down" ? Kind::Down : kind == "move" ? Kind::Move : Kind::Up;
        Pair(Need(j, "at"), "at", e.x, e.y);
    } else if (kind == "screen") {
        OnlyKeys(j, {"frame", "event", "size"});
        e.kind = Kind::Screen;
        const Json& size = Need(j, "size");
        if (!size.is_array() || size.size() != 2) Fail("\"size\" is not a pair [width, height]");
        e.width = static_cast<int>(Integer(size[0], "size", 1, MaxScreenSide));
        e.height = static_cast<int>(Integer(size[1], "size", 1, MaxScreenSide));
    } else if (kind == "reload" || kind == "overlay") {
        OnlyKeys(j, {"frame", "event"});
        e.kind = kind == "reload" ? Kind::Reload : Kind::Overlay;
    } else {
        Fail("unknown event \"" + kind.substr(0, 40) + "\" (down, move, up, reload, screen, overlay)");
    }
    return e;
}

RecordedEnd ReadEnd(const Json& j, int lastFrame) {
    if (!j.is_object()) Fail("\"end\" is not an object");
    OnlyKeys(j, {"frames", "level", "outcome", "kills", "check"});
    RecordedEnd end;
    end.frames = static_cast<int>(Integer(Need(j, "frames"), "frames", 1, MaxFrame));
    // frames is a count while the lines carry indexes from 0: after a line for frame 599 the count
    // must be at least 600.
    if (end.frames <= lastFrame)
        Fail("the session ends after " + std::to_string(end.frames) + " frames, before frame " +
             std::to_string(lastFrame) + " of an earlier line");
    end.outcome.level = static_cast<int>(Integer(Need(j, "level"), "level", 1, INT_MAX));
    end.outcome.state = Text(Need(j, "outcome"), "outcome");
    if (end.outcome.state != "waiting" && end.outcome.state != "running" && end.outcome.state != "won" &&
        end.outcome.state != "lost")
        Fail("\"outcome\" is not one of waiting, running, won, lost");
    end.outcome.kills = static_cast<int>(Integer(Need(j, "kills"), "kills", 0, INT_MAX));
    end.outcome.frames = end.frames;
    end.hash = ReadCheck(Need(j, "check"));
    return end;
}

// One line after the header.
void ReadBody(const Json& j, Recording& out, int& lastFrame, bool& ended) {
    // The end line carries no "frame", so it has to be recognised before that key is demanded.
    if (j.contains("end")) {
        OnlyKeys(j, {"end"});
        out.end = ReadEnd(j["end"], lastFrame);
        ended = true;
        return;
    }
    const int frame = static_cast<int>(Integer(Need(j, "frame"), "frame", 0, MaxFrame));
    // An equal frame is fine: several events and a check may share one. Events and checks go to
    // separate lists, so their order relative to each other within a frame is not kept.
    if (frame < lastFrame)
        Fail("frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame) +
             " (lines must be in frame order)");
    lastFrame = frame;
    if (j.contains("check")) {
        OnlyKeys(j, {"frame", "check"});
        out.checks.push_back({frame, ReadCheck(j["check"])});
    } else {
        out.events.push_back(ReadEvent(j, frame));
    }
}

} // namespace

// out is worth reading only after true; after a failure it may hold the lines read up to the bad
// one. error gets the file name, and the line number where one line is to blame.
bool ReadRecording(const std::filesystem::path& file, Recording& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    const std::string name = file.string();
    std::error_code ec;
    // On Linux, opening a folder as a stream can succeed, hence the separate test.
    if (!in || std::filesystem::is_directory(file, ec)) {
        error = name + ": cannot be read";
        return false;
    }
    out = Recording{};
    std::string line;
    int number = 0, lastFrame = 0;
    bool ended = false, headed = false;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        if (line.size() > MaxLineBytes) {
            error = where + "the line is longer than 1 MB";
            return false;
        }
        // Blank lines, also a lone carriage return, are skipped but have been counted, so the
        // number in a message matches an editor's.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            if (ended) Fail("a line after the end line");
            Json j;
            // The inner handler turns the parser's exception into Bad, which leaves that handler
            // and is caught by the outer one, where file and line are put in front.
            try {
                j = Json::parse(line);
            } catch (const Json::exception& e) {
                Fail(std::string("not a JSON line (cut short?): ") + e.what());
            }
            if (!j.is_object()) Fail("not a JSON object");
            if (!headed) {
                out.header = ReadHeader(j);
                headed = true;
            } else {
                ReadBody(j, out, lastFrame, ended);
            }
        } catch (const Bad& bad) {
            error = where + bad.what;
            return false;
        }
    }
    if (!headed) {
        error = name + ": empty, not a recording";
        return false;
    }
    // RecordingWriter adds the end line in Close, so a session that stopped before that is refused
    // even if its other lines can be read.
    if (!ended) {
        error = name + ": ends at line " + std::to_string(number) +
                " without its end line: the recording was cut short (the game did not quit normally)";
        return false;
    }
    return true;
}

bool RecordingWriter::Open(const std::filesystem::path& file, std::string& error) {
    _file = file;
    _failed = false;
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        error = "--record: '" + file.string() + "' is a folder";
        return false;
    }
    _out.open(file, std::ios::binary | std::ios::trunc);
    if (!_out) {
        error = "--record: cannot create '" + file.string() + "'";
        _failed = true;
        return false;
    }
    return true;
}

void RecordingWriter::WriteHeader(const RecordingHeader& h) {
    OrderedJson j;
    j["recording"] = "shieldrun";
    j["version"] = RecordingVersion;
    j["seed"] = h.seed;
    j["scene"] = h.scene;
    // The float is stored as a double and dumped with enough digits to read back unchanged, so the
    // header that ReadHeader returns has the very same step.
    j["frame_time"] = h.frameTime;
    j["screen"] = {h.screenWidth, h.screenHeight};
    j["check_every"] = h.checkEvery;
    j["assets"] = HashText(h.assets);
    j["random"] = HashText(h.random);
    j["skip_cutscene"] = h.skipCutScene;
    OrderedJson store = OrderedJson::array();
    for (const auto& e : h.store) {
        OrderedJson entry;
        entry["key"] = e.key;
        using Kind = engine::PlayerPrefs::PlainEntry::Kind;
        if (e.kind == Kind::Int)
            entry["int"] = e.intValue;
        else if (e.kind == Kind::Float)
            entry["float"] = e.floatValue;
        else
            entry["text"] = e.text;
        store.push_back(std::move(entry));
    }
    j["store"] = std::move(store);
    // Indent -1 keeps the object on one line, as the reader needs. The replace handler writes
    // U+FFFD for bytes that are not UTF-8, where the default would throw.
    Line(j.dump(-1, ' ', false, Json::error_handler_t::replace), true);
}

void RecordingWriter::Event(const RecordedEvent& e) {
    using Kind = RecordedEvent::Kind;
    // Indexed by the number of the Kind, so the order must follow its enumerators, and the words
    // must be those ReadEvent compares with.
    static constexpr const char* names[] = {"down", "move", "up", "reload", "screen", "overlay"};
    OrderedJson j;
    j["frame"] = e.frame;
    j["event"] = names[static_cast<int>(e.kind)];
    if (e.kind == Kind::Down || e.kind == Kind::Move || e.kind == Kind::Up) j["at"] = {e.x, e.y};
    if (e.kind == Kind::Screen) j["size"] = {e.width, e.height};
    // Left in the stream's buffer; the next Check or Close flushes it, which spares a flush per
    // pointer move.
    Line(j.dump(), false);
}

void RecordingWriter::Check(const RecordedCheck& c) {
    OrderedJson j;
    j["frame"] = c.frame;
    j["check"] = CheckJson(c.hash);
    Line(j.dump(), true);
}

bool RecordingWriter::Close(const RecordedEnd& end, std::string& error) {
    OrderedJson e;
    e["frames"] = end.frames;
    e["level"] = end.outcome.level;
    e["outcome"] = end.outcome.state;
    e["kills"] = end.outcome.kills;
    e["check"] = CheckJson(end.hash);
    OrderedJson j;
    j["end"] = std::move(e);
    Line(j.dump(), true);
    if (_out.is_open()) _out.close();
    // One failed line at some point of the session is enough: _failed stays set until the next
    // Open.
    if (_failed) error = "--record: writing '" + _file.string() + "' failed; the recording is incomplete";
    return !_failed;
}

void RecordingWriter::Line(const std::string& text, bool flush) {
    // After the first failure later lines are dropped, so the log gets one error and the file does
    // not go on with a gap in it.
    if (_failed || !_out.is_open()) return;
    _out << text << '\n';
    if (flush) _out.flush();
    // A line that was not flushed may still sit in the buffer, so a full disk can show up here
    // some lines later.
    if (!_out) {
        _failed = true;
        engine::Log::Error("Recording stopped: cannot write '" + _file.string() + "'");
    }
}
