#pragma once
// Decimal: a 128-bit decimal number (sign, 96-bit integer coefficient, 0..28 decimal places), the
// exact base-ten kind of the saved-value encoding. Only what the encoding needs: construction,
// comparison and conversion to double. Pure value type, thread-safe.
#include <compare>
#include <cstdint>
#include <string>

namespace TazuLabs::Serialization {

class Decimal {
public:
    static constexpr int MaxScale = 28;
    // Largest coefficient: 2^96 - 1 (79228162514264337593543950335).
    static constexpr unsigned __int128 MaxCoefficient = (static_cast<unsigned __int128>(1) << 96) - 1;

    constexpr Decimal() = default;
    // value = (negative ? -1 : 1) * coefficient / 10^scale. Coefficient and scale are clamped to range.
    constexpr Decimal(unsigned __int128 coefficient, int scale, bool negative)
        : _coefficient(coefficient > MaxCoefficient ? MaxCoefficient : coefficient),
          _scale(scale < 0 ? 0 : (scale > MaxScale ? MaxScale : scale)),
          _negative(negative && coefficient != 0) {}
    static constexpr Decimal FromInt(std::int64_t v) {
        return Decimal(v < 0 ? static_cast<unsigned __int128>(-(v + 1)) + 1
                             : static_cast<unsigned __int128>(v),
                       0, v < 0);
    }

    constexpr unsigned __int128 Coefficient() const { return _coefficient; }
    constexpr int Scale() const { return _scale; }
    constexpr bool Negative() const { return _negative; }
    double ToDouble() const;
    // The coefficient's decimal digits ("0" for zero).
    std::string CoefficientDigits() const;

    // Numeric comparison: 1.5 equals 1.50.
    std::strong_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const { return (*this <=> other) == 0; }

private:
    unsigned __int128 _coefficient = 0;
    int _scale = 0;
    bool _negative = false;
};

} // namespace TazuLabs::Serialization
