#pragma once
// Designer-set fields. Each component type (and each data-asset type) lists its designer fields once,
// in VisitFields(FieldVisitor&): `v.Field("_speed", _speed);`. The asset loader fills them from JSON;
// other visitors (debug overlay, copies) read them. Frame thread only.
//
// Supported kinds: bool, int, float, double, std::string, Vector2/3/4, Quaternion (authored as Euler
// degrees), Color, AnimationCurve, enums with EnumNames<E>, nested records (a type with VisitFields),
// std::vector of any supported kind, Handle<T> references to objects and components (by path from the
// asset's root), and AssetRef<T> references to other asset files.
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Math.h"
#include "platform/scene/Object.h"

namespace engine {

class FieldVisitor;
class GameObject;
class Transform;

// Enum value names for designer files: specialise with a static constexpr `entries` array of
// EnumEntry, e.g. template <> struct EnumNames<LoopType> { static constexpr std::array entries{...}; };
struct EnumEntry {
    int value;
    const char* name;
};
template <class E> struct EnumNames;

template <class T>
concept VisitableRecord = requires(T& t, FieldVisitor& v) {
    t.VisitFields(v);
};

// How a reference field finds its target on the object named by its path.
struct ReferenceType {
    const char* typeName;
    Object* (*resolve)(GameObject& target); // null when the object has no such component
    Object* (*cast)(Object* candidate);     // candidate when it is of the field's type, else null
};
template <class T> const ReferenceType& ReferenceTypeOf(); // defined in GameObject.h

// A designer reference to another asset file (shared, read-only once loaded).
template <class T> struct AssetRef {
    std::string path;         // relative to the assets folder; empty = none
    std::shared_ptr<T> asset; // filled by the loader
    T* Get() const { return asset.get(); }
    T* operator->() const { return asset.get(); }
    T& operator*() const { return *asset; }
    explicit operator bool() const { return asset != nullptr; }
};

// Describes an asset type for the loader: how to make an empty one and fill it.
struct AssetType {
    std::type_index type;
    const char* typeName;
    std::shared_ptr<void> (*create)();
    void (*visit)(void* asset, FieldVisitor& visitor);
};

class Prefab; // a loaded object-tree asset (platform/assets)

// The meaningful range of a designer number: `v.Field("_speed", _speed, AtLeast(0))`. A visitor that
// loads values refuses one outside it, naming the file and the field; other visitors ignore it. For
// vectors it applies to every component, for arrays to every element.
struct FieldRange {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool minExclusive = false;
    bool Contains(double v) const { return (minExclusive ? v > min : v >= min) && v <= max; }
};
constexpr FieldRange AtLeast(double min) {
    return FieldRange{min, std::numeric_limits<double>::infinity(), false};
}
constexpr FieldRange Between(double min, double max) {
    return FieldRange{min, max, false};
}
// Greater than 0 (sizes, durations that divide, speeds that must move).
inline constexpr FieldRange Positive{0, std::numeric_limits<double>::infinity(), true};
inline constexpr FieldRange NonNegative{0, std::numeric_limits<double>::infinity(), false};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Value(std::string_view name, bool& v) = 0;
    virtual void Value(std::string_view name, int& v) = 0;
    virtual void Value(std::string_view name, float& v) = 0;
    virtual void Value(std::string_view name, double& v) = 0;
    virtual void Value(std::string_view name, std::string& v) = 0;
    virtual void Value(std::string_view name, Vector2& v) = 0;
    virtual void Value(std::string_view name, Vector3& v) = 0;
    virtual void Value(std::string_view name, Vector4& v) = 0;
    virtual void Value(std::string_view name, Quaternion& v) = 0;
    virtual void Value(std::string_view name, Color& v) = 0;
    virtual void Value(std::string_view name, AnimationCurve& v) = 0;
    virtual void Enum(std::string_view name, int& v, std::span<const EnumEntry> entries) = 0;
    virtual void Reference(std::string_view name, ObjectId& target, const ReferenceType& type) = 0;
    virtual void Asset(std::string_view name, std::string& path, std::shared_ptr<void>& asset,
                       const AssetType& type) = 0;
    virtual void PrefabAsset(std::string_view name, std::string& path, std::shared_ptr<Prefab>& prefab) = 0;
    // Nested records and arrays: Begin returns false to skip the member (absent in the source).
    virtual bool BeginRecord(std::string_view name) = 0;
    virtual void EndRecord() = 0;
    // Returns the element count to visit; the caller resizes the vector to it first.
    virtual std::size_t BeginArray(std::string_view name, std::size_t currentSize) = 0;
    virtual void EndArray() = 0;
    // Called right after the field `name` was visited with its value (element: index inside an
    // array or vector, -1 for the field itself). The loader throws when the file set a value outside
    // the range; the default ignores it.
    virtual void CheckRange(std::string_view name, double value, const FieldRange& range,
                            std::ptrdiff_t element = -1) {
        (void)name, (void)value, (void)range, (void)element;
    }

