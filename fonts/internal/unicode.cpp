/*
 * Converts between UTF-8 and UTF-32 and answers questions about characters through ICU. One
 * single-character decoder serves both utf8_to_u32 and trim, so they agree on where a malformed
 * sequence ends, and encoding goes through append_utf8, which replaces values UTF-8 cannot hold.
 * Line breaking uses an ICU iterator kept per thread; its positions count UTF-16 units and are
 * mapped back to characters.
 */
#include "fonts/internal/unicode.hpp"

#include <memory>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

namespace brivok_fonts::internal {

namespace {

// One character at byte i: its value and how many bytes it takes. A malformed sequence gives
// U+FFFD for the bytes read up to the fault (at least one).
std::pair<char32_t, std::size_t> decode_one(std::string_view s, std::size_t i) {
    const std::size_t n = s.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) return {b, 1};
    std::size_t len = 0;
    char32_t cp = 0;
    // The smallest value that needs this length. C0 80 decodes to 0, below 0x80, and is rejected
    // as overlong.
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        // A stray continuation byte or a byte that can start nothing; taking one byte keeps the
        // callers' loops moving.
        return {kReplacement, 1};
    }
    std::size_t k = 1;
    for (; k < len && i + k < n; ++k) {
        unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) break;
        // E2 82 AC starts with 2, becomes 0x82 and then 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // The byte that broke the sequence is not consumed but decoded afresh: E2 82 41 gives U+FFFD
    // for two bytes, then A.
    if (k < len) return {kReplacement, k};
    // These sequences are well formed in shape, so their full length is consumed for one U+FFFD.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    return {cp, len};
}

}  // namespace

std::u32string utf8_to_u32(std::string_view s) {
    std::u32string out;
    // A character takes at least one byte, so this room is enough.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto [cp, len] = decode_one(s, i);
        out.push_back(cp);
        i += len;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC splits into 2, 2 and 0x2C and is written as E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string u32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_decimal_digit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }

bool is_mark(char32_t c) {
    auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK)) != 0;
}

bool is_ignorable(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

std::string fold_case(std::string_view utf8) {
    // ASCII-only names (the usual case) skip ICU's conversions.
    bool ascii = true;
    for (char ch : utf8) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) {
        std::string out(utf8);
        // For ASCII, full case folding is plain lower-casing, so both paths give names that
        // compare equal.
        for (char& ch : out)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    u.foldCase();
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string_view trim(std::string_view utf8) {
    // begin at the size stands for nothing found yet. Text of white space alone leaves it there
    // with end at 0 and gives an empty view.
    std::size_t begin = utf8.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        auto [cp, len] = decode_one(utf8, i);
        if (!is_white_space(cp)) {
            if (begin == utf8.size()) begin = i;
            end = i + len;
        }
        i += len;
    }
    if (begin >= end) return utf8.substr(0, 0);
    // The result points into the caller's bytes and is valid only as long as they are.
    return utf8.substr(begin, end - begin);
}

int script_of(char32_t c) {
    UErrorCode err = U_ZERO_ERROR;
    UScriptCode s = uscript_getScript(static_cast<UChar32>(c), &err);
    return U_FAILURE(err) ? USCRIPT_COMMON : static_cast<int>(s);
}

const char* script_tag(int script) {
    const char* name = uscript_getShortName(static_cast<UScriptCode>(script));
    return name ? name : "Zyyy";
}

namespace {

// tried is kept apart from iter so that a failed creation is not repeated on each call.
struct BreakIterHolder {
    std::unique_ptr<icu::BreakIterator> iter;
    bool tried = false;
};

}  // namespace

std::vector<bool> line_break_opportunities(std::u32string_view text) {
    std::vector<bool> out(text.size(), false);
    if (text.size() < 2) return out;
    // ICU works on UTF-16; remember where each character starts.
    icu::UnicodeString u;
    // For U+1F600 followed by a letter the starts are 0 and 2, as the first takes a surrogate
    // pair; a break at unit 2 is then one before character 1.
    std::vector<int32_t> starts;
    starts.reserve(text.size());
    for (char32_t c : text) {
        starts.push_back(u.length());
        u.append(static_cast<UChar32>(c));
    }
    // A line iterator is costly to create; each thread keeps one.
    thread_local BreakIterHolder holder;
    if (!holder.tried) {
        holder.tried = true;
        UErrorCode err = U_ZERO_ERROR;
        holder.iter.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err));
        if (U_FAILURE(err)) holder.iter.reset();
    }
    if (!holder.iter) {
        // No break data: break after white space only.
        for (std::size_t i = 1; i < text.size(); ++i) out[i] = is_white_space(text[i - 1]) && !is_white_space(text[i]);
        return out;
    }
    holder.iter->setText(u);
    std::size_t k = 0;
    // Boundaries come in ascending order, so k only moves forward and one pass is enough. The
    // boundary at the end of the text matches no start and is dropped.
    for (int32_t b = holder.iter->first(); b != icu::BreakIterator::DONE; b = holder.iter->next()) {
        while (k < starts.size() && starts[k] < b) ++k;
        if (k < starts.size() && starts[k] == b && k > 0) out[k] = true;
    }
    // The line-break rules treat a mark after a space like a letter and would allow a break before
    // it.
    for (std::size_t i = 1; i < text.size(); ++i)
        if (is_mark(text[i])) out[i] = false;
    return out;
}

}  // namespace brivok_fonts::internal
