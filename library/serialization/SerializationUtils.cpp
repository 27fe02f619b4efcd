/*
 * Turns numbers, vectors, rotations and colours into text and back, and reads bools, characters
 * and integers. Writing a float or double runs from FormatBinary through RoundSignificant, which
 * yields decimal digits and a power of ten, to FixedSeven, which places the point; decimals enter
 * at that last step. Reading them goes through Scan, which checks the grammar and strips group
 * commas, while integers take a stricter path of their own. The vector functions build on the
 * float ones. The C locale and the table of supported kinds are built on first use and then only
 * read.
 */
#include "library/serialization/SerializationUtils.h"

#include <locale.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeindex>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/core/TypeName.h"

namespace TazuLabs::Serialization {
namespace {

// ---------------------------------------------------------------- number texts

// A finite non-negative number as its decimal digits and the power of ten of the last digit:
// value = digits * 10^scale.
struct DecimalDigits {
    std::string digits;
    int scale = 0;
};

// Rounds |v| to `significant` digits, half away from zero, from its exact binary value.
DecimalDigits RoundSignificant(double v, int significant) {
    if (v == 0) return {"0", 0};
    // A window of extra digits decides the rounding unless it reads exactly "5000...": only then can
    // the window's own rounding hide which side of the half the exact value lies on.
    constexpr int Extra = 24;
    char buf[900];
    const auto print = [&](int precision) {
        return std::string(
            buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision).ptr);
    };
    std::string text = print(significant - 1 + Extra);
    std::size_t ePos = text.find('e');
    int exponent = std::atoi(text.c_str() + ePos + 1);
    std::string mantissa = text.substr(0, 1) + text.substr(2, ePos - 2);
    std::string tail = mantissa.substr(std::size_t(significant));
    if (tail.find_first_not_of('0', 1) == std::string::npos && tail[0] == '5') {
        // An exact tail of 4999... that runs past the window also prints as 5000..., and rounding
        // up from that would be wrong. The full expansion therefore replaces text, exponent,
        // mantissa and tail together.
        text = print(800); // every double's exact expansion fits
        ePos = text.find('e');
        exponent = std::atoi(text.c_str() + ePos + 1);
        mantissa = text.substr(0, 1) + text.substr(2, ePos - 2);
        tail = mantissa.substr(std::size_t(significant));
    }
    std::string digits = mantissa.substr(0, std::size_t(significant));
    if (tail[0] >= '5') {
        int i = significant - 1;
        for (; i >= 0 && digits[std::size_t(i)] == '9'; --i)
            digits[std::size_t(i)] = '0';
        // Every digit was 9 and is now 0. For 9.9999999 at 7 digits, "0000000" becomes "1000000"
        // and the exponent goes from 0 to 1, which keeps the digit count fixed.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[std::size_t(i)];
        }
    }
    return {digits, exponent - (significant - 1)};
}

// value = digits * 10^scale, written with exactly 7 decimals, rounded half away from zero.
std::string FixedSeven(bool negative, DecimalDigits d) {
    constexpr int Decimals = 7;
    // Digits finer than the seventh decimal have to go. "1234567" with scale -8 loses one: the 7
    // rounds 123456 up to 123457, which ends as 0.0123457.
    if (d.scale < -Decimals) {
        const std::size_t drop = std::size_t(-Decimals - d.scale);
        bool up = false;
        // With drop equal to the length, the first digit still decides: "6000000" with scale -14
        // (6e-8) rounds up to 0.0000001. With a larger drop the value is too small to round up and
        // becomes zero.
        if (drop <= d.digits.size()) {
            up = d.digits[d.digits.size() - drop] >= '5';
            d.digits.resize(d.digits.size() - drop);
        } else {
            d.digits.clear();
        }
        if (d.digits.empty()) d.digits = "0";
        if (up) {
            int i = int(d.digits.size()) - 1;
            for (; i >= 0 && d.digits[std::size_t(i)] == '9'; --i)
                d.digits[std::size_t(i)] = '0';
            if (i < 0)
                d.digits.insert(d.digits.begin(), '1');
            else
                ++d.digits[std::size_t(i)];
        }
    } else {
        // Padding moves the last digit to the seventh decimal: "1500000" with scale -6 gains one
        // zero and ends as 1.5000000.
        d.digits.append(std::size_t(d.scale + Decimals), '0');
    }
    // d.digits now holds the value times 10^7.
    d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
    // Tested after rounding, so that -0.0 and a small negative such as -1e-9 are both written as
    // 0.0000000 without a sign.
    const bool zero = d.digits.empty();
    // One digit must stand before the point, so "123457" is padded to the eight digits "00123457".
    if (d.digits.size() < Decimals + 1) d.digits.insert(0, Decimals + 1 - d.digits.size(), '0');
    d.digits.insert(d.digits.size() - Decimals, 1, '.');
    return (negative && !zero ? "-" : "") + d.digits;
}