    // ---- typed front door used by VisitFields ----
    template <class T> void Field(std::string_view name, T& value) {
        if constexpr (std::is_enum_v<T>) {
            int raw = static_cast<int>(value);
            Enum(name, raw, std::span<const EnumEntry>(EnumNames<T>::entries));
            value = static_cast<T>(raw);
        } else if constexpr (VisitableRecord<T>) {
            if (BeginRecord(name)) {
                value.VisitFields(*this);
                EndRecord();
            }
        } else {
            Value(name, value);
        }
    }
    template <class T> void Field(std::string_view name, std::vector<T>& values) {
        const std::size_t n = BeginArray(name, values.size());
        if (n == static_cast<std::size_t>(-1)) return; // absent
        values.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            if constexpr (std::is_same_v<T, bool>) {
                bool b = values[i];
                Field({}, b);
                values[i] = b;
            } else {
                Field({}, values[i]);
            }
        }
        EndArray();
    }
    // A number, a float vector or an array of numbers with a meaningful range (see FieldRange).
    template <class T> void Field(std::string_view name, T& value, const FieldRange& range) {
        Field(name, value);
        if constexpr (std::is_arithmetic_v<T>) {
            CheckRange(name, static_cast<double>(value), range);
        } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                             std::is_same_v<T, Vector4>) {
            for (int i = 0; i < T::length(); ++i)
                CheckRange(name, static_cast<double>(value[i]), range, i);
        } else {
            static_assert(sizeof(T) == 0, "ranges apply to numbers and float vectors");
        }
    }
    template <class T> void Field(std::string_view name, std::vector<T>& values, const FieldRange& range) {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "ranges apply to numbers");
        Field(name, values);
        for (std::size_t i = 0; i < values.size(); ++i)
            CheckRange(name, static_cast<double>(values[i]), range, static_cast<std::ptrdiff_t>(i));
    }
    template <class T> void Field(std::string_view name, Handle<T>& ref) {
        ObjectId id = ref.Id();
        Reference(name, id, ReferenceTypeOf<T>());
        ref = Handle<T>(static_cast<T*>(detail::ResolveObject(id)));
    }
    template <class T> void Field(std::string_view name, AssetRef<T>& ref) {
        if constexpr (std::is_same_v<T, Prefab>) {
            PrefabAsset(name, ref.path, ref.asset);
        } else {
            static const AssetType type{
                typeid(T), typeid(T).name(), +[]() -> std::shared_ptr<void> { return std::make_shared<T>(); },
                +[](void* a, FieldVisitor& v) { static_cast<T*>(a)->VisitFields(v); }};
            std::shared_ptr<void> erased = ref.asset;
            Asset(name, ref.path, erased, type);
            ref.asset = std::static_pointer_cast<T>(erased);
        }
    }
};

} // namespace engine
