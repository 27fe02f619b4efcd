/*
 * Parses JSON asset text and copies its members into C++ fields, turning mismatches into an
 * AssetError that names the file and the JSON path. ParseJson builds the document while a parser
 * callback refuses duplicate keys and too deep nesting. A reader then runs Begin, the caller's
 * visit and Finish. The visit's calls go through Take, which looks in the innermost open frame and
 * notes the members it finds in _consumed. Begin and End calls for records and arrays must pair
 * up, because closing an object compares what was asked for with what it holds. A member absent
 * from the JSON leaves its field unchanged.
 */
#include "platform/assets/JsonFieldReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

#include "platform/core/TypeName.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/GameObject.h"

namespace engine::assets {

namespace {

// Decides whether KeyStep may write a key in dotted form. An empty key, a leading digit, or a
// character other than a letter, digit or underscore forces the bracket form.
bool IsIdentifier(std::string_view key) {
    if (key.empty() || std::isdigit(static_cast<unsigned char>(key[0]))) return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Returns 0 to 15, or -1 for a character that is no hex digit, so callers must test the sign
// before combining digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA"; false when the text is neither.
bool ParseHexColor(const std::string& text, Color& out) {
    // Length 7 or 9 leaves an even number of digits after the '#', which is what makes text[i + 1]
    // in the loop below stay inside the string.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 1, so the six-digit form gives an opaque colour.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Two digits make one channel: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    // Written only once all digits have parsed, so a false return leaves out as it was.
    out = Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

// A curve tangent: a number, or "Infinity"/"-Infinity" for a step.
bool ReadTangent(const Json& j, float& out) {
    if (j.is_number()) {
        out = j.get<float>();
        return std::isfinite(out); // a step is spelled "Infinity"
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "Infinity")
            out = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity")
            out = -std::numeric_limits<float>::infinity();
        else
            return false;
        return true;
    }
    return false;
}

// The registered component name of a reference field's type, else its C++ name (for messages only:
// it walks the whole registry).
std::string FieldTypeName(const ReferenceType& type) {
    // Types are matched by their C++ type name, as ReferenceType carries a name string and not a
    // type_index.
    for (const std::string& name : ComponentRegistry::Names())
        if (const ComponentTypeInfo* info = ComponentRegistry::Find(name);
            std::strcmp(info->type.name(), type.typeName) == 0)
            return name;
    return DemangledTypeName(type.typeName);
}

} // namespace

// Appends one object key to a path. "stats" plus "hp" gives stats.hp, an empty parent plus "hp"
// gives just hp, and "stats" plus "max hp" gives stats["max hp"]. Keys in brackets are cut to 40
// bytes by Quote.
std::string KeyStep(std::string_view parentPath, std::string_view key) {
    std::string out(parentPath);
    if (IsIdentifier(key)) {
        if (!out.empty()) out += '.';
        out += key;
    } else {
        out += "[\"";
        out += Quote(key, 40);
        out += "\"]";
    }
    return out;
}

// Steps know only their parent, so the walk collects them from the leaf up to Root and then writes
// them in reverse. Root itself adds no text, so its path is the empty string.
std::string PathArena::Text(Id id) const {
    std::vector<const Step*> chain;
    for (Id at = id; at != Root; at = _steps[at].parent)
        chain.push_back(&_steps[at]);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out = (*it)->isIndex ? IndexStep(out, (*it)->index) : KeyStep(out, (*it)->key);
    return out;
}

// Makes file text fit for a one-line message by escaping control characters. The limit counts
// input bytes, not output: 50 bytes with a limit of 40 give the first 40, then "... (50 bytes)".
std::string Quote(std::string_view text, std::size_t limit) {
    std::string out;
    const std::size_t shown = std::min(text.size(), limit);
    for (std::size_t i = 0; i < shown; ++i) {
        // Without the unsigned cast, bytes from 0x80 up could compare as negative and be escaped
        // as control characters. As it is they pass through, so UTF-8 text stays readable.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

namespace {

// Frames of the containers being parsed: enough to name where a fault is and to find keys twice.
class ParseGuard {
public:
    // Runs inside Json::parse and mirrors the parser's open containers in _frames. Its checks
    // leave by throwing a Fault, with the frames still in place, so that ParseJson can ask Path
    // where the parser stood.
    bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            // The new container is an element of its parent, so it is counted before its own frame
            // is pushed. Counting ahead of the depth check also lets the path name the container
            // being refused.
            CountElement();
            // The outermost container arrives with depth 0, so exactly MaxJsonDepth nested levels
            // are accepted.
            if (depth >= MaxJsonDepth)
                Fail("nested deeper than " + std::to_string(MaxJsonDepth) + " levels of objects and arrays");
            _frames.push_back(Frame{event == Json::parse_event_t::array_start, 0, {}, {}});
            break;
        case Json::parse_event_t::key: {
            Frame& f = _frames.back();
            // The key is stored before the duplicate test so that the reported path ends in the
            // repeated key. The parser would otherwise let one of the two values win silently.
            f.key = parsed.get<std::string>();
            if (!f.keys.insert(f.key).second) Fail("the key '" + Quote(f.key) + "' appears twice");
            break;
        }
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            _frames.pop_back();
            break;
        case Json::parse_event_t::value:
            // Only scalars arrive here; nested containers were counted at their start event.
            CountElement();
            break;
        }
        return true; // keep everything
    }

    // Where the parser is, as a JSON path (the current key or element of every open container).
    // inValue: the innermost array's next element is being read (a number the lexer refused).
    std::string Path(bool inValue = false) const {
        std::string path;
        for (std::size_t i = 0; i < _frames.size(); ++i) {
            const Frame& f = _frames[i];
            // An accepted element is already counted, so its index is count - 1. A refused number
            // was not: in [1, 2, 1e999] the count is still 2, inValue raises it to 3, and the path
            // ends in [2].
            const std::size_t count = f.count + (inValue && i + 1 == _frames.size() ? 1 : 0);
            // A container that has begun no element or key has no current position, so the path
            // stops at the container itself.
            if (f.isArray ? count == 0 : f.keys.empty()) break;
            path = f.isArray ? IndexStep(path, count - 1) : KeyStep(path, f.key);
        }
        return path;
    }

    // Holds only the problem text, as the guard does not know the file. It does not derive from
    // std::exception, so the handlers for Json exceptions cannot catch it.
    struct Fault {
        std::string problem;
    };

private:
    // One open container. An array uses count and an object uses key and keys; the key set lasts
    // only until its object closes, so the same key may appear in different objects.
    struct Frame {
        bool isArray;
        std::size_t count; // elements begun so far (arrays)
        std::string key;   // the current key (objects)
        std::set<std::string> keys;
    };
    // Does nothing at document level or inside an object, where the current key already names the
    // place.
    void CountElement() {
        if (!_frames.empty() && _frames.back().isArray) ++_frames.back().count;
    }
    [[noreturn]] void Fail(std::string problem) { throw Fault{std::move(problem)}; }

    std::vector<Frame> _frames;
};

// nlohmann's message without its "[json.exception.parse_error.101] " prefix.
std::string ParserMessage(const Json::exception& e) {
    // The prefix is cut only when the message starts with it; rfind with position 0 tests just the
    // beginning. The + 2 skips the bracket and the space.
    std::string what = e.what();
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        what = what.substr(close + 2);
    // The parser can cite raw input in its message, so it is escaped and capped like other file
    // text.
    return Quote(what, 200);
}

} // namespace

// Parses a whole document, accepting comments, or throws AssetError. The guard lives outside the
// try block because the handlers still need its frames after parsing has been abandoned.
Json ParseJson(const std::string& file, std::string_view text) {
    ParseGuard guard;
    try {
        // std::ref is required: the parser keeps its callback by value, so a plain guard would be
        // copied and the frames read in the handlers would stay empty.
        return Json::parse(text, std::ref(guard), true, /*ignore_comments=*/true);
    } catch (const ParseGuard::Fault& f) {
        std::string path = guard.Path();
        throw AssetError(file, path, f.problem);
    } catch (const Json::out_of_range& e) {
        // This handler must precede the one for Json::exception, its base class. The number was
        // refused before its value event, hence Path(true).
        throw AssetError(file, guard.Path(true), "a number is out of range: " + ParserMessage(e));
    } catch (const Json::exception& e) {
        throw AssetError(file, "", "malformed JSON: " + ParserMessage(e));
    }
}

// Indices are zero-based: "waves" and 2 give waves[2].
std::string IndexStep(std::string_view parentPath, std::size_t index) {
    return std::string(parentPath) + "[" + std::to_string(index) + "]";
}

// Gives the "got ..." half of messages. Strings are quoted with a length limit and containers only
// summarised, so a large value cannot flood the message.
std::string Describe(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return j.get<bool>() ? "true" : "false";
    case Json::value_t::string:
        return "the string \"" + Quote(j.get_ref<const std::string&>()) + "\"";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "the number " + j.dump();
    case Json::value_t::array:
        return "an array of " + std::to_string(j.size());
    case Json::value_t::object:
        return "an object";
    default:
        return "an unsupported value";
    }
}

// ---------------------------------------------------------------- frames and paths

void JsonFieldReader::Begin(const Json& object, const std::string& file, BasePath basePath,
                            const ReferenceRoots* refs, std::string_view what,
                            std::initializer_list<std::string_view> reserved) {
    // The file name, the what text, the roots and the JSON nodes are kept as pointers or views,
    // not copies. They must outlive the whole Read call.
    _file = &file;
    _basePath = basePath;
    _what = what;
    _refs = refs;
    // A read that threw never reached Finish, so its leftovers are dropped here before the reader
    // is used again.
    _frames.clear();
    _consumed.clear();
    if (!object.is_object())
        throw AssetError(file, basePath.Text(), "expected an object of fields, got " + Describe(object));
    // The root frame's share of _consumed starts at 0, which puts the reserved keys added next
    // into it.
    _frames.push_back(Frame{&object, false, 0, 0, {}});
    // Reserved keys count as already asked for. Absent ones are not recorded, because
    // CheckUnknownKeys compares the number of entries with the object's size.
    for (std::string_view key : reserved)
        if (auto it = object.find(key); it != object.end()) _consumed.push_back(&*it);
}

// Expects every record and array to be closed again, leaving only the root frame and its own
// entries in _consumed.
void JsonFieldReader::Finish() {
    CheckUnknownKeys(_frames.front(), _what);
    _frames.clear();
}

// Finds the next value for a field. In an object it looks up name and returns null when absent; in
// an array it ignores name and hands out elements in order. The leaf is also kept in _lastLeaf for
// CheckRange and Unexpected. It holds a view of name, so that text must stay alive while the leaf
// is in use.
const Json* JsonFieldReader::Take(std::string_view name, Step& leaf) {
    Frame& f = _frames.back();
    _lastFound = true;
    if (f.isArray) {
        leaf = _lastLeaf = Step{{}, f.next, Step::Index};
        if (f.next >= f.node->size()) Fail(leaf, "array visited past its end");
        return &(*f.node)[f.next++];
    }
    leaf = _lastLeaf = Step{name, 0, Step::Key};
    auto it = f.node->find(name);
    if (it == f.node->end()) {
        _lastFound = false;
        return nullptr;
    }
    const Json* v = &*it;
    // A member is recorded once even if visited twice. Otherwise, with members a and b, reading a
    // twice would make two entries, match the object's size and hide the unknown b.
    if (std::find(_consumed.begin() + static_cast<std::ptrdiff_t>(f.consumedStart), _consumed.end(), v) ==
        _consumed.end())
        _consumed.push_back(v);
    return v;
}

// Entries are distinct members of this object, so equal counts prove that nothing is unknown and
// the search can be skipped. Otherwise the first member without an entry is reported. Members are
// compared by address, so the document must not change during a read.
void JsonFieldReader::CheckUnknownKeys(const Frame& frame, std::string_view what) const {
    const std::size_t asked = _consumed.size() - frame.consumedStart;
    if (asked == frame.node->size()) return;
    for (auto it = frame.node->begin(); it != frame.node->end(); ++it) {
        const Json* v = &*it;
        if (std::find(_consumed.begin() + static_cast<std::ptrdiff_t>(frame.consumedStart), _consumed.end(),
                      v) != _consumed.end())
            continue;
        // An empty Step adds nothing, giving the path of the innermost open frame, to which the
        // offending key is then appended.
        std::string path = PathOf(Step{});
        throw AssetError(*_file, KeyStep(path, it.key()),
                         "unknown field '" + Quote(it.key()) + "' (not a designer field of " +
                             std::string(what) + ")");
    }
}

std::string JsonFieldReader::PathOf(const Step& leaf) const {
    std::string path = _basePath.Text();
    auto add = [&](const Step& s) {
        if (s.kind == Step::Key)
            path = KeyStep(path, s.key);
        else if (s.kind == Step::Index)
            path = IndexStep(path, s.index);
    };
    // Frame 0 is skipped because the base path already names that object. With base children[0],
    // an open record stats and the leaf hp, the result is children[0].stats.hp.
    for (std::size_t i = 1; i < _frames.size(); ++i)
        add(_frames[i].step);
    add(leaf);
    return path;
}

void JsonFieldReader::Fail(const Step& leaf, std::string problem) const {
    throw AssetError(*_file, PathOf(leaf), std::move(problem));
}

// ---------------------------------------------------------------- scalar kinds

void JsonFieldReader::Value(std::string_view name, bool& v) {
    // The scalar readers share this pattern: Take, return if absent so the default stays, check
    // the JSON type, then assign. Since the assignment comes last, a failed check leaves the field
    // untouched.
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    if (!j->is_boolean()) Fail(leaf, "expected true or false, got " + Describe(*j));
    v = j->get<bool>();
}

// Accepts a number by its value, not its spelling: 3 and 3.0 both read as 3, while 3.5 and 1e10
// are refused.
void JsonFieldReader::Value(std::string_view name, int& v) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    if (!j->is_number()) Fail(leaf, "expected a whole number, got " + Describe(*j));
    const double d = j->get<double>();
    const bool whole = j->is_number_integer() || std::floor(d) == d;
    if (!whole) Fail(leaf, "expected a whole number, got " + Describe(*j));
    // Unsigned values are compared as 64-bit integers and the rest as doubles, which represent the
    // int limits exactly. Checking first is what makes the narrowing casts below well defined.
    if (j->is_number_unsigned()
            ? j->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
            : (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()))
        Fail(leaf, "expected a whole number in the int range, got " + Describe(*j));
    v = j->is_number_integer() ? static_cast<int>(j->get<std::int64_t>()) : static_cast<int>(d);
}

