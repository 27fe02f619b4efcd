/*
 * Merges typed parameter bags and converts them to and from their stored JSON text. The four typed
 * maps hold the data, and the object view is a copy derived from them. Writing goes through
 * Member, which refreshes a map's key and value lists before turning them into JSON. Reading goes
 * through ReadMember, which fills those lists from checked pairs and then rebuilds the map. Damage
 * in one pair or member is reported but does not stop the rest from being read.
 */
#include "library/analytics/AnalyticsParameters.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace TazuLabs::Analytics {

using nlohmann::json;

void AnalyticsParameters::AddInt(std::string_view key, int value) {
    _ints.Set(key, _ints.GetValue(key) + value);
}
void AnalyticsParameters::AddFloat(std::string_view key, float value) {
    _floats.Set(key, _floats.GetValue(key) + value);
}
// Once true, a flag stays true under further adds. Adding false to an absent key still creates the
// entry.
void AnalyticsParameters::AddBool(std::string_view key, bool value) {
    _bools.Set(key, _bools.GetValue(key) || value);
}
// Appends without a separator: "ab" plus "c" gives "abc".
void AnalyticsParameters::AddString(std::string_view key, std::string_view value) {
    _strings.Set(key, _strings.GetValue(key) + std::string(value));
}

void AnalyticsParameters::IterateOverObjects(
    const std::function<void(const std::string&, const AnalyticsObject&)>& cb) {
    UpdateObjectParams();
    _objects.IterateOver(cb);
}

// The view is cleared first so that its order follows the current maps. A key shared by two types
// keeps its first place but takes the later value: int x=1 and string x="a" give "a" in the int's
// position.
void AnalyticsParameters::UpdateObjectParams() {
    auto& view = _objects.GetParams();
    view.Clear();
    for (const auto& [k, v] : _ints.GetParams())
        view.Set(k, v);
    for (const auto& [k, v] : _floats.GetParams())
        view.Set(k, v);
    for (const auto& [k, v] : _bools.GetParams())
        view.Set(k, v);
    for (const auto& [k, v] : _strings.GetParams())
        view.Set(k, v);
}

// The reference points at the bag's own view, which the next refresh or Clear empties, so pointers
// to its entries do not last beyond that.
const OrderedParams<AnalyticsObject>& AnalyticsParameters::ToObjectDictionary() {
    UpdateObjectParams();
    return _objects.GetParams();
}

// The view goes too, because IsEmpty counts it. The stored-form lists may stay behind, since they
// are refilled before each write or read.
void AnalyticsParameters::Clear() {
    _ints.Clear();
    _floats.Clear();
    _bools.Clear();
    _strings.Clear();
    _objects.Clear();
}

bool AnalyticsParameters::IsEmpty() const {
    return _ints.IsEmpty() && _floats.IsEmpty() && _bools.IsEmpty() && _strings.IsEmpty() &&
           _objects.IsEmpty();
}

// Goes through the virtual setters, so a subclass that overrides one sees each entry. Keys found
// only in this bag stay as they are.
void AnalyticsParameters::Set(const AnalyticsParameters& other) {
    for (const auto& [k, v] : other.Ints())
        SetInt(k, v);
    for (const auto& [k, v] : other.Floats())
        SetFloat(k, v);
    for (const auto& [k, v] : other.Bools())
        SetBool(k, v);
    for (const auto& [k, v] : other.Strings())
        SetString(k, v);
}

// Merging the same bag twice counts it twice: 3 plus 2 plus 2 gives 7, and its strings are
// appended twice.
void AnalyticsParameters::Add(const AnalyticsParameters& other) {
    for (const auto& [k, v] : other.Ints())
        AddInt(k, v);
    for (const auto& [k, v] : other.Floats())
        AddFloat(k, v);
    for (const auto& [k, v] : other.Bools())
        AddBool(k, v);
    for (const auto& [k, v] : other.Strings())
        AddString(k, v);
}

