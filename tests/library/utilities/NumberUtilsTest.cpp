/*
 * Pins the exact texts that doubles turn into, how such texts parse back, and the edge values of
 * the numeric helpers. Nearly all checks are plain calls compared with literals. The last test
 * also writes to the engine's global clock, so it resets that clock before and after to keep the
 * fake stall away from other tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "library/utilities/NumberUtils.h"
#include "platform/core/Time.h"

namespace N = TazuLabs::Tools::Extensions::NumberUtils;

namespace {

TEST(LongInt, MinifiedTexts) {
    struct Row {
        double value;
        const char* expected;
    };
    // Values from 1000 up keep three significant digits, so the decimals shrink as the whole part
    // grows: 1.00K, 12.3K, 123K. Smaller ones print whole, without a suffix.
    const Row rows[] = {{999, "999"},       {1000, "1.00K"},       {12345, "12.3K"}, {123456, "123K"},
                        {1234567, "1.23M"}, {2500000000, "2.50B"}, {0, "0"},         {5, "5"},
                        {1e15, "1.00Q"},    {1e18, "1.00aa"}};
    for (const auto& r : rows)
        EXPECT_EQ(LongInt::MinifyDouble(r.value), r.expected) << r.value;
    // Digits are cut, not rounded: 1.234567 million becomes 1.234M, not 1.235M.
    EXPECT_EQ(LongInt::Minify6DigitsDouble(1234567), "1.234M");
    EXPECT_EQ(LongInt::Minify6DigitsDouble(1000), "1.000K");
    EXPECT_EQ(LongInt::Minify6DigitsDouble(999), "999");
    EXPECT_EQ(LongInt::MinifyDoubleDollar(12345), "$12.3K");
}

TEST(LongInt, LengthsNamesAndPowers) {
    EXPECT_EQ(LongInt::GetLength(0), 1);
    EXPECT_EQ(LongInt::GetLength(9), 1);
    EXPECT_EQ(LongInt::GetLength(10), 2);
    EXPECT_EQ(LongInt::GetLength(0.5), 1);
    EXPECT_EQ(LongInt::GetNumberName(4), "K");
    // An index beyond the table gives a visible placeholder, while a negative one gives an empty
    // text; neither throws.
    EXPECT_EQ(LongInt::GetNumberName(200), "??");
    EXPECT_EQ(LongInt::GetNumberName(-2), "");
    // The index counts powers of a thousand: 1e18 is 1000 to the sixth, which matches the 1.00aa
    // expected above.
    EXPECT_EQ(LongInt::ShortNumbers[6], "aa");
    EXPECT_EQ(LongInt::ShortNumbers[31], "zz");
    // The result is a multiple of the first argument strictly below the second, so 3 gives 6 for 7
    // but only 3 for 6. A first argument of 0 gives 0, and -1 hands back the second.
    EXPECT_EQ(LongInt::GetPower(3, 7), 6);
    EXPECT_EQ(LongInt::GetPower(3, 6), 3);
    EXPECT_EQ(LongInt::GetPower(0, 7), 0);
    EXPECT_EQ(LongInt::GetPower(-1, 7), 7);
}

TEST(NumberUtils, TextsAndSpecialValues) {
    // Grouped digits are kept up to 999,999 and the suffix form starts at one million. Unlike the
    // cut digits above, 12344.6 is rounded here, to 12,345.
    EXPECT_EQ(N::DToStrMinified(999999), "999,999");
    EXPECT_EQ(N::DToStrMinified(1000000), "1.00M");
    EXPECT_EQ(N::DToStrMinified(12344.6), "12,345");
    EXPECT_EQ(N::StrToD(""), 0);
    EXPECT_EQ(N::StrToD(" 1,234.5 "), 1234.5);
    EXPECT_EQ(N::StrToD("-2e3"), -2000);
    EXPECT_THROW(N::StrToD("abc"), std::invalid_argument);
    // Exact equality is intended: 17 significant digits are enough to restore any finite double,
    // which is also why 0.1 prints with a trailing 1.
    for (double v : {0.1, 1.0 / 3, 123456789.123, -1e-300, 5e300})
        EXPECT_EQ(N::StrToD(N::DToStr(v)), v);
    EXPECT_EQ(N::DToStr(0.1), "0.10000000000000001");
    EXPECT_EQ(N::Capture(-std::numeric_limits<double>::infinity()), std::numeric_limits<double>::max());
    EXPECT_EQ(N::Capture(3), 3);
    EXPECT_TRUE(N::IsInfinity(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(N::Clamp(5, 0, 2), 2);
    EXPECT_FLOAT_EQ(N::Remap(5, 0, 10, 100, 200), 150);
    EXPECT_FLOAT_EQ(N::Remap(20, 0, 10, 100, 200), 300); // not clamped
}

TEST(NumberUtils, MaximaAndClampedDelta) {
    const std::vector<std::int64_t> ints{3, -9, 7};
    EXPECT_EQ(LongMax::Max(ints), 7);
    // An empty span gives the lowest value of its type. For double that is the negated max, since
    // numeric_limits<double>::min() is the smallest positive normal number.
    EXPECT_EQ(LongMax::Max(std::span<const std::int64_t>{}), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(LongMax::Max(std::span<const double>{}), -std::numeric_limits<double>::max());
    engine::Time::Reset();
    engine::Time::Raw().unscaledDeltaTime = 3; // a 3-second stall
    EXPECT_FLOAT_EQ(TazuLabs::Tools::TimeUtils::ClampedUnscaledDeltaTime(), 0.1f);
    engine::Time::Raw().unscaledDeltaTime = 0.05f;
    EXPECT_FLOAT_EQ(TazuLabs::Tools::TimeUtils::ClampedUnscaledDeltaTime(), 0.05f);
    engine::Time::Reset();
}

} // namespace