void JsonFieldReader::Value(std::string_view name, float& v) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    v = FiniteFloat(*j, leaf, "a number");
}

// Tests the value after conversion: 1e300 is a valid JSON number and a finite double, but does not
// fit a float.
float JsonFieldReader::FiniteFloat(const Json& j, const Step& leaf, std::string_view expected) const {
    if (!j.is_number()) Fail(leaf, "expected " + std::string(expected) + ", got " + Describe(j));
    const float f = j.get<float>();
    if (!std::isfinite(f))
        Fail(leaf, "expected " + std::string(expected) + " within the float range (about 3.4e38), got " +
                       Describe(j));
    return f;
}

void JsonFieldReader::Value(std::string_view name, double& v) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    if (!j->is_number()) Fail(leaf, "expected a number, got " + Describe(*j));
    v = j->get<double>(); // the parser refuses numbers beyond double
}

void JsonFieldReader::Value(std::string_view name, std::string& v) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    if (!j->is_string()) Fail(leaf, "expected a string, got " + Describe(*j));
    v = j->get<std::string>();
}

// Reads exactly n numbers into out, which must have room for them. Elements are stored as they are
// checked, so an error at a later one leaves the earlier ones written.
void JsonFieldReader::ReadNumbers(const Json& j, const Step& leaf, float* out, std::size_t n,
                                  std::string_view expected) const {
    if (!j.is_array() || j.size() != n)
        Fail(leaf, "expected " + std::string(expected) + ", got " + Describe(j));
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number() || !std::isfinite(j[i].get<float>()))
            Fail(leaf, "expected " + std::string(expected) + " (finite numbers), element " +
                           std::to_string(i) + " is " + Describe(j[i]));
        out[i] = j[i].get<float>();
    }
}

