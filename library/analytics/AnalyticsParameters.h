#pragma once
// The analytics event model: typed parameter bags (AnalyticsParameters), their stored JSON form, and
// the event record (AnalyticsEventData). Value types of the frame thread.
//
// A bag holds four independent typed maps (int, float, bool, string) from keys to values, plus an
// object view that mixes them (rebuilt on demand, never stored). Every map iterates in the order in
// which its keys were first inserted; overwriting a key keeps its place, clearing forgets the order.
//
// Stored JSON form (compact, no whitespace), members in this order:
//   {"_ints":{"_keys":[..],"_values":[..]},"_floats":{..},"_bools":{..},"_strings":{..}}
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace TazuLabs::Analytics {

// Insertion-ordered map from string keys to T.
template <class T> class OrderedParams {
public:
    using Entry = std::pair<std::string, T>;

    void Set(std::string_view key, T value) {
        if (auto it = _index.find(std::string(key)); it != _index.end()) {
            _entries[it->second].second = std::move(value);
            return;
        }
        _index.emplace(std::string(key), _entries.size());
        _entries.emplace_back(std::string(key), std::move(value));
    }
    const T* Find(std::string_view key) const {
        auto it = _index.find(std::string(key));
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    void Clear() {
        _entries.clear();
        _index.clear();
    }
    bool empty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    bool operator==(const OrderedParams& o) const { return _entries == o._entries; }

private:
    std::vector<Entry> _entries;
    std::unordered_map<std::string, std::size_t> _index;
};

// One typed map of a bag, with the two lists that mirror it in the stored form.
template <class T> class AnalyticsParameterDictionary {
public:
    using Callback = std::function<void(const std::string&, const T&)>;

    OrderedParams<T>& GetParams() { return _params; }
    const OrderedParams<T>& GetParams() const { return _params; }
    void Set(std::string_view key, T value) { _params.Set(key, std::move(value)); }
    bool ContainsKey(std::string_view key) const { return _params.Contains(key); }
    // The value under key, or T's default.
    T GetValue(std::string_view key) const {
        const T* v = _params.Find(key);
        return v ? *v : T{};
    }
    // Once per entry in map order; nothing without a callback.
    void IterateOver(const Callback& callback) const {
        if (!callback) return;
        for (const auto& [k, v] : _params)
            callback(k, v);
    }
    void Clear() { _params.Clear(); }
    bool IsEmpty() const { return _params.empty(); }
    // Before writing: the lists mirror the live map.
    void OnBeforeSerialize() {
        _keys.clear();
        _values.clear();
        for (const auto& [k, v] : _params) {
            _keys.push_back(k);
            _values.push_back(v);
        }
    }
    // After reading: the live map from the lists (a repeated key keeps its last value).
    void OnAfterDeserialize() {
        _params.Clear();
        for (std::size_t i = 0; i < _keys.size() && i < _values.size(); ++i)
            _params.Set(_keys[i], _values[i]);
    }

    std::vector<std::string> _keys;
    std::vector<T> _values;

private:
    OrderedParams<T> _params;
};

// A boxed value of the object view.
using AnalyticsObject = std::variant<int, float, bool, std::string>;

class AnalyticsParameters {
public:
    AnalyticsParameters() = default;
    virtual ~AnalyticsParameters() = default;
    AnalyticsParameters(const AnalyticsParameters&) = default;
    AnalyticsParameters& operator=(const AnalyticsParameters&) = default;

    // Getters give the value under key, or 0 / 0.0 / false / "" when absent.
    virtual int GetInt(std::string_view key) const { return _ints.GetValue(key); }
    virtual void SetInt(std::string_view key, int value) { _ints.Set(key, value); }
    virtual void AddInt(std::string_view key, int value); // current (0 if absent) + value
    virtual float GetFloat(std::string_view key) const { return _floats.GetValue(key); }
    virtual void SetFloat(std::string_view key, float value) { _floats.Set(key, value); }
    virtual void AddFloat(std::string_view key, float value);
    virtual bool GetBool(std::string_view key) const { return _bools.GetValue(key); }
    virtual void SetBool(std::string_view key, bool value) { _bools.Set(key, value); }
    virtual void AddBool(std::string_view key, bool value); // current OR value
    virtual std::string GetString(std::string_view key) const { return _strings.GetValue(key); }
    virtual void SetString(std::string_view key, std::string value) { _strings.Set(key, std::move(value)); }
    virtual void AddString(std::string_view key, std::string_view value); // current text + value

    virtual void IterateOverInts(const std::function<void(const std::string&, const int&)>& cb) const {
        _ints.IterateOver(cb);
    }
    virtual void IterateOverFloats(const std::function<void(const std::string&, const float&)>& cb) const {
        _floats.IterateOver(cb);
    }
    virtual void IterateOverBools(const std::function<void(const std::string&, const bool&)>& cb) const {
        _bools.IterateOver(cb);
    }
    virtual void
    IterateOverStrings(const std::function<void(const std::string&, const std::string&)>& cb) const {
        _strings.IterateOver(cb);
    }
    // Refreshes the object view, then iterates it.
    virtual void
    IterateOverObjects(const std::function<void(const std::string&, const AnalyticsObject&)>& cb);
    // Rebuilds the object view: ints, then floats, bools, strings (a later type wins a shared key).
    virtual void UpdateObjectParams();
    // Refreshes the object view and returns it (the same map on every call).
    virtual const OrderedParams<AnalyticsObject>& ToObjectDictionary();
    virtual void Clear();
    virtual bool IsEmpty() const;
    // Every int, float, bool and string entry of other, through Set... / Add... (not the object view).
    virtual void Set(const AnalyticsParameters& other);
    virtual void Add(const AnalyticsParameters& other);

    const OrderedParams<int>& Ints() const { return _ints.GetParams(); }
    const OrderedParams<float>& Floats() const { return _floats.GetParams(); }
    const OrderedParams<bool>& Bools() const { return _bools.GetParams(); }
    const OrderedParams<std::string>& Strings() const { return _strings.GetParams(); }
    const OrderedParams<AnalyticsObject>& Objects() const { return _objects.GetParams(); }

    // The stored JSON form (see the top of this file).
    std::string ToJson();
    // Reads the stored form into `out` (emptied first). A missing member leaves its map empty. On
    // damaged text (not JSON, members of the wrong kind, lists of unequal length, values out of range)
    // it returns false with `problem` saying what is wrong; `out` then holds the entries that could be
    // read safely (the pairs before a list's end, the well-formed values).
    static bool FromJson(std::string_view json, AnalyticsParameters& out, std::string& problem);

private:
    AnalyticsParameterDictionary<int> _ints;
    AnalyticsParameterDictionary<float> _floats;
    AnalyticsParameterDictionary<bool> _bools;
    AnalyticsParameterDictionary<std::string> _strings;
    AnalyticsParameterDictionary<AnalyticsObject> _objects;
};

// One analytics event: its name and its bag, shared by every listener of one dispatch (a listener
// that changes the bag changes what later listeners see).
struct AnalyticsEventData {
    AnalyticsEventData(std::string name_, std::shared_ptr<AnalyticsParameters> parameters_)
        : name(std::move(name_)), parameters(std::move(parameters_)) {}
    std::string name;
    std::shared_ptr<AnalyticsParameters> parameters;
};

} // namespace TazuLabs::Analytics
