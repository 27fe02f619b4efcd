#pragma once
// SerializationUtils: the text form of every value kind a saved component may keep, and back.
// Pure functions of their input (thread-safe), except that the number readers log an error line
// for a text that does not parse.
//
// Kinds (IsTypeSupported): text (std::string; std::optional<std::string> when the text may be
// missing, written "Nil"), bool, 8/16/32/64-bit integers signed and unsigned, char, Decimal,
// double, float, Vector2/3/4, Quaternion, Color. Any other kind throws NotSupportedException
// ("Type '<full name>' is not supported.") when written, read or compared.
//
// Numbers are written with "." as decimal point, no grouping, exactly 7 decimals: a float is first
// rounded to 7 significant digits, a double to 15, then to 7 decimals half away from zero; a value
// that rounds to zero has no sign. NaN and infinities are written "NaN", "Infinity", "-Infinity".
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "library/serialization/Decimal.h"
#include "library/serialization/SerializationException.h"
#include "platform/core/Math.h"

namespace TazuLabs::Serialization {

namespace detail {
template <class T> struct IsOptionalText : std::false_type {};
template <> struct IsOptionalText<std::optional<std::string>> : std::true_type {};

template <class T>
inline constexpr bool IsInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

template <class T>
inline constexpr bool IsSupported =
    std::is_same_v<T, std::string> || IsOptionalText<T>::value || std::is_same_v<T, bool> ||
    std::is_same_v<T, char> || IsInteger<T> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
    std::is_same_v<T, Decimal> || std::is_same_v<T, engine::Vector2> || std::is_same_v<T, engine::Vector3> ||
    std::is_same_v<T, engine::Vector4> || std::is_same_v<T, engine::Quaternion> ||
    std::is_same_v<T, engine::Color>;

// Reads a whole integer text (blanks and a sign allowed) into the range [min, max].
std::int64_t ParseSigned(std::string_view value, std::int64_t min, std::int64_t max, const char* kindName);
std::uint64_t ParseUnsigned(std::string_view value, std::uint64_t max, const char* kindName);
} // namespace detail

struct SerializationUtils {
    static constexpr std::string_view StringFormat = "F7";
    static constexpr std::string_view CollectionElementsSeperator = "#";
    static constexpr std::string_view NullValue = "Nil";
    static constexpr std::string_view UndefinedPlayerPrefsKey = "Undefined";
    static constexpr char KeySeparator = '!';
    static constexpr char EndingSeparator = ';';

    // ---- single values ----
    template <class T> static std::string FromObjectToString(const T& obj);
    // A missing value.
    static std::string FromObjectToString(std::nullopt_t) { return std::string(NullValue); }
    static std::string FromObjectToString(const char* text) {
        return text ? std::string(text) : std::string(NullValue);
    }

    // Reads a value of kind T. Throws FormatException / OverflowException for a malformed bool,
    // integer or char text (and a vector text with too few parts); numbers never throw (see
    // ParseFloatString). For std::string, "Nil" reads as the empty text (it cannot be missing).
    template <class T> static T FromStringToObject(std::string_view value);

    // ---- collections ----
    // Element texts joined by "#"; "" for an empty collection.
    template <class TElement>
    static std::string FromCollectionToString(const std::vector<TElement>& collection);
    // Splits at "#", drops empty parts, reads each part as TElement.
    template <class TElement> static std::vector<TElement> FromStringToArray(std::string_view value);
    template <class TElement> static std::vector<TElement> FromStringToList(std::string_view value) {
        return FromStringToArray<TElement>(value);
    }

    static bool IsTypeSupported(const std::type_info& type);
    template <class T> static constexpr bool IsTypeSupported() { return detail::IsSupported<T>; }

    // Scalars: plain equality. Vectors and colours: `value` written and read back, then equal when the
    // squared distance to serializedValue is below 9.9999994e-11. Rotations: written and read back,
    // equal when the 4-component dot product exceeds 0.999999.
    template <class T> static bool CompareValueWithSerializedValue(const T& value, const T& serializedValue);