void JsonFieldReader::Value(std::string_view name, Vector2& v) {
    Step leaf;
    // Filled through the address of x, so the components must be consecutive floats in x, y order.
    // The two larger vectors rely on the same layout.
    if (const Json* j = Take(name, leaf)) ReadNumbers(*j, leaf, &v.x, 2, "[x, y]");
}

void JsonFieldReader::Value(std::string_view name, Vector3& v) {
    Step leaf;
    if (const Json* j = Take(name, leaf)) ReadNumbers(*j, leaf, &v.x, 3, "[x, y, z]");
}

void JsonFieldReader::Value(std::string_view name, Vector4& v) {
    Step leaf;
    if (const Json* j = Take(name, leaf)) ReadNumbers(*j, leaf, &v.x, 4, "[x, y, z, w]");
}

void JsonFieldReader::Value(std::string_view name, Quaternion& v) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    // Read into a temporary because the file holds three angles, not the quaternion's own
    // components.
    float e[3];
    ReadNumbers(*j, leaf, e, 3, "[x, y, z] Euler angles in degrees");
    v = Euler(Vector3(e[0], e[1], e[2]));
}

void JsonFieldReader::Value(std::string_view name, Color& v) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    static constexpr std::string_view expected =
        "a colour [r, g, b, a] (0..1) or \"#RRGGBB\" / \"#RRGGBBAA\"";
    if (j->is_string()) {
        if (!ParseHexColor(j->get_ref<const std::string&>(), v))
            Fail(leaf, "expected " + std::string(expected) + ", got " + Describe(*j));
        return;
    }
    // Three elements keep this alpha of 1. Any other shape goes to the four-element read, whose
    // check then produces the error.
    float c[4] = {1, 1, 1, 1};
    if (j->is_array() && j->size() == 3)
        ReadNumbers(*j, leaf, c, 3, expected);
    else
        ReadNumbers(*j, leaf, c, 4, expected);
    v = Color(c[0], c[1], c[2], c[3]);
}

