/*
 * Converts doubles to and from text and shortens large ones to a few digits plus a unit suffix,
 * alongside small clamping, remapping and maximum helpers. Shortening starts from GetLength, the
 * count of integer digits: it decides both the power of ten to divide by and the suffix, so the
 * two have to advance in the same groups of three. Surplus decimals are cut off, not rounded.
 */
#include "library/utilities/NumberUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "platform/core/Time.h"

namespace TazuLabs::Tools::TimeUtils {
float ClampedUnscaledDeltaTime(float maxValue) {
    // A long frame counts as at most maxValue seconds.
    return std::min(engine::Time::UnscaledDeltaTime(), maxValue);
}
} // namespace TazuLabs::Tools::TimeUtils

namespace TazuLabs::Tools::Extensions::NumberUtils {

double Clamp(double value, double min, double max) {
    return value < min ? min : value > max ? max : value;
}
double Capture(double number) {
    return IsInfinity(number) ? std::numeric_limits<double>::max() : number;
}
bool IsInfinity(double number) {
    return std::isinf(number);
}

std::string DToStr(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // Seventeen significant digits are enough to restore the same double when read back, at the
    // price of output such as 0.10000000000000001 for 0.1.
    std::snprintf(buffer, sizeof buffer, "%.17G", number);
    return buffer;
}

double StrToD(std::string_view text) {
    std::string cleaned;
    for (char c : text)
        if (c != ',' && c != ' ' && c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
    // Tests the original text: an empty string gives 0, but one made only of separators reaches
    // the check below and throws.
    if (text.empty()) return 0;
    std::string_view s = cleaned;
    // from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be consumed, so "1,234.5" gives 1234.5 while "12abc" throws, as does a
    // value out of range.
    if (s.empty() || error != std::errc() || end != s.data() + s.size())
        throw std::invalid_argument("Not a number: '" + std::string(text) + "'");
    return value;
}

std::string DToStrMinified(double number) {
    if (number >= 1000000) return LongInt::MinifyDouble(number);
    const auto whole = static_cast<long long>(std::llround(number)); // halves away from zero
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 12345.5 rounds to 12346 and
        // prints as "12,346".
        if (i && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return whole < 0 ? "-" + out : out;
}

// Linear and not clamped: 15 mapped from 0..10 to 0..100 gives 150. from1 and to1 must differ,
// since their difference is the divisor.
float Remap(float value, float from1, float to1, float from2, float to2) {
    return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

} // namespace TazuLabs::Tools::Extensions::NumberUtils

namespace LongInt {

const std::array<std::string_view, 33> ShortNumbers{
    "",   "K",  "M",  "B",  "T",  "Q",  "aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk",
    "ll", "mm", "nn", "oo", "pp", "qq", "rr", "ss", "tt", "uu", "vv", "ww", "xx", "yy", "zz", "??"};

// Expects a value that is not negative. 999 gives 3 and 1000 gives 4; zero is handled apart
// because it has no logarithm.
int GetLength(double value) {
    if (value == 0) return 1;
    return static_cast<int>(std::trunc(std::log10(value))) + 1;
}

std::string_view GetNumberName(int length) {
    if (length - 1 <= -3) return ShortNumbers[0];
    const int index = std::clamp((length - 1) / 3, 0, 32);
    return ShortNumbers[static_cast<std::size_t>(index)];
}

namespace {
// The remainder GetPower works with: the digits of the leading group.
int Remainder(int digitsCount, int length) {
    if (digitsCount == 0) return length;
    if (digitsCount == -1) return 0;
    const int r = length % digitsCount;
    // A full group counts as digitsCount, not 0, so length 6 in groups of 3 leaves 3 leading
    // digits and 123456 becomes 123K.
    return r == 0 ? digitsCount : r;
}
std::string Padded(long long value, int digits) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    return s;
}
} // namespace

int GetPower(int digitsCount, int length) {
    return length - Remainder(digitsCount, length);
}

// With digitsCount 3, 1056000 has length 7, one leading digit and power 6, so scaled is 1.056. Two
// decimals remain: 105 - 100 = 5, padded to "05", which gives "1.05M". Without the padding it
// would read "1.5M".
std::string MinifyWithDigitsCount(double value, int digitsCount) {
    const int length = GetLength(value);
    const int r = Remainder(digitsCount, length);
    const int power = GetPower(digitsCount, length);
    const double scaled = value / std::pow(10.0, power);
    const auto whole = static_cast<long long>(scaled);
    const int k = digitsCount - r; // decimals left for the fraction
    std::string text = std::to_string(whole);
    if (digitsCount < length && r != 0 && k > 0) {
        const double factor = std::pow(10.0, k);
        const auto fraction =
            static_cast<long long>(scaled * factor) - whole * static_cast<long long>(factor);
        text += "." + Padded(fraction, k == 2 ? 2 : 1);
    }
    return text + std::string(GetNumberName(length));
}

std::string MinifyDouble(double value) {
    // Three matches the step between suffixes in ShortNumbers.
    return MinifyWithDigitsCount(value, 3);
}

// Keeps three decimals whatever the size of the leading group: 1234567 gives "1.234M". Up to three
// digits, there is no fraction or suffix.
std::string Minify6DigitsDouble(double value) {
    const int length = GetLength(value);
    const int power = length - (length % 3 == 0 ? 3 : length % 3);
    const auto whole = static_cast<long long>(value / std::pow(10.0, power));
    std::string text = std::to_string(whole);
    if (length > 3) {
        const auto thousands = static_cast<long long>(value / std::pow(10.0, power - 3)) - whole * 1000;
        text += "." + Padded(thousands, 3);
    }
    return text + std::string(GetNumberName(length));
}

std::string MinifyDoubleDollar(double value) {
    return "$" + MinifyDouble(value);
}

} // namespace LongInt

namespace LongMax {
std::int64_t Max(std::span<const std::int64_t> numbers) {
    std::int64_t m = std::numeric_limits<std::int64_t>::min();
    for (auto n : numbers)
        m = std::max(m, n);
    return m;
}
double Max(std::span<const double> numbers) {
    // Starts from the lowest finite double, because numeric_limits<double>::min() is the smallest
    // positive normal value. An empty span returns this start value, and NaN entries are passed
    // over since they never compare greater.
    double m = -std::numeric_limits<double>::max();
    for (auto n : numbers)
        m = std::max(m, n);
    return m;
}
} // namespace LongMax