    // ---- vectors, rotation, colour ----
    static std::string FromVector2ToString(const engine::Vector2& v);
    static std::string FromVector3ToString(const engine::Vector3& v);
    static std::string FromVector4ToString(const engine::Vector4& v);
    static std::string FromQuaternionToString(const engine::Quaternion& q); // "(x, y, z, w)"
    static std::string FromColorToString(const engine::Color& c);           // "RGBA(r, g, b, a)"
    // Strip the first and last character ("RGBA(" and ")" for colours), split at ",", read each part
    // as a float. Too few parts (only damaged storage has them) throw FormatException.
    static engine::Vector2 FromStringToVector2(std::string_view value);
    static engine::Vector3 FromStringToVector3(std::string_view value);
    static engine::Vector4 FromStringToVector4(std::string_view value);
    static engine::Quaternion FromStringToQuaternion(std::string_view value);
    static engine::Color FromStringToColor(std::string_view value);

    // ---- numbers ----
    // Invariant-culture readers: blanks around, a leading sign, a decimal point, "," as digit-group
    // separator (after the first digit, before the point), an exponent (not for decimals, which also
    // accept a trailing sign). A text that does not parse (or is out of range) logs
    // "Can't parse float from value: '<text>'" (double / decimal alike) and reads as 0.
    static float ParseFloatString(std::string_view value);
    static double ParseDoubleString(std::string_view value);
    static Decimal ParseDecimalString(std::string_view value);
    // The same readers without the log: false when the text does not parse.
    static bool TryParseFloat(std::string_view value, float& out);
    static bool TryParseDouble(std::string_view value, double& out);
    static bool TryParseDecimal(std::string_view value, Decimal& out);

    // The "F7" texts.
    static std::string FormatFloat(float v);
    static std::string FormatDouble(double v);
    static std::string FormatDecimal(const Decimal& v);

    // Bool, char and integer readers; throw FormatException / OverflowException naming the text.
    static bool ParseBool(std::string_view value);
    static char ParseChar(std::string_view value);
    template <class T> static T ParseInteger(std::string_view value);

    [[noreturn]] static void ThrowNotSupported(const std::type_info& type);
};

// ---------------------------------------------------------------- templates

template <class T> T SerializationUtils::ParseInteger(std::string_view value) {
    static_assert(detail::IsInteger<T>);
    constexpr const char* names[] = {"", "8-bit", "16-bit", "", "32-bit", "", "", "", "64-bit"};
    const std::string kind =
        std::string(names[sizeof(T)]) + (std::is_signed_v<T> ? " integer" : " unsigned integer");
    if constexpr (std::is_signed_v<T>) {
        return static_cast<T>(detail::ParseSigned(value, std::numeric_limits<T>::min(),
                                                  std::numeric_limits<T>::max(), kind.c_str()));
    } else {
        return static_cast<T>(detail::ParseUnsigned(value, std::numeric_limits<T>::max(), kind.c_str()));
    }
}

template <class T> std::string SerializationUtils::FromObjectToString(const T& obj) {
    if constexpr (std::is_same_v<T, std::string>) {
        return obj;
    } else if constexpr (detail::IsOptionalText<T>::value) {
        return obj ? *obj : std::string(NullValue);
    } else if constexpr (std::is_same_v<T, bool>) {
        return obj ? "True" : "False";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, obj);
    } else if constexpr (detail::IsInteger<T>) {
        if constexpr (std::is_signed_v<T>)
            return std::to_string(static_cast<long long>(obj));
        else
            return std::to_string(static_cast<unsigned long long>(obj));
    } else if constexpr (std::is_same_v<T, float>) {
        return FormatFloat(obj);
    } else if constexpr (std::is_same_v<T, double>) {
        return FormatDouble(obj);
    } else if constexpr (std::is_same_v<T, Decimal>) {
        return FormatDecimal(obj);
    } else if constexpr (std::is_same_v<T, engine::Vector2>) {
        return FromVector2ToString(obj);
    } else if constexpr (std::is_same_v<T, engine::Vector3>) {
        return FromVector3ToString(obj);
    } else if constexpr (std::is_same_v<T, engine::Vector4>) {
        return FromVector4ToString(obj);
    } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
        return FromQuaternionToString(obj);
    } else if constexpr (std::is_same_v<T, engine::Color>) {
        return FromColorToString(obj);
    } else {
        ThrowNotSupported(typeid(T));
    }
}