void JsonFieldReader::Value(std::string_view name, AnimationCurve& v) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    static constexpr std::string_view expected =
        "a curve {\"keys\": [[time, value, inTangent, outTangent], ...]}";
    if (!j->is_object()) Fail(leaf, "expected " + std::string(expected) + ", got " + Describe(*j));
    // A curve opens no frame, so the unknown key check at the end of records does not cover it and
    // is done here.
    for (auto it = j->begin(); it != j->end(); ++it)
        if (it.key() != "keys")
            Fail(leaf, "unknown key '" + Quote(it.key()) + "' in a curve; expected " + std::string(expected));
    auto keys = j->find("keys");
    if (keys == j->end() || !keys->is_array()) Fail(leaf, "expected " + std::string(expected));
    std::vector<Keyframe> frames;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const Json& k = (*keys)[i];
        // The leaf's path ends at the curve, so the message itself has to say which key is at
        // fault.
        const std::string where = "key " + std::to_string(i) + " of the curve: ";
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            Fail(leaf, where + "expected [time, value] or [time, value, inTangent, outTangent], got " +
                           Describe(k));
        if (!k[0].is_number() || !k[1].is_number() || !std::isfinite(k[0].get<float>()) ||
            !std::isfinite(k[1].get<float>()))
            Fail(leaf, where + "time and value must be finite numbers");
        // Tangents start at 0, which is what a two-element key keeps.
        Keyframe key{k[0].get<float>(), k[1].get<float>(), 0, 0};
        if (k.size() == 4 && (!ReadTangent(k[2], key.inTangent) || !ReadTangent(k[3], key.outTangent)))
            Fail(leaf, where + "tangents must be numbers or \"Infinity\" / \"-Infinity\"");
        frames.push_back(key);
    }
    // Assigned only after the whole list has passed; an empty list gives a curve built from no
    // keyframes.
    v = AnimationCurve(std::move(frames));
}