// The sign is split off first, so rounding sees only the magnitude. NaN and infinities leave early
// because they have no digits to round. A float argument widens to double exactly.
std::string FormatBinary(double v, int significant) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    return FixedSeven(std::signbit(v), RoundSignificant(std::fabs(v), significant));
}

// ---------------------------------------------------------------- number reading

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values other than EOF, which a
    // signed char can produce for non-ASCII bytes.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The accepted number text as [-]digits[.digits][e[-]digits], group separators dropped.
struct CleanNumber {
    // Scan appends to these texts and sets the sign only when it sees one, so each scan needs a
    // fresh object.
    bool negative = false;
    std::string integer, fraction, exponent; // exponent with its sign
};

// Grammar: blanks, sign, digits with ',' after the first one, '.', digits, then (when allowed) an
// exponent or (decimals) a trailing sign, blanks.
bool Scan(std::string_view text, bool allowExponent, bool allowTrailingSign, CleanNumber& out) {
    std::string_view s = Trim(text);
    bool leadingSign = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        out.negative = s.front() == '-';
        leadingSign = true;
        s.remove_prefix(1);
    }
    std::size_t i = 0;
    // Commas are skipped wherever they follow a first digit, without a check of group sizes:
    // "1,234" and "12,34" both give 1234. A text such as ",5" yields no digits and fails below.
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            out.integer += s[i];
        else if (s[i] == ',' && !out.integer.empty())
            continue;
        else
            break;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
            out.fraction += s[i];
    }
    if (out.integer.empty() && out.fraction.empty()) return false;
    if (allowExponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
        const std::size_t digitsStart = j;
        for (; j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])); ++j)
            exponent += s[j];
        // An exponent counts only with a digit in it. For "1e+" i stays on the e, so the final
        // check refuses the text.
        if (j > digitsStart) {
            out.exponent = exponent;
            i = j;
        }
    }
    if (allowTrailingSign && !leadingSign && i < s.size() && (s[i] == '+' || s[i] == '-')) {
        out.negative = s[i] == '-';
        ++i;
        // blanks between the number and a trailing sign are not accepted, blanks after it are trimmed
    }
    // Unread characters make the text invalid, so "12abc" fails rather than reading as 12. The
    // fields of out may be partly filled by then; ignore them on false.
    return i == s.size();
}

// Created once and kept for the life of the process. With it the converters expect "." as decimal
// point whatever locale the program has set.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

// Rebuilds a plain text for the C converters, which take no group commas: "1,234.5E+03" becomes
// "1234.5e3".
std::string ToCText(const CleanNumber& n) {
    std::string t = n.negative ? "-" : "";
    t += n.integer.empty() ? "0" : n.integer;
    if (!n.fraction.empty()) t += "." + n.fraction;
    if (!n.exponent.empty()) {
        // Clamp absurd exponents: the result is 0 or out of range either way.
        std::string e = n.exponent;
        const bool negative = e.front() == '-';
        if (e.front() == '+' || e.front() == '-') e.erase(0, 1);
        // Leading zeros go before the length test, so "e0000002" stays 2 and is not clamped; an
        // exponent of zeros alone becomes empty and is written as 0.
        e.erase(0, std::min(e.find_first_not_of('0'), e.size()));
        if (e.size() > 6) e = "999999";
        t += "e" + std::string(negative ? "-" : "") + (e.empty() ? "0" : e);
    }
    return t;
}

