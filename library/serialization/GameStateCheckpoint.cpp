/*
 * Turns checkpoint JSON into a GameStateCheckpoint, or throws a CheckpointFormatError at the first
 * fault found. LoadGameStateCheckpoint reads the file's bytes and passes them to
 * ReadGameStateCheckpoint, which parses them and lets the checkpoint's own VisitFields drive a
 * JsonFieldReader. The reader keeps a stack with one frame per open object or array, and Member
 * resolves each requested name against the top frame. Frames point into the parsed tree, so the
 * tree must outlive the reader.
 */
#include "library/serialization/GameStateCheckpoint.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace TazuLabs::GameStateCheckpoint {
namespace {

using nlohmann::json;

// Fills a data asset from JSON through its VisitFields: fields by name, enums by name, records as
// objects, arrays as arrays. Only the kinds a checkpoint uses are accepted.
class JsonFieldReader final : public engine::FieldVisitor {
public:
    // The root frame has an empty path, so top-level fields appear in messages as "isActive",
    // without a leading dot.
    JsonFieldReader(const json& root, std::string source) : _source(std::move(source)) {
        _frames.push_back({&root, "", 0, {}});
    }

    // EndRecord never closes the root frame, so its unknown-field check happens here. Call it
    // after VisitFields: fields not yet visited would count as unknown.
    void Finish() { CheckUnknownMembers(_frames.back()); }

    // As in the overloads below, an absent member leaves v untouched, which is how the struct's
    // default survives.
    void Value(std::string_view name, bool& v) override {
        if (const json* n = Member(name)) v = As(n, &json::is_boolean, "true or false").get<bool>();
    }
    void Value(std::string_view name, int& v) override {
        // The check looks at the JSON number's kind: 3 passes, while 3.0 and "3" are refused.
        if (const json* n = Member(name)) v = As(n, &json::is_number_integer, "a whole number").get<int>();
    }
    void Value(std::string_view name, float& v) override {
        if (const json* n = Member(name)) v = As(n, &json::is_number, "a number").get<float>();
    }
    void Value(std::string_view name, double& v) override {
        if (const json* n = Member(name)) v = As(n, &json::is_number, "a number").get<double>();
    }
    void Value(std::string_view name, std::string& v) override {
        if (const json* n = Member(name)) v = As(n, &json::is_string, "a text").get<std::string>();
    }
    // The unsupported kinds throw even when the JSON lacks the field, so a checkpoint type cannot
    // gain such a field unnoticed.
    void Value(std::string_view name, engine::Vector2&) override { Unsupported(name); }
    void Value(std::string_view name, engine::Vector3&) override { Unsupported(name); }
    void Value(std::string_view name, engine::Vector4&) override { Unsupported(name); }
    void Value(std::string_view name, engine::Quaternion&) override { Unsupported(name); }
    void Value(std::string_view name, engine::Color&) override { Unsupported(name); }
    void Value(std::string_view name, engine::AnimationCurve&) override { Unsupported(name); }
    void Enum(std::string_view name, int& v, std::span<const engine::EnumEntry> entries) override {
        const json* n = Member(name);
        if (!n) return;
        // Built before the kind check because both error messages list the accepted names.
        std::string expected;
        for (const auto& e : entries)
            expected += (expected.empty() ? "" : ", ") + std::string(e.name);
        const std::string text = As(n, &json::is_string, "one of " + expected).get<std::string>();
        // Names match exactly, case included: "Int" stores 1, "int" fails.
        for (const auto& e : entries)
            if (text == e.name) {
                v = e.value;
                return;
            }
        Fail(_lastPath, "unknown value '" + text + "' (expected one of " + expected + ")");
    }
    void Reference(std::string_view name, engine::ObjectId&, const engine::ReferenceType&) override {
        Unsupported(name);
    }
    void Asset(std::string_view name, std::string&, std::shared_ptr<void>&,
               const engine::AssetType&) override {
        Unsupported(name);
    }
    void PrefabAsset(std::string_view name, std::string&, std::shared_ptr<engine::Prefab>&) override {
        Unsupported(name);
    }
    bool BeginRecord(std::string_view name) override {
        const json* n = Member(name);
        // No frame is pushed on false, so EndRecord may follow only a true result.
        if (!n) return false;
        As(n, &json::is_object, "an object");
        _frames.push_back({n, _lastPath, 0, {}});
        return true;
    }
    void EndRecord() override {
        CheckUnknownMembers(_frames.back());
        _frames.pop_back();
    }
    std::size_t BeginArray(std::string_view name, std::size_t) override {
        const json* n = Member(name);
        // The largest size_t means "absent", which keeps it distinct from an empty array's 0.
        if (!n) return static_cast<std::size_t>(-1);
        As(n, &json::is_array, "an array");
        _frames.push_back({n, _lastPath, 0, {}});
        return n->size();
    }
    // Array elements have no names, so there is nothing to check for unknown fields.
    void EndArray() override { _frames.pop_back(); }

private:
    // One open container: nextIndex serves arrays, seen serves objects.
    struct Frame {
        const json* node;
        std::string path;
        std::size_t nextIndex;
        std::set<std::string, std::less<>> seen;
    };