// Accepts names only, matched exactly including case; numbers are refused even if an entry has
// that value. The list of names is built first because both error messages use it.
void JsonFieldReader::Enum(std::string_view name, int& v, std::span<const EnumEntry> entries) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    std::string names;
    for (const EnumEntry& e : entries)
        names += (names.empty() ? "" : ", ") + std::string(e.name);
    if (!j->is_string()) Fail(leaf, "expected one of the names " + names + ", got " + Describe(*j));
    const auto& text = j->get_ref<const std::string&>();
    for (const EnumEntry& e : entries)
        if (text == e.name) {
            v = e.value;
            return;
        }
    Fail(leaf, "unknown value '" + Quote(text) + "'; expected one of " + names);
}

// ---------------------------------------------------------------- references

GameObject* JsonFieldReader::ResolvePath(const std::string& path) const {
    // In a prefab, paths start at the single root, which "" and "." both name.
    if (!_refs->isScene) {
        if (path.empty() || path == ".") return _refs->root;
        Transform* t = _refs->root->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    const auto slash = path.find('/');
    const std::string_view rootName = std::string_view(path).substr(0, slash);
    // In a scene "Level/Door" splits into the root name "Level" and the rest "Door". Root names
    // may repeat: if the rest is not found under one match, the search goes on to the next.
    for (GameObject* root : _refs->roots)
        if (root->Name() == rootName) {
            if (slash == std::string::npos) return root;
            if (Transform* t = root->transform().Find(std::string_view(path).substr(slash + 1)))
                return &t->gameObject();
        }
    return nullptr;
}

// Turns a path, optionally with a component name, into the id of a live object. The field receives
// an id and not a pointer. JSON null clears it, while an absent member leaves it alone.
void JsonFieldReader::Reference(std::string_view name, ObjectId& target, const ReferenceType& type) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    if (j->is_null()) {
        target = {};
        return;
    }
    // Checked after null, so an asset without objects may still spell out an empty reference.
    if (!_refs) Fail(leaf, "object references are not possible here (this asset has no objects)");
    static constexpr std::string_view expected =
        "a reference: a path string or {\"ref\": \"Path/From/Root\", \"component\": \"TypeName\"}";
    std::string path, componentName;
    if (j->is_string()) {
        path = j->get<std::string>();
    } else if (j->is_object()) {
        // Checks both the key names and that their values are strings, so the get calls below
        // cannot meet another type.
        for (auto it = j->begin(); it != j->end(); ++it) {
            if ((it.key() != "ref" && it.key() != "component") || !it->is_string())
                Fail(leaf, "expected " + std::string(expected) + "; bad key '" + Quote(it.key()) + "'");
        }
        if (!j->contains("ref")) Fail(leaf, "expected " + std::string(expected) + "; \"ref\" is missing");
        path = (*j)["ref"].get<std::string>();
        if (j->contains("component")) componentName = (*j)["component"].get<std::string>();
    } else {
        Fail(leaf, "expected " + std::string(expected) + ", got " + Describe(*j));
    }
    GameObject* go = ResolvePath(path);
    if (!go) {
        Fail(leaf, "reference '" + Quote(path) + "' does not resolve: no object at that path from the " +
                       (_refs->isScene ? "scene's root objects" : "prefab's root"));
    }
    Object* resolved = type.resolve(*go);
    // With no component named, the field's type picks the target on that object. A name is for
    // choosing one component explicitly.
    if (componentName.empty()) {
        if (!resolved)
            Fail(leaf, "reference '" + Quote(path) + "' does not resolve: that object has no " +
                           FieldTypeName(type));
        target = resolved->Id();
        return;
    }
    const ComponentTypeInfo* info = ComponentRegistry::Find(componentName);
    if (!info) Fail(leaf, "unknown component type '" + Quote(componentName) + "' in a reference");
    Component* named = nullptr;
    // Takes the first component whose dynamic type is exactly the named one; a derived type does
    // not match, and components being destroyed are passed over.
    for (const auto& c : go->Components())
        if (const Component& comp = *c; std::type_index(typeid(comp)) == info->type && !c->IsDestroying()) {
            named = c.get();
            break;
        }
    if (!named)
        Fail(leaf, "reference '" + Quote(path) + "' does not resolve: that object has no " + componentName);
    // The named component exists but may still be of a type the field cannot hold, in which case
    // the cast gives null.
    Object* typed = type.cast(named);
    if (!typed)
        Fail(leaf, "reference '" + Quote(path) + "': its " + componentName + " is not the field's type " +
                       FieldTypeName(type));
    target = typed->Id();
}