bool IsInfinitySymbol(std::string_view s, bool& negative) {
    s = Trim(s);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    return EqualsIgnoreCase(s, "Infinity");
}

// The converter is passed in so that a float text is rounded once, straight to float, and not by
// way of double. The symbols are tested first because Scan would reject their letters. On false,
// out is unchanged.
template <class F>
bool TryParseBinary(std::string_view value, F& out, F (*convert)(const char*, char**, locale_t)) {
    bool negative = false;
    if (IsInfinitySymbol(value, negative)) {
        out = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
        return true;
    }
    if (EqualsIgnoreCase(Trim(value), "NaN")) {
        out = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    CleanNumber n;
    if (!Scan(value, true, false, n)) return false;
    const std::string text = ToCText(n);
    F result = convert(text.c_str(), nullptr, CLocale());
    // Infinity texts have returned above, so an infinite result here means overflow: "1e39" fails
    // as a float but reads as a double.
    if (std::isinf(result)) return false; // too large for the kind
    out = result;
    return true;
}

std::string QuoteValue(std::string_view value) {
    return "'" + std::string(value) + "'";
}

} // namespace

// ---------------------------------------------------------------- integers

namespace detail {

namespace {
// Digits of an integer text: blanks, an optional sign, digits, blanks.
bool ScanInteger(std::string_view value, bool& negative, std::string_view& digits) {
    // Stricter than Scan: "1,000" and "1.0" are refused. On success digits points into value and
    // may carry leading zeros.
    std::string_view s = Trim(value);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    digits = s;
    return true;
}

// The magnitude, saturated just above 2^64 (enough to tell every range apart).
unsigned __int128 Magnitude(std::string_view digits) {
    constexpr unsigned __int128 cap = (static_cast<unsigned __int128>(1) << 65);
    unsigned __int128 m = 0;
    for (char c : digits) {
        m = m * 10 + static_cast<unsigned>(c - '0');
        // Capping after each digit keeps the next m * 10 + 9 far below 2^128 for a text of any
        // length. Once reached, the cap holds, since ten times the cap exceeds it again.
        if (m > cap) m = cap;
    }
    return m;
}
} // namespace

std::int64_t ParseSigned(std::string_view value, std::int64_t min, std::int64_t max, const char* kindName) {
    bool negative = false;
    std::string_view digits;
    if (!ScanInteger(value, negative, digits))
        throw FormatException(QuoteValue(value) + " is not a valid " + kindName);
    const unsigned __int128 m = Magnitude(digits);
    // Negating min directly would overflow for the 64-bit minimum, so one is added before and
    // after. For a min of -128, -(-127) + 1 gives 128: "-128" passes, while "128" exceeds the
    // positive limit of 127.
    const unsigned __int128 limit =
        negative ? static_cast<unsigned __int128>(-(min + 1)) + 1 : static_cast<unsigned __int128>(max);
    if (m > limit) throw OverflowException(QuoteValue(value) + " is outside the range of a " + kindName);
    return negative ? static_cast<std::int64_t>(-static_cast<__int128>(m)) : static_cast<std::int64_t>(m);
}

std::uint64_t ParseUnsigned(std::string_view value, std::uint64_t max, const char* kindName) {
    bool negative = false;
    std::string_view digits;
    if (!ScanInteger(value, negative, digits))
        throw FormatException(QuoteValue(value) + " is not a valid " + kindName);
    const unsigned __int128 m = Magnitude(digits);
    // A minus sign is tolerated on zero alone, so "-0" reads as 0. "-1" is well formed and is
    // therefore reported as out of range, not as a format error.
    if ((negative && m != 0) || m > max)
        throw OverflowException(QuoteValue(value) + " is outside the range of a " + kindName);
    return static_cast<std::uint64_t>(m);
}

} // namespace detail

// ---------------------------------------------------------------- public

std::string SerializationUtils::FormatFloat(float v) {
    // Seven digits can be fewer than the float holds: 16777216 is written as 16777220.0000000, so
    // a value read back may differ from the one written.
    return FormatBinary(v, 7);
}
std::string SerializationUtils::FormatDouble(double v) {
    return FormatBinary(v, 15);
}
std::string SerializationUtils::FormatDecimal(const Decimal& v) {
    // The digits are already decimal, so the significant-digit step is skipped. Coefficient 12345
    // with scale 2 is passed on with scale -2 and becomes 123.4500000.
    return FixedSeven(v.Negative(), {v.CoefficientDigits(), -v.Scale()});
}

