#pragma once
// Number and time helpers: clamped real-time frame step, number texts with short magnitude suffixes
// ("1.23M"), double utilities and array maxima. Pure except ClampedUnscaledDeltaTime (frame time:
// frame thread). Texts use "." as decimal point and "," as digit-group separator, whatever the locale.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace TazuLabs::Tools::TimeUtils {
// This frame's real (unscaled) frame time in seconds, at most maxValue.
float ClampedUnscaledDeltaTime(float maxValue = 0.1f);
} // namespace TazuLabs::Tools::TimeUtils

namespace TazuLabs::Tools::Extensions::NumberUtils {
double Clamp(double value, double min, double max);
// The largest finite double for +infinity or -infinity, else the number.
double Capture(double number);
bool IsInfinity(double number);
// Round-trip text (17 significant digits).
std::string DToStr(double number);
// 0 for an empty text; otherwise the parsed number (blanks around it, a sign, "," group separators and
// an exponent accepted). A malformed text throws std::invalid_argument naming it.
double StrToD(std::string_view numberStr);
// LongInt::MinifyDouble from 1,000,000 up; below, the whole number with "," grouping ("12,345").
std::string DToStrMinified(double number);
// (value - from1) / (to1 - from1) * (to2 - from2) + from2, not clamped.
float Remap(float value, float from1, float to1, float from2, float to2);
} // namespace TazuLabs::Tools::Extensions::NumberUtils

// Short texts with magnitude suffixes for non-negative numbers. Digits are cut, not rounded.
namespace LongInt {
// "", "K", "M", "B", "T", "Q", "aa" ... "zz", "??".
extern const std::array<std::string_view, 33> ShortNumbers;
int GetLength(double value); // integer digits: 1 for 0
std::string_view GetNumberName(int length);
int GetPower(int digitsCount, int length);
std::string MinifyWithDigitsCount(double value, int digitsCount);
std::string MinifyDouble(double value);        // 3 significant digits: "1.23M", "12.3K", "123K"
std::string Minify6DigitsDouble(double value); // always 3 decimals: "1.234M"
std::string MinifyDoubleDollar(double value);  // "$" + MinifyDouble
} // namespace LongInt

namespace LongMax {
// The largest element; an empty array gives the smallest 64-bit integer / the most negative double.
std::int64_t Max(std::span<const std::int64_t> numbers);
double Max(std::span<const double> numbers);
} // namespace LongMax