// Sets the path and the loaded data together: null clears both. The path is assigned after
// LoadData returns, so a load that throws does not leave a new path beside old data.
void JsonFieldReader::Asset(std::string_view name, std::string& path, std::shared_ptr<void>& asset,
                            const AssetType& type) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    if (j->is_null()) {
        path.clear();
        asset.reset();
        return;
    }
    if (!j->is_string()) Fail(leaf, "expected a path to an asset file (a string), got " + Describe(*j));
    if (!_db) Fail(leaf, "asset references need the asset database, which is gone");
    asset = _db->LoadData(j->get_ref<const std::string&>(), type, *_file, PathOf(leaf), _db);
    path = j->get<std::string>();
}

void JsonFieldReader::PrefabAsset(std::string_view name, std::string& path, std::shared_ptr<Prefab>& prefab) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return;
    if (j->is_null()) {
        path.clear();
        prefab.reset();
        return;
    }
    if (!j->is_string()) Fail(leaf, "expected a path to a prefab file (a string), got " + Describe(*j));
    if (!_db) Fail(leaf, "prefab references need the asset database, which is gone");
    // The file and the JSON path go along so that a failed load can be reported at the field that
    // asked for it.
    prefab = _db->LoadTree(j->get_ref<const std::string&>(), false, *_file, PathOf(leaf), _db);
    path = j->get<std::string>();
}