template <class T> T SerializationUtils::FromStringToObject(std::string_view value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value == NullValue ? std::string() : std::string(value);
    } else if constexpr (detail::IsOptionalText<T>::value) {
        return value == NullValue ? T() : T(std::string(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        return ParseBool(value);
    } else if constexpr (std::is_same_v<T, char>) {
        return ParseChar(value);
    } else if constexpr (detail::IsInteger<T>) {
        return ParseInteger<T>(value);
    } else if constexpr (std::is_same_v<T, Decimal>) {
        return ParseDecimalString(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return ParseDoubleString(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return ParseFloatString(value);
    } else if constexpr (std::is_same_v<T, engine::Vector2>) {
        return FromStringToVector2(value);
    } else if constexpr (std::is_same_v<T, engine::Vector3>) {
        return FromStringToVector3(value);
    } else if constexpr (std::is_same_v<T, engine::Vector4>) {
        return FromStringToVector4(value);
    } else if constexpr (std::is_same_v<T, engine::Color>) {
        return FromStringToColor(value);
    } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
        return FromStringToQuaternion(value);
    } else {
        ThrowNotSupported(typeid(T));
    }
}

template <class TElement>
std::string SerializationUtils::FromCollectionToString(const std::vector<TElement>& collection) {
    std::string out;
    for (std::size_t i = 0; i < collection.size(); ++i) {
        if (i) out += CollectionElementsSeperator;
        if constexpr (std::is_same_v<TElement, bool>)
            out += FromObjectToString(static_cast<bool>(collection[i]));
        else
            out += FromObjectToString(collection[i]);
    }
    return out;
}

template <class TElement>
std::vector<TElement> SerializationUtils::FromStringToArray(std::string_view value) {
    std::vector<TElement> out;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(CollectionElementsSeperator, start);
        if (end == std::string_view::npos) end = value.size();
        if (end > start) out.push_back(FromStringToObject<TElement>(value.substr(start, end - start)));
        start = end + 1;
    }
    if (value.empty() && !IsTypeSupported<TElement>()) ThrowNotSupported(typeid(TElement));
    return out;
}

template <class T>
bool SerializationUtils::CompareValueWithSerializedValue(const T& value, const T& serializedValue) {
    if constexpr (std::is_same_v<T, engine::Vector2> || std::is_same_v<T, engine::Vector3> ||
                  std::is_same_v<T, engine::Vector4>) {
        const T back = FromStringToObject<T>(FromObjectToString(value));
        const T d = back - serializedValue;
        return glm::dot(d, d) < 9.9999994e-11f;
    } else if constexpr (std::is_same_v<T, engine::Color>) {
        const engine::Color back = FromStringToColor(FromColorToString(value));
        const float dr = back.r - serializedValue.r, dg = back.g - serializedValue.g;
        const float db = back.b - serializedValue.b, da = back.a - serializedValue.a;
        return dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
    } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
        const engine::Quaternion back = FromStringToQuaternion(FromQuaternionToString(value));
        return glm::dot(back, serializedValue) > 0.999999f;
    } else if constexpr (detail::IsSupported<T>) {
        return value == serializedValue;
    } else {
        ThrowNotSupported(typeid(T));
    }
}

} // namespace TazuLabs::Serialization