bool SerializationUtils::TryParseFloat(std::string_view value, float& out) {
    return TryParseBinary<float>(value, out, &strtof_l);
}

bool SerializationUtils::TryParseDouble(std::string_view value, double& out) {
    return TryParseBinary<double>(value, out, &strtod_l);
}

bool SerializationUtils::TryParseDecimal(std::string_view value, Decimal& out) {
    CleanNumber n;
    if (!Scan(value, false, true, n)) return false;
    unsigned __int128 c = 0;
    for (char d : n.integer) {
        c = c * 10 + static_cast<unsigned>(d - '0');
        // An integer part that is too large fails the whole text, whereas surplus fraction digits
        // below are merely rounded off.
        if (c > Decimal::MaxCoefficient) return false; // too large for a decimal
    }
    // Fraction digits while they fit; the first one that does not fit rounds half away from zero.
    int scale = 0;
    for (char d : n.fraction) {
        const unsigned __int128 next = c * 10 + static_cast<unsigned>(d - '0');
        if (scale == Decimal::MaxScale || next > Decimal::MaxCoefficient) {
            // The guard keeps c from passing the maximum: at the limit the surplus is dropped
            // instead of rounded up. Digits after this one have no influence.
            if (d >= '5' && c < Decimal::MaxCoefficient) ++c;
            break;
        }
        c = next;
        ++scale;
    }
    out = Decimal(c, scale, n.negative);
    return true;
}

// A caller that must tell a stored 0 from an unreadable text needs TryParseFloat, because both
// return 0 here.
float SerializationUtils::ParseFloatString(std::string_view value) {
    float out = 0;
    if (TryParseFloat(value, out)) return out;
    engine::Log::Error("Can't parse float from value: '" + std::string(value) + "'");
    return 0;
}

double SerializationUtils::ParseDoubleString(std::string_view value) {
    double out = 0;
    if (TryParseDouble(value, out)) return out;
    engine::Log::Error("Can't parse double from value: '" + std::string(value) + "'");
    return 0;
}

Decimal SerializationUtils::ParseDecimalString(std::string_view value) {
    Decimal out;
    if (TryParseDecimal(value, out)) return out;
    engine::Log::Error("Can't parse decimal from value: '" + std::string(value) + "'");
    return Decimal();
}

// Unlike the number readers this throws, on an empty text too. "1" and "0" are not accepted.
bool SerializationUtils::ParseBool(std::string_view value) {
    const std::string_view t = Trim(value);
    if (EqualsIgnoreCase(t, "true")) return true;
    if (EqualsIgnoreCase(t, "false")) return false;
    throw FormatException(QuoteValue(value) + " is not a valid Boolean (True or False)");
}

// No trimming here, since a blank is itself a valid character. The size counts bytes, so a
// non-ASCII letter in UTF-8 is refused.
char SerializationUtils::ParseChar(std::string_view value) {
    if (value.size() != 1) throw FormatException(QuoteValue(value) + " is not a single character");
    return value.front();
}

// ---- vectors ----

