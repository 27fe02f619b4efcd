/*
 * Runs one input text through the value parsers of many types and checks that what parsed survives
 * a trip through the encoder. ReadAs handles one type: parse, encode, parse again. Rejecting the
 * input ends that type quietly, whereas a failure on the encoder's own text aborts or escapes as
 * an exception. Floating types are also compared within a tolerance. The two list readers at the
 * end are only parsed, not written back.
 */
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "FuzzTargets.h"
#include "library/serialization/SerializationUtils.h"
#include "platform/core/Log.h"

namespace fuzz {
namespace {

using namespace TazuLabs::Serialization;
using U = SerializationUtils;

template <class T> void ReadAs(std::string_view text) {
    T value{};
    try {
        value = U::FromStringToObject<T>(text);
    } catch (const FormatException&) {
        return;
    } catch (const OverflowException&) {
        return;
    }
    // The encoder's text of any value read must read back without error; an exception here is a
    // finding (a float text may round to infinity only at the very top of the range).
    const std::string written = U::FromObjectToString(value);
    if constexpr (std::is_floating_point_v<T>) {
        T back{};
        bool ok = false;
        if constexpr (std::is_same_v<T, float>)
            ok = U::TryParseFloat(written, back);
        else
            ok = U::TryParseDouble(written, back);
        // Rounding the digits of a value close to the type's maximum can push the text out of
        // range, so a failed read is forgiven from half the maximum upwards, and for NaN and
        // infinity.
        if (!ok && std::isfinite(value) && std::fabs(value) < std::numeric_limits<T>::max() / 2) std::abort();
        // The text is the value to 7 (float) or 15 (double) significant digits and 7 decimals.
        const double relative = std::is_same_v<T, float> ? 6e-7 : 1e-14;
        // The relative part covers large values and the fixed part small ones. A float of 1000 may
        // differ by about 0.0006; 0.00000004 may come back as 0, since 4e-8 is below 6e-8.
        if (ok && std::isfinite(value) &&
            std::fabs(double(back) - double(value)) > std::fabs(double(value)) * relative + 6e-8)
            std::abort();
    } else if constexpr (std::is_same_v<T, Decimal>) {
        Decimal back;
        if (!U::TryParseDecimal(written, back)) std::abort();
    } else {
        (void)U::FromStringToObject<T>(written);
    }
}

} // namespace

int FuzzValueReaders(const std::uint8_t* data, std::size_t size) {
    // The static initialiser runs on the first input only, so later inputs do not touch the log
    // setting again.
    static const bool quiet = (engine::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadAs<std::string>(text);
    ReadAs<std::optional<std::string>>(text);
    ReadAs<bool>(text);
    ReadAs<std::uint8_t>(text);
    ReadAs<std::int8_t>(text);
    ReadAs<char>(text);
    ReadAs<Decimal>(text);
    ReadAs<double>(text);
    ReadAs<float>(text);
    ReadAs<std::int32_t>(text);
    ReadAs<std::uint32_t>(text);
    ReadAs<std::int64_t>(text);
    ReadAs<std::uint64_t>(text);
    ReadAs<std::int16_t>(text);
    ReadAs<std::uint16_t>(text);
    ReadAs<engine::Vector2>(text);
    ReadAs<engine::Vector3>(text);
    ReadAs<engine::Vector4>(text);
    ReadAs<engine::Color>(text);
    ReadAs<engine::Quaternion>(text);
    try {
        (void)U::FromStringToList<int>(text);
    } catch (const FormatException&) {
    } catch (const OverflowException&) {
    }
    (void)U::FromStringToList<float>(text);
    return 0;
}

} // namespace fuzz

FUZZ_TARGET(fuzz::FuzzValueReaders)