    // The member `name` of the current object (or the next element of the current array); null
    // when an object lacks it.
    const json* Member(std::string_view name) {
        Frame& f = _frames.back();
        if (f.node->is_array()) {
            // Elements are taken by position and the name is ignored. Ask for no more than the
            // count BeginArray returned, as the index is not checked.
            const std::size_t i = f.nextIndex++;
            _lastPath = f.path + "[" + std::to_string(i) + "]";
            return &(*f.node)[i];
        }
        // Inside the first snapshot entry, Type gives "playerPrefsSnapshot[0].Type".
        _lastPath = f.path.empty() ? std::string(name) : f.path + "." + std::string(name);
        f.seen.emplace(name);
        auto it = f.node->find(name);
        return it == f.node->end() ? nullptr : &*it;
    }

    const json& As(const json* n, bool (json::*is)() const noexcept, const std::string& expected) {
        if (!(n->*is)()) Fail(_lastPath, "expected " + expected + ", found " + n->dump());
        return *n;
    }

    // Without this check a misspelt "isactive" would be passed over and isActive would silently
    // stay true.
    void CheckUnknownMembers(const Frame& f) {
        if (!f.node->is_object()) return;
        for (const auto& [key, value] : f.node->items())
            if (!f.seen.count(key)) Fail(f.path.empty() ? key : f.path + "." + key, "unknown field");
    }

    void Unsupported(std::string_view name) {
        // Called only to set _lastPath for the message.
        Member(name);
        Fail(_lastPath, "this kind of field is not read from a checkpoint");
    }

    [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
        throw CheckpointFormatError(_source + (path.empty() ? "" : ": " + path) + ": " + problem);
    }

    std::vector<Frame> _frames;
    std::string _source;
    std::string _lastPath;
};

} // namespace

GameStateCheckpoint ReadGameStateCheckpoint(std::string_view text, std::string_view sourceName) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        throw CheckpointFormatError(std::string(sourceName) + ": not valid JSON (" + e.what() + ")");
    }
    // An array root would make Member hand out elements by position instead of looking up names,
    // so only an object goes further.
    if (!root.is_object())
        throw CheckpointFormatError(std::string(sourceName) +
                                    ": expected a JSON object of checkpoint fields");
    GameStateCheckpoint checkpoint;
    JsonFieldReader reader(root, std::string(sourceName));
    checkpoint.VisitFields(reader);
    reader.Finish();
    return checkpoint;
}

GameStateCheckpoint LoadGameStateCheckpoint(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CheckpointFormatError(file.string() + ": cannot be read");
    std::ostringstream text;
    // An empty file yields empty text, which the parser rejects, so it also ends as a
    // CheckpointFormatError.
    text << in.rdbuf();
    return ReadGameStateCheckpoint(text.str(), file.string());
}

} // namespace TazuLabs::GameStateCheckpoint