namespace {

// A float as the shortest decimal that reads back as the same float (0.1f is written 0.1).
json FloatJson(float f) {
    if (!std::isfinite(f)) return json(0.0); // JSON has no infinities; a counter never holds one
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    // to_chars writes no terminator, hence the std::string for strtod. Parsing the short text
    // gives the double 0.1, where widening the float directly would print as 0.10000000149011612.
    return json(std::strtod(std::string(buf, r.ptr).c_str(), nullptr));
}

// Takes the map as non-const because its lists are refreshed first. The sorted object keeps the
// stored order here, as "_keys" sorts before "_values".
template <class T, class F> json Member(AnalyticsParameterDictionary<T>& d, F valueJson) {
    d.OnBeforeSerialize();
    json values = json::array();
    for (const auto& v : d._values)
        values.push_back(valueJson(v));
    return json{{"_keys", d._keys}, {"_values", std::move(values)}};
}

// Reads one member into d. Returns false (with a problem) on damage; the safe part is kept.
template <class T, class F>
bool ReadMember(const json& root, const char* name, AnalyticsParameterDictionary<T>& d, F readValue,
                std::string& problem) {
    d._keys.clear();
    d._values.clear();
    bool ok = true;
    // Keeps only the first problem; later ones just leave ok false.
    auto fail = [&](const std::string& what) {
        if (ok) problem = std::string(name) + ": " + what;
        ok = false;
    };
    const auto it = root.find(name);
    if (it == root.end()) {
        // A missing member is not damage. The rebuild from empty lists empties the live map as
        // well.
        d.OnAfterDeserialize();
        return true;
    }
    if (!it->is_object()) {
        fail("is not an object");
        d.OnAfterDeserialize();
        return false;
    }
    const auto keys = it->find("_keys");
    const auto values = it->find("_values");
    const bool keysOk = keys != it->end() && keys->is_array();
    const bool valuesOk = values != it->end() && values->is_array();
    if (!keysOk || !valuesOk) fail("_keys and _values must both be arrays");
    if (keysOk && valuesOk) {
        if (keys->size() != values->size())
            fail("_keys has " + std::to_string(keys->size()) + " entries but _values has " +
                 std::to_string(values->size()));
        // With 3 keys and 2 values, the mismatch is reported and the first 2 pairs are still read.
        const std::size_t n = std::min(keys->size(), values->size());
        for (std::size_t i = 0; i < n; ++i) {
            T value{};
            if (!(*keys)[i].is_string()) {
                fail("key " + std::to_string(i) + " is not a string");
                continue;
            }
            if (!readValue((*values)[i], value)) {
                fail("value " + std::to_string(i) + " is not of the member's kind");
                continue;
            }
            // Both lists grow only after key and value have passed, so a skipped pair cannot shift
            // later values onto the wrong keys.
            d._keys.push_back((*keys)[i].template get<std::string>());
            d._values.push_back(std::move(value));
        }
    }
    d.OnAfterDeserialize();
    return ok;
}

bool ReadInt(const json& j, int& out) {
    if (!j.is_number_integer()) return false;
    // The parser stores non-negative integers as unsigned. Checking them unsigned matters:
    // 18446744073709551615 read as int64 would turn into -1 and pass the range test. 2147483648 is
    // refused here, and 1.0 already above as a non-integer.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<int>::max())) return false;
        out = int(u);
        return true;
    }
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = int(v);
    return true;
}
bool ReadFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // The range is tested before the cast, because converting a double beyond float's range is
    // undefined; 1e39 is refused. Whole numbers such as 1 are accepted.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = float(d);
    return true;
}
bool ReadBool(const json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}
bool ReadString(const json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

} // namespace

std::string AnalyticsParameters::ToJson() {
    // nlohmann's object sorts its keys; the stored member order is fixed, so the members are
    // written by hand around each member's own compact text.
    const auto identity = [](const auto& v) { return json(v); };
    // Text that is not valid UTF-8 is written with replacement characters rather than failing.
    const auto dump = [](const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); };
    return "{\"_ints\":" + dump(Member(_ints, identity)) +
           ",\"_floats\":" + dump(Member(_floats, FloatJson)) +
           ",\"_bools\":" + dump(Member(_bools, identity)) +
           ",\"_strings\":" + dump(Member(_strings, identity)) + "}";
}

// The bag is emptied before parsing, so unreadable text leaves it empty rather than holding old
// values. On success problem is an empty text.
bool AnalyticsParameters::FromJson(std::string_view text, AnalyticsParameters& out, std::string& problem) {
    out.Clear();
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        problem = std::string("not readable JSON (") + e.what() + ")";
        return false;
    }
    if (!root.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    problem.clear();
    bool ok = ReadMember(root, "_ints", out._ints, ReadInt, problem);
    std::string p;
    // ReadMember stands left of && so that it runs even when an earlier member failed; swapping
    // the operands would leave later maps unread. The separate p keeps the first failing member's
    // message in problem.
    if (!ReadMember(root, "_floats", out._floats, ReadFloat, p) && ok) ok = false, problem = p;
    if (!ReadMember(root, "_bools", out._bools, ReadBool, p) && ok) ok = false, problem = p;
    if (!ReadMember(root, "_strings", out._strings, ReadString, p) && ok) ok = false, problem = p;
    return ok;
}

} // namespace TazuLabs::Analytics