namespace {
// An empty out marks the first part, which works because FormatFloat returns at least one
// character. The comma can separate parts since the number texts contain none.
std::string Join(std::initializer_list<float> parts) {
    std::string out;
    for (float p : parts) {
        if (!out.empty()) out += ", ";
        out += SerializationUtils::FormatFloat(p);
    }
    return out;
}

// The comma-separated floats of `inner`; at least `count` parts, further parts are ignored.
template <std::size_t N>
std::array<float, N> ReadParts(std::string_view whole, std::string_view inner, const char* kindName) {
    std::array<float, N> out{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // After the last part start is one past the end, so another round throws: "1,2" has no
        // third part. "1,2," does have one, an empty text that is logged and read as 0.
        if (start > inner.size())
            throw FormatException(QuoteValue(whole) + " has fewer than " + std::to_string(N) +
                                  " parts for a " + kindName);
        std::size_t end = inner.find(',', start);
        if (end == std::string_view::npos) end = inner.size();
        out[i] = SerializationUtils::ParseFloatString(inner.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

template <std::size_t N>
std::array<float, N> ReadVector(std::string_view value, std::size_t prefix, const char* kindName) {
    // Keeps the subtraction below from wrapping. The dropped characters are not compared with
    // brackets; "(1, 2)" with prefix 1 simply leaves "1, 2".
    if (value.size() < prefix + 1)
        throw FormatException(QuoteValue(value) + " is too short for a " + kindName);
    return ReadParts<N>(value, value.substr(prefix, value.size() - prefix - 1), kindName);
}
} // namespace

std::string SerializationUtils::FromVector2ToString(const engine::Vector2& v) {
    return "(" + Join({v.x, v.y}) + ")";
}
std::string SerializationUtils::FromVector3ToString(const engine::Vector3& v) {
    return "(" + Join({v.x, v.y, v.z}) + ")";
}
std::string SerializationUtils::FromVector4ToString(const engine::Vector4& v) {
    return "(" + Join({v.x, v.y, v.z, v.w}) + ")";
}
std::string SerializationUtils::FromQuaternionToString(const engine::Quaternion& q) {
    return "(" + Join({q.x, q.y, q.z, q.w}) + ")";
}
std::string SerializationUtils::FromColorToString(const engine::Color& c) {
    return "RGBA(" + Join({c.r, c.g, c.b, c.a}) + ")";
}

engine::Vector2 SerializationUtils::FromStringToVector2(std::string_view value) {
    const auto p = ReadVector<2>(value, 1, "2-component vector");
    return {p[0], p[1]};
}
engine::Vector3 SerializationUtils::FromStringToVector3(std::string_view value) {
    const auto p = ReadVector<3>(value, 1, "3-component vector");
    return {p[0], p[1], p[2]};
}
engine::Vector4 SerializationUtils::FromStringToVector4(std::string_view value) {
    const auto p = ReadVector<4>(value, 1, "4-component vector");
    return {p[0], p[1], p[2], p[3]};
}
engine::Quaternion SerializationUtils::FromStringToQuaternion(std::string_view value) {
    const auto p = ReadVector<4>(value, 1, "rotation");
    // All four parts are floats, so a wrong order here would still compile and yield another
    // rotation.
    return engine::Quaternion(p[3], p[0], p[1], p[2]); // glm order: w, x, y, z
}
engine::Color SerializationUtils::FromStringToColor(std::string_view value) {
    // Five is the length of "RGBA(", so this number and the prefix in FromColorToString must
    // change together.
    const auto p = ReadVector<4>(value, 5, "colour");
    return {p[0], p[1], p[2], p[3]};
}

// ---- kinds ----

bool SerializationUtils::IsTypeSupported(const std::type_info& type) {
    // Run-time twin of detail::IsSupported in the header; a kind added to one must be added to the
    // other. long and long long are both listed because they are distinct types even where their
    // sizes match.
    static const std::unordered_set<std::type_index> supported{typeid(std::string),
                                                               typeid(std::optional<std::string>),
                                                               typeid(bool),
                                                               typeid(char),
                                                               typeid(signed char),
                                                               typeid(unsigned char),
                                                               typeid(short),
                                                               typeid(unsigned short),
                                                               typeid(int),
                                                               typeid(unsigned int),
                                                               typeid(long),
                                                               typeid(unsigned long),
                                                               typeid(long long),
                                                               typeid(unsigned long long),
                                                               typeid(float),
                                                               typeid(double),
                                                               typeid(Decimal),
                                                               typeid(engine::Vector2),
                                                               typeid(engine::Vector3),
                                                               typeid(engine::Vector4),
                                                               typeid(engine::Quaternion),
                                                               typeid(engine::Color)};
    return supported.count(type) != 0;
}

// The conversion templates call this in branches that return no value, so it must leave by
// exception.
void SerializationUtils::ThrowNotSupported(const std::type_info& type) {
    throw NotSupportedException("Type '" + engine::DemangledTypeName(type) + "' is not supported.");
}

} // namespace TazuLabs::Serialization
