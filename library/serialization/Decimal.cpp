/*
 * Converts and compares decimals held as a sign, an integer coefficient and a scale. Comparison
 * works on digit text because aligning two scales can need up to 57 digits, more than 128 bits
 * hold.
 */
#include "library/serialization/Decimal.h"

#include <algorithm>
#include <cmath>

namespace TazuLabs::Serialization {

std::string Decimal::CoefficientDigits() const {
    if (_coefficient == 0) return "0";
    std::string digits;
    for (unsigned __int128 c = _coefficient; c != 0; c /= 10)
        digits.insert(digits.begin(), char('0' + int(c % 10)));
    return digits;
}

double Decimal::ToDouble() const {
    const long double magnitude = static_cast<long double>(_coefficient) / std::pow(10.0L, _scale);
    return static_cast<double>(_negative ? -magnitude : magnitude);
}

std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
    // The constructor clears the sign of zero, so differing signs settle the order.
    if (_negative != other._negative)
        return _negative ? std::strong_ordering::less : std::strong_ordering::greater;
    // Same sign: compare magnitudes as digit strings brought to one scale.
    std::string a = CoefficientDigits() + std::string(std::size_t(std::max(0, other._scale - _scale)), '0');
    // For 1.5 against 1.50, a is "15" plus one zero and b is "150", so they match.
    std::string b =
        other.CoefficientDigits() + std::string(std::size_t(std::max(0, _scale - other._scale)), '0');
    // An all-zero string becomes empty, hence shorter than any nonzero magnitude.
    const auto strip = [](std::string& s) { s.erase(0, std::min(s.find_first_not_of('0'), s.size())); };
    strip(a);
    strip(b);
    auto magnitude = a.size() != b.size() ? a.size() <=> b.size() : a.compare(b) <=> 0;
    return _negative ? 0 <=> magnitude : magnitude;
}

} // namespace TazuLabs::Serialization
