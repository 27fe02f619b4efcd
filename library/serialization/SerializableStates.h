#pragma once
// SerializableStates: a saved component's map from field name to value text, in insertion order
// (the order of the record text). Names are unique. Plain value type, any thread.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TazuLabs::Serialization {

class SerializableStates {
public:
    using Entry = std::pair<std::string, std::string>;

    // Adds an entry; returns false (adding nothing) when the name is present already.
    bool TryAdd(std::string name, std::string value) {
        if (_index.count(name)) return false;
        _index.emplace(name, _entries.size());
        _entries.emplace_back(std::move(name), std::move(value));
        return true;
    }
    // The value text under name, or null.
    const std::string* Find(std::string_view name) const {
        auto it = _index.find(std::string(name));
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    bool operator==(const SerializableStates& o) const { return _entries == o._entries; }

private:
    std::vector<Entry> _entries;
    std::unordered_map<std::string, std::size_t> _index;
};

} // namespace TazuLabs::Serialization
