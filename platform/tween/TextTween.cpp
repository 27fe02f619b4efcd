/*
 * Builds the text that a text tween shows at a given progress. Both strings are split into tokens,
 * and only the characters, not the markup tags, count towards progress. Revealed positions take
 * the new text, and the others take random scramble characters or the old text's character at the
 * same position. Nothing is kept between calls but the caller's random state.
 */
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/tween/Tween.h"

namespace engine::detail {

namespace {

// A byte range, meaningful only together with the string it was cut from.
struct Token {
    std::size_t pos, len;
    bool tag;
};

// The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes.
std::size_t CodepointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1; // stray continuation byte: keep it as one unit
}

// Splits text into markup tags (when rich) and single characters (UTF-8 code points).
std::vector<Token> Tokenize(std::string_view text, bool rich) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < text.size();) {
        if (rich && text[i] == '<') {
            // A '<' with no later '>' falls through and counts as an ordinary character.
            const std::size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                out.push_back({i, close - i + 1, true});
                i = close + 1;
                continue;
            }
        }
        // The minimum keeps a sequence cut off at the end of the text from reaching past it.
        const std::size_t len =
            std::min(CodepointLength(static_cast<unsigned char>(text[i])), text.size() - i);
        out.push_back({i, len, false});
        i += len;
    }
    return out;
}

std::string_view ScrambleSet(const TextOptions& o) {
    switch (o.scramble) {
    case ScrambleMode::All:
        return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    case ScrambleMode::Uppercase:
        return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case ScrambleMode::Lowercase:
        return "abcdefghijklmnopqrstuvwxyz";
    case ScrambleMode::Numerals:
        return "0123456789";
    case ScrambleMode::Custom:
        // This is a view into the options, which must outlive it.
        return o.scrambleChars;
    case ScrambleMode::None:
        break;
    }
    return {};
}

} // namespace

std::string RevealText(const std::string& from, const std::string& to, float p, const TextOptions& options,
                       std::uint32_t (*random)(void*), void* randomState) {
    const auto toTokens = Tokenize(to, options.richText);
    std::size_t visible = 0;
    for (const auto& t : toTokens)
        visible += !t.tag;
    const double exact = std::clamp(static_cast<double>(p), 0.0, 1.0) * static_cast<double>(visible);
    // The small margin absorbs float rounding: 0.7f of 10 characters is just under 7, which floor
    // alone would make 6.
    const auto shown = std::min(visible, static_cast<std::size_t>(std::floor(exact + 1e-4)));

    const std::string_view scrambleSet = ScrambleSet(options);
    const auto scrambleTokens = Tokenize(scrambleSet, false);
    // An empty set falls back to the old text and keeps the modulo below from dividing by zero.
    const bool scramble = !scrambleTokens.empty();
    const auto fromTokens = scramble ? std::vector<Token>{} : Tokenize(from, options.richText);
    std::vector<Token> fromChars;
    for (const auto& t : fromTokens)
        if (!t.tag) fromChars.push_back(t);

    std::string out;
    out.reserve(std::max(to.size(), from.size()));
    std::size_t index = 0; // visible characters of `to` seen so far
    for (const auto& t : toTokens) {
        if (t.tag) {
            out.append(to, t.pos, t.len); // markup is never cut
            continue;
        }
        if (index < shown) {
            out.append(to, t.pos, t.len);
        } else if (scramble) {
            // Drawn anew on every call, so hidden characters flicker.
            const auto& c = scrambleTokens[random(randomState) % scrambleTokens.size()];
            out.append(scrambleSet.substr(c.pos, c.len));
        } else if (index < fromChars.size()) {
            // The old text's tags were dropped, so its characters take on the new text's markup.
            out.append(from, fromChars[index].pos, fromChars[index].len);
        }
        ++index;
    }
    for (std::size_t i = std::max(index, shown); i < fromChars.size(); ++i) // the old text's longer tail
        out.append(from, fromChars[i].pos, fromChars[i].len);
    return out;
}

} // namespace engine::detail
