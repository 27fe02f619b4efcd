/*
 * Pins down the text forms in which values are saved and read back, from single numbers up to
 * whole records. Parameterised tables check number texts and float parsing row by row, and plain
 * tests cover the remaining kinds. Two styles of failure run through the cases: the float, double
 * and decimal parsers log an error and return zero, while malformed integers, bools, characters
 * and records throw an exception. Tests that look for a logged error create a LogCapture before
 * the parse it has to observe. Larger forms are built from smaller ones, so a change to the number
 * format also changes the expected vector, colour and collection texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/serialization/SerializationUtils.h"
#include "library/serialization/Serializer.h"
#include "platform/core/Log.h"

using namespace TazuLabs::Serialization;
using engine::LogCapture;
using engine::LogLevel;
using U = SerializationUtils;

namespace serialization_test {
// The namespace is part of the error text expected in UnsupportedKinds, so moving or renaming this
// type changes that text.
enum class Mood { Happy, Sad };
}

namespace {

// ---- number texts ----

struct FloatRow {
    float value;
    const char* text;
};
// GoogleTest finds this overload through the row's namespace and prints the expected text for a
// failing row instead of its raw bytes.
void PrintTo(const FloatRow& r, std::ostream* os) {
    *os << r.text;
}

class FloatText : public ::testing::TestWithParam<FloatRow> {};
// Rounding happens twice: to seven significant digits, then to seven decimals. 12345678 first
// becomes 1.234568e7 and so prints as 12345680.0000000. A result that rounds to zero loses its
// minus sign, as -0.00000001 shows, whereas -0.00000005 rounds away from zero and keeps it.
TEST_P(FloatText, IsSevenSignificantDigitsThenSevenDecimalsHalfAwayFromZero) {
    EXPECT_EQ(U::FromObjectToString(GetParam().value), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(
    Rows, FloatText,
    ::testing::Values(
        FloatRow{0.1f, "0.1000000"}, FloatRow{-0.00000001f, "0.0000000"}, FloatRow{123.456f, "123.4560000"},
        FloatRow{12345678.0f, "12345680.0000000"}, FloatRow{2.5f, "2.5000000"}, FloatRow{75.5f, "75.5000000"},
        FloatRow{2.99f, "2.9900000"}, FloatRow{0.0f, "0.0000000"}, FloatRow{-0.0f, "0.0000000"},
        FloatRow{-3.0f, "-3.0000000"}, FloatRow{1.0f / 3.0f, "0.3333333"}, FloatRow{0.00000005f, "0.0000001"},
        FloatRow{-0.00000005f, "-0.0000001"}, FloatRow{0.00000004f, "0.0000000"},
        // rounded to 1.500000e-7 first, then the half goes away from zero
        FloatRow{0.00000015f, "0.0000002"},
        // exactly halfway at the 8th significant digit: away from zero
        FloatRow{1234567.5f, "1234568.0000000"}, FloatRow{-1234567.5f, "-1234568.0000000"},
        FloatRow{9999999.5f, "10000000.0000000"}, FloatRow{1e30f, "1000000000000000000000000000000.0000000"},
        FloatRow{std::numeric_limits<float>::max(), "340282300000000000000000000000000000000.0000000"},
        FloatRow{std::numeric_limits<float>::infinity(), "Infinity"},
        FloatRow{-std::numeric_limits<float>::infinity(), "-Infinity"},
        FloatRow{std::numeric_limits<float>::quiet_NaN(), "NaN"}));

struct DoubleRow {
    double value;
    const char* text;
};
void PrintTo(const DoubleRow& r, std::ostream* os) {
    *os << r.text;
}

class DoubleText : public ::testing::TestWithParam<DoubleRow> {};
// The two steps are those of the float case, but the first keeps fifteen digits. That hides binary
// noise: 0.1 + 0.2 is stored as 0.30000000000000004 and still prints as 0.3000000. It also cuts
// 123456789012.345678 to 123456789012.346 before the decimals are padded with zeros.
TEST_P(DoubleText, IsFifteenSignificantDigitsThenSevenDecimalsHalfAwayFromZero) {
    EXPECT_EQ(U::FromObjectToString(GetParam().value), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Rows, DoubleText,
                         ::testing::Values(DoubleRow{1.0 / 3.0, "0.3333333"},
                                           DoubleRow{1234.25, "1234.2500000"},
                                           DoubleRow{0.1 + 0.2, "0.3000000"}, DoubleRow{-1e-8, "0.0000000"},
                                           DoubleRow{0.00000005, "0.0000001"}, DoubleRow{2.5e-7, "0.0000003"},
                                           // just below the half in binary, exactly the half at 15 digits
                                           DoubleRow{0.12345675, "0.1234568"},
                                           DoubleRow{123456789012.345678, "123456789012.3460000"},
                                           DoubleRow{1e20, "100000000000000000000.0000000"},
                                           DoubleRow{-1234567.25, "-1234567.2500000"}));

// The constructor takes a coefficient, a scale and a negative flag, so (15, 1, false) is 1.5.
// There is no rounding to significant digits here, and the 29-digit maximum keeps every digit.
// Only the seven-decimal step rounds: 1.23456785 goes up to 1.2345679, and -0.00000004 becomes
// zero without a sign.
TEST(DecimalText, IsExactWithSevenDecimals) {
    EXPECT_EQ(U::FromObjectToString(Decimal(15, 1, false)), "1.5000000");
    EXPECT_EQ(U::FromObjectToString(Decimal(123456785, 8, false)), "1.2345679");
    EXPECT_EQ(U::FromObjectToString(Decimal(123456785, 8, true)), "-1.2345679");
    EXPECT_EQ(U::FromObjectToString(Decimal(4, 8, true)), "0.0000000");
    EXPECT_EQ(U::FromObjectToString(Decimal::FromInt(-42)), "-42.0000000");
    EXPECT_EQ(U::FromObjectToString(Decimal(Decimal::MaxCoefficient, 0, false)),
              "79228162514264337593543950335.0000000");
}

// ---- number reading ----

struct ParseRow {
    const char* text;
    // Held as a double for both parsers; the float check narrows it first, since 0.1 as a float
    // differs from 0.1 as a double.
    double value; // expected when ok
    bool ok;
};
void PrintTo(const ParseRow& r, std::ostream* os) {
    *os << "'" << r.text << "'";
}

class FloatReading : public ::testing::TestWithParam<ParseRow> {};
// Each row goes through both parsers under one LogCapture, so a good row must leave no error from
// either and a bad row must leave one message from each. Commas are skipped once a digit has been
// read, wherever they stand: "1,2,,3" gives 123, but ",5" is refused.
TEST_P(FloatReading, AcceptsTheInvariantFormsAndLogsTheRest) {
    const ParseRow& row = GetParam();
    LogCapture log;
    const float f = U::ParseFloatString(row.text);
    const double d = U::ParseDoubleString(row.text);
    if (row.ok) {
        EXPECT_EQ(f, static_cast<float>(row.value));
        EXPECT_EQ(d, row.value);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    } else {
        // Zero is the fallback for unreadable text, so the returned value alone can't tell a
        // failure from a saved zero; the log entry does.
        EXPECT_EQ(f, 0.0f);
        EXPECT_EQ(d, 0.0);
        // The message quotes the input as it was passed in, blanks included.
        EXPECT_TRUE(
            log.Has(LogLevel::Error, "Can't parse float from value: '" + std::string(row.text) + "'"));
        EXPECT_TRUE(
            log.Has(LogLevel::Error, "Can't parse double from value: '" + std::string(row.text) + "'"));
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, FloatReading,
                         ::testing::Values(ParseRow{"1,000.5", 1000.5, true},
                                           ParseRow{"  -2.5e3 ", -2500, true}, ParseRow{"+.5", 0.5, true},
                                           ParseRow{"5.", 5, true}, ParseRow{"1E-2", 0.01, true},
                                           ParseRow{"1,2,,3", 123, true}, ParseRow{"\t7\n", 7, true},
                                           ParseRow{"0.1000000", 0.1, true}, ParseRow{"abc", 0, false},
                                           ParseRow{"", 0, false}, ParseRow{",5", 0, false},
                                           ParseRow{"1e", 0, false}, ParseRow{"1.5-", 0, false},
                                           ParseRow{"1.2.3", 0, false}, ParseRow{"- 1", 0, false},
                                           ParseRow{"0x10", 0, false}, ParseRow{"1.5e3.2", 0, false}));

// The symbol names are matched without regard to case and may have blanks around them. Range is
// judged per type: 1e40 exceeds the largest float, about 3.4e38, and is treated as unreadable
// there, while a double holds it.
TEST(FloatReading, SymbolsAndRangeLimits) {
    EXPECT_EQ(U::ParseFloatString("Infinity"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(U::ParseDoubleString(" -infinity "), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(U::ParseFloatString("NaN")));
    LogCapture log;
    EXPECT_EQ(U::ParseFloatString("1e40"), 0.0f); // beyond a float: not a value of the kind
    EXPECT_TRUE(log.Has(LogLevel::Error, "Can't parse float from value: '1e40'"));
    EXPECT_EQ(U::ParseDoubleString("1e40"), 1e40);
    // The exponent is itself too large for a 32-bit integer, yet the result must simply underflow
    // to zero.
    EXPECT_EQ(U::ParseDoubleString("1e-99999999999"), 0.0);
}

// Decimals follow other rules than floats: "1.5-" is read as -1.5, but "1e3" is refused. A sign
// may stand on one side only, so "-1.5-" fails too. The last bad text is one more than the largest
// coefficient, which shows that overflow is logged and gives the default value rather than
// throwing.
TEST(DecimalReading, AcceptsATrailingSignButNoExponent) {
    LogCapture log;
    EXPECT_EQ(U::ParseDecimalString("1.5-"), Decimal(15, 1, true));
    EXPECT_EQ(U::ParseDecimalString(" 1,234.50 "), Decimal(123450, 2, false));
    EXPECT_EQ(U::ParseDecimalString("+0.1"), Decimal(1, 1, false));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    for (const char* bad : {"1e3", "-1.5-", "abc", "79228162514264337593543950336"}) {
        EXPECT_EQ(U::ParseDecimalString(bad), Decimal());
        EXPECT_TRUE(log.Has(LogLevel::Error, "Can't parse decimal from value: '" + std::string(bad) + "'"))
            << bad;
    }
}

// ---- integers, bools, characters ----

TEST(IntegerText, WritesPlainDigitsAndReadsTheStandardForm) {
    // The 8-bit types are character types in C++, so they need number formatting of their own;
    // streamed directly, they would come out as characters.
    EXPECT_EQ(U::FromObjectToString(std::int8_t{-7}), "-7");
    EXPECT_EQ(U::FromObjectToString(std::uint8_t{255}), "255");
    EXPECT_EQ(U::FromObjectToString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(U::FromObjectToString(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(U::FromObjectToString(1234567), "1234567");
    EXPECT_EQ(U::FromStringToObject<int>(" -7 "), -7);
    EXPECT_EQ(U::FromStringToObject<int>("+5"), 5);
    EXPECT_EQ(U::FromStringToObject<int>("-2147483648"), INT32_MIN);
    // A minus sign is not an error in itself for an unsigned type; the value decides. "-0" is zero
    // and fits, while "-1" is out of range.
    EXPECT_EQ(U::FromStringToObject<std::uint32_t>("-0"), 0u);
    EXPECT_EQ(U::FromStringToObject<std::int64_t>("-9223372036854775808"), INT64_MIN);
    // Leading zeros don't count towards the range, so 27 digits still fit into 16 bits.
    EXPECT_EQ(U::FromStringToObject<std::int16_t>("000000000000000000000000001"), 1);
}

// Text that isn't an integer at all gives a FormatException, while well-formed digits that don't
// fit the target type give an OverflowException. Group commas, which the float parser accepts, are
// malformed here. The limits are tested one step outside the range, such as 256 for uint8_t and
// -129 for int8_t.
TEST(IntegerText, MalformedIsAFormatErrorAndOutOfRangeAnOverflow) {
    for (const char* bad : {"", " ", "1,000", "0x10", "12 3", "1.0", "abc", "--1"})
        EXPECT_THROW(U::FromStringToObject<int>(bad), FormatException) << bad;
    EXPECT_THROW(U::FromStringToObject<int>("2147483648"), OverflowException);
    EXPECT_THROW(U::FromStringToObject<std::uint32_t>("-1"), OverflowException);
    EXPECT_THROW(U::FromStringToObject<std::uint8_t>("256"), OverflowException);
    EXPECT_THROW(U::FromStringToObject<std::int8_t>("-129"), OverflowException);
    EXPECT_THROW(U::FromStringToObject<std::uint64_t>("18446744073709551616"), OverflowException);
    EXPECT_THROW(U::FromStringToObject<std::int64_t>("99999999999999999999999999999"), OverflowException);
    try {
        U::FromStringToObject<int>("seven");
    } catch (const FormatException& e) {
        // The text quotes the input and names the target by its width, so rewording it breaks this
        // check.
        EXPECT_STREQ(e.what(), "'seven' is not a valid 32-bit integer");
    }
}

// Bools ignore case and surrounding blanks but accept no substitutes such as "1" or "yes". A
// character must be exactly one char long, so both "" and "xy" fail.
TEST(BoolAndCharText, ReadStrictly) {
    EXPECT_EQ(U::FromObjectToString(true), "True");
    EXPECT_EQ(U::FromObjectToString(false), "False");
    EXPECT_TRUE(U::FromStringToObject<bool>(" TRUE "));
    EXPECT_FALSE(U::FromStringToObject<bool>("false"));
    for (const char* bad : {"yes", "", "1", "Tru"})
        EXPECT_THROW(U::FromStringToObject<bool>(bad), FormatException);
    EXPECT_EQ(U::FromObjectToString('x'), "x");
    EXPECT_EQ(U::FromStringToObject<char>("x"), 'x');
    EXPECT_THROW(U::FromStringToObject<char>(""), FormatException);
    EXPECT_THROW(U::FromStringToObject<char>("xy"), FormatException);
}

// ---- texts ----

TEST(TextValues, MissingIsNilAndNilReadsAsMissing) {
    EXPECT_EQ(U::FromObjectToString(std::optional<std::string>()), "Nil");
    EXPECT_EQ(U::FromObjectToString(std::nullopt), "Nil");
    EXPECT_EQ(U::FromObjectToString(std::optional<std::string>("abc")), "abc");
    // Missing and empty stay distinct for an optional text: "Nil" reads as no value, "" as a value
    // that is present but empty.
    EXPECT_EQ(U::FromStringToObject<std::optional<std::string>>("Nil"), std::nullopt);
    EXPECT_EQ(U::FromStringToObject<std::optional<std::string>>(""), std::optional<std::string>(""));
    EXPECT_EQ(U::FromStringToObject<std::string>("Nil"), ""); // a plain text cannot be missing
    EXPECT_EQ(U::FromStringToObject<std::string>("abc"), "abc");
    EXPECT_THROW(U::FromStringToObject<int>(""), FormatException); // an empty value is no integer
}

// ---- vectors, rotations, colours ----

TEST(VectorText, WritesComponentsWithCommaAndBlank) {
    EXPECT_EQ(U::FromObjectToString(engine::Vector3(1, 2.5f, -3)), "(1.0000000, 2.5000000, -3.0000000)");
    EXPECT_EQ(U::FromObjectToString(engine::Vector2(1, 2)), "(1.0000000, 2.0000000)");
    EXPECT_EQ(U::FromObjectToString(engine::Vector4(0, 0, 0, 1)),
              "(0.0000000, 0.0000000, 0.0000000, 1.0000000)");
    // The identity shows the component order: x, y, z, then w, the 1 at the end.
    EXPECT_EQ(U::FromObjectToString(engine::QuaternionIdentity()),
              "(0.0000000, 0.0000000, 0.0000000, 1.0000000)");
    EXPECT_EQ(U::FromObjectToString(engine::Color(1, 0, 0, 1)),
              "RGBA(1.0000000, 0.0000000, 0.0000000, 1.0000000)");
}

// There are two levels of failure. A component that can't be parsed goes through the float parser,
// which logs and gives 0 while its neighbours survive. A wrong number of components throws,
// because no vector can be formed.
TEST(VectorText, ReadsBackAndABadComponentBecomesZero) {
    EXPECT_EQ(U::FromStringToObject<engine::Vector3>("(1.0000000, 2.5000000, -3.0000000)"),
              engine::Vector3(1, 2.5f, -3));
    EXPECT_EQ(U::FromStringToObject<engine::Color>("RGBA(0.5, 0.25, 0, 1)"),
              engine::Color(0.5f, 0.25f, 0, 1));
    const engine::Quaternion q = U::FromStringToObject<engine::Quaternion>("(0.1, 0.2, 0.3, 0.9)");
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.w, 0.9f);
    LogCapture log;
    EXPECT_EQ(U::FromStringToVector3("(1, x, 3)"), engine::Vector3(1, 0, 3));
    // The quoted text still has its leading blank: the parts are split at the comma and reach the
    // float parser untrimmed.
    EXPECT_TRUE(log.Has(LogLevel::Error, "Can't parse float from value: ' x'"));
    EXPECT_THROW(U::FromStringToVector3("(1, 2)"), FormatException);
    EXPECT_THROW(U::FromStringToVector2(""), FormatException);
    EXPECT_THROW(U::FromStringToColor("RGBA"), FormatException);
}

// Vectors match within a small tolerance, since seven decimals can't carry every float exactly: a
// difference of 0.000001 passes, 0.001 doesn't.
TEST(CompareWithSerialized, VectorsWithinTheRoundTripRotationsByDotProduct) {
    EXPECT_TRUE(
        U::CompareValueWithSerializedValue(engine::Vector3(1, 2, 3), engine::Vector3(1.000001f, 2, 3)));
    EXPECT_FALSE(U::CompareValueWithSerializedValue(engine::Vector3(1, 2, 3), engine::Vector3(1.001f, 2, 3)));
    EXPECT_TRUE(U::CompareValueWithSerializedValue(engine::Color(1, 0, 0, 1), engine::Color(1, 0, 0, 1)));
    const engine::Quaternion q = glm::normalize(engine::Quaternion(0.9f, 0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(U::CompareValueWithSerializedValue(q, q));
    // Both quaternions describe the same rotation, but the dot product of q and -q is -1 for a
    // unit quaternion, so the comparison counts them as different.
    EXPECT_FALSE(U::CompareValueWithSerializedValue(q, -q));
    EXPECT_TRUE(U::CompareValueWithSerializedValue(3, 3));
    EXPECT_FALSE(U::CompareValueWithSerializedValue(std::string("a"), std::string("b")));
}

// ---- collections ----

TEST(Collections, JoinWithHashAndDropEmptyParts) {
    EXPECT_EQ(U::FromCollectionToString(std::vector<int>{}), "");
    EXPECT_EQ(U::FromCollectionToString(std::vector<int>{1, 2, 3}), "1#2#3");
    EXPECT_EQ(U::FromCollectionToString(std::vector<engine::Vector2>{{1, 2}, {3, 4}}),
              "(1.0000000, 2.0000000)#(3.0000000, 4.0000000)");
    EXPECT_TRUE(U::FromStringToList<int>("").empty());
    // Empty parts are skipped before the elements are parsed; otherwise the gap in "1##2#" would
    // reach the integer reader, which throws on "".
    EXPECT_EQ(U::FromStringToArray<int>("1##2#"), (std::vector<int>{1, 2}));
    // Joining escapes nothing, so texts that are empty or hold '#' don't come back as they were:
    // the empty one vanishes and "b#c" splits in two. Three elements go in and three come out, but
    // not the same three.
    const std::string texts = U::FromCollectionToString(std::vector<std::string>{"a", "", "b#c"});
    EXPECT_EQ(texts, "a##b#c");
    EXPECT_EQ(U::FromStringToList<std::string>(texts), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(U::FromStringToList<bool>("True#False"), (std::vector<bool>{true, false}));
}

// ---- unsupported kinds ----

TEST(UnsupportedKinds, FailWithTheFullKindName) {
    const std::string mood = "Type 'serialization_test::Mood' is not supported.";
    // Runs a call that must throw NotSupportedException and compares its whole message. A call
    // that returns normally is reported as a failure, and an exception of another type escapes the
    // lambda and fails the test.
    const auto expectMessage = [](auto&& call, const std::string& message) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const NotSupportedException& e) {
            // The message is a std::string, so this compares characters, not pointers.
            EXPECT_EQ(e.what(), message);
        }
    };
    expectMessage([] { U::FromObjectToString(serialization_test::Mood::Sad); }, mood);
    expectMessage([] { U::FromStringToObject<serialization_test::Mood>("Sad"); }, mood);
    expectMessage(
        [] {
            U::CompareValueWithSerializedValue(serialization_test::Mood::Sad, serialization_test::Mood::Sad);
        },
        mood);
    // The outer vector is accepted as a collection; its element type is what gets named. The
    // spelling, with the allocator and "> >", depends on the compiler and standard library.
    expectMessage([] { U::FromCollectionToString(std::vector<std::vector<int>>{{1}}); },
                  "Type 'std::vector<int, std::allocator<int> >' is not supported.");
    EXPECT_TRUE(U::IsTypeSupported(typeid(int)));
    EXPECT_TRUE(U::IsTypeSupported(typeid(engine::Color)));
    EXPECT_TRUE(U::IsTypeSupported(typeid(std::optional<std::string>)));
    EXPECT_FALSE(U::IsTypeSupported(typeid(serialization_test::Mood)));
    // Collections count as unsupported here because they go through the separate collection
    // functions, not the single-value ones.
    EXPECT_FALSE(U::IsTypeSupported(typeid(std::vector<int>)));
    EXPECT_FALSE(U::IsTypeSupported(typeid(char16_t)));
}

// ---- records ----

TEST(RecordText, WritesNameBangValueSemicolonInOrder) {
    SerializableStates states;
    states.TryAdd("_levelStartCount", "3");
    states.TryAdd("_levelWinCount", "2");
    // Added last though it would sort first, so the expected text proves that entries keep
    // insertion order. An empty value still writes its name and '!'.
    states.TryAdd("_empty", "");
    EXPECT_EQ(Serializer::GetSerializableStringFromStatesDictionary(states),
              "_levelStartCount!3;_levelWinCount!2;_empty!;");
    EXPECT_EQ(
        Serializer::GetStateDictinaryFromSerializableString("_levelStartCount!3;_levelWinCount!2;_empty!;"),
        states);
}

TEST(RecordText, ReadingRows) {
    // Copies the entries into a vector of pairs, so that the comparisons below cover order as well
    // as content.
    const auto read = [](const char* text) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : Serializer::GetStateDictinaryFromSerializableString(text))
            out.push_back(e);
        return out;
    };
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(read("a!1;b!2;"), (Entries{{"a", "1"}, {"b", "2"}}));
    // Anything after a second '!' is dropped.
    EXPECT_EQ(read("a!1!x;"), (Entries{{"a", "1"}}));
    EXPECT_EQ(read(";;a!1;;"), (Entries{{"a", "1"}}));
    EXPECT_EQ(read("b!2;a!1"), (Entries{{"b", "2"}, {"a", "1"}})); // no trailing ';' needed
    EXPECT_EQ(read(""), Entries{});
    // An empty name is a valid key, unlike an empty entry, which is skipped.
    EXPECT_EQ(read("!5;"), (Entries{{"", "5"}}));
}

// A repeated name stops the read instead of letting the first or last value win. The entry "b"
// fails because it has text but no '!', and the valid entry before it doesn't save the record.
TEST(RecordText, DuplicateNamesAndEntriesWithoutBangAreErrors) {
    try {
        Serializer::GetStateDictinaryFromSerializableString("a!1;a!2;");
        ADD_FAILURE() << "no error";
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "The saved record names the field 'a' twice");
    }
    EXPECT_THROW(Serializer::GetStateDictinaryFromSerializableString("a!1;b;"), FormatException);
}

// The format has no escapes, so such values could not be read back. Written out, "x!y" would
// return as "x", and "x;y" would leave an entry "y" without '!', which the reader rejects. The
// refusal comes when the record is written, not when the value is added.
TEST(RecordText, AValueHoldingASeparatorIsRefusedRatherThanWrittenBroken) {
    for (const char* value : {"x;y", "x!y"}) {
        SerializableStates states;
        states.TryAdd("_json", value);
        EXPECT_THROW(Serializer::GetSerializableStringFromStatesDictionary(states), SerializationException)
            << value;
    }
}

} // namespace