// ---------------------------------------------------------------- records and arrays

bool JsonFieldReader::BeginRecord(std::string_view name) {
    // False means the member is absent and no frame was opened, so EndRecord may follow only a
    // true result; an extra call would close the parent.
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return false;
    if (!j->is_object()) Fail(leaf, "expected an object (a record of fields), got " + Describe(*j));
    // Take has already put the record's own key into the parent's share, so the new share begins
    // behind it.
    _frames.push_back(Frame{j, false, 0, _consumed.size(), leaf});
    return true;
}

// The order matters: the check needs the record's entries and its frame for the path. Trimming
// _consumed afterwards restores the parent's count, which its own check relies on.
void JsonFieldReader::EndRecord() {
    CheckUnknownKeys(_frames.back(), "this record");
    _consumed.resize(_frames.back().consumedStart);
    _frames.pop_back();
}

// The largest size_t stands for an absent array, which keeps it apart from an empty one that
// returns 0. No frame is opened in that case, so EndArray must not follow. The size already in the
// field is ignored.
std::size_t JsonFieldReader::BeginArray(std::string_view name, std::size_t) {
    Step leaf;
    const Json* j = Take(name, leaf);
    if (!j) return static_cast<std::size_t>(-1);
    if (!j->is_array()) Fail(leaf, "expected an array, got " + Describe(*j));
    _frames.push_back(Frame{j, true, 0, _consumed.size(), leaf});
    return j->size();
}

// Unlike EndRecord this trims nothing: array elements are not entered in _consumed, and records
// among them remove their own entries.
void JsonFieldReader::EndArray() {
    _lastLeaf = _frames.back().step; // a range check after the array names the array
    _lastFound = true;
    _frames.pop_back();
}

// Judges only a value the file supplied. It returns quietly if the last lookup found nothing or
// had another name, so defaults are not range checked. It must therefore run right after the read
// it belongs to.
void JsonFieldReader::CheckRange(std::string_view name, double value, const FieldRange& range,
                                 std::ptrdiff_t element) {
    if (!_lastFound || _lastLeaf.key != name || range.Contains(value)) return;
    auto number = [](double d) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", d);
        return std::string(buf);
    };
    std::string expected;
    // An infinite bound is left out of the text: a minimum of 0 with no maximum reads "at least
    // 0", or "greater than 0" when the minimum is exclusive.
    if (std::isinf(range.max))
        expected = (range.minExclusive ? "greater than " : "at least ") + number(range.min);
    else if (std::isinf(range.min))
        expected = "at most " + number(range.max);
    else
        expected = "from " + number(range.min) + " to " + number(range.max);
    Fail(_lastLeaf, "expected a value " + expected + ", got " + number(value) +
                        (element >= 0 ? " (element " + std::to_string(element) + ")" : ""));
}

// Gives an exception of another kind raised by the visit a file and a path, using the last value
// looked up as the place. With no open frame only the base path can be named.
void JsonFieldReader::Unexpected(const std::exception& e) const {
    const std::string problem = std::string("cannot be read: ") + Quote(e.what());
    if (_frames.empty()) throw AssetError(*_file, _basePath.Text(), problem);
    Fail(_lastLeaf, problem);
}

} // namespace engine::assets
