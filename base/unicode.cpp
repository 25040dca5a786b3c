#include "base/unicode.hpp"

#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace brivok_base::unicode {

namespace {

UChar32 u(char32_t c) { return static_cast<UChar32>(c); }

struct BreakIterHolder {
    std::unique_ptr<icu::BreakIterator> iter;
    bool tried = false;
};

}  // namespace

bool is_white_space(char32_t c) { return u_isUWhiteSpace(u(c)); }

std::string_view trim(std::string_view text) {
    return utf8::trim_if(text, [](char32_t c) { return is_white_space(c); });
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

bool has_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (is_control(utf8::next(text, i))) return true;
    }
    return false;
}

bool is_alnum(char32_t c) {
    return u_hasBinaryProperty(u(c), UCHAR_ALPHABETIC) || u_getIntPropertyValue(u(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_decimal_digit(char32_t c) { return u_isdigit(u(c)); }

bool is_letter(char32_t c) { return u_isalpha(u(c)); }

bool is_mark(char32_t c) { return (U_GET_GC_MASK(u(c)) & (U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK)) != 0; }

bool is_ignorable(char32_t c) { return u_hasBinaryProperty(u(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }

std::u32string canonical_decomposition(char32_t c) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
    icu::UnicodeString d;
    if (U_FAILURE(err) || !nfd->getDecomposition(u(c), d)) return {};
    std::u32string out;
    for (std::int32_t i = 0; i < d.length(); i = d.moveIndex32(i, 1)) out.push_back(static_cast<char32_t>(d.char32At(i)));
    return out;
}

char32_t compose_pair(char32_t base, char32_t mark) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
    if (U_FAILURE(err)) return 0;
    const UChar32 r = nfc->composePair(u(base), u(mark));
    return r < 0 ? 0 : static_cast<char32_t>(r);
}

int script_of(char32_t c) {
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(u(c), &err);
    return U_FAILURE(err) ? USCRIPT_COMMON : static_cast<int>(s);
}

const char* script_tag(int script) {
    const char* name = uscript_getShortName(static_cast<UScriptCode>(script));
    return name ? name : "Zyyy";
}

std::string lower(std::string_view text) {
    // Straight on UTF-8; should ICU fail, A-Z still fold.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
    if (U_FAILURE(status)) return ascii::lower(text);
    std::string out(text.size() + 8, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const std::int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()),
                                                     text.data(), static_cast<std::int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(n), '\0');
            continue;
        }
        if (U_FAILURE(status)) return ascii::lower(text);
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    return ascii::lower(text);
}

std::string fold_case(std::string_view text) {
    // ASCII-only names (the usual case) skip ICU's conversions.
    if (utf8::is_ascii(text)) return ascii::lower(text);
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    s.foldCase();
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::vector<bool> line_break_opportunities(std::u32string_view text) {
    std::vector<bool> out(text.size(), false);
    if (text.size() < 2) return out;
    // ICU works on UTF-16; remember where each character starts.
    icu::UnicodeString u;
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
    for (int32_t b = holder.iter->first(); b != icu::BreakIterator::DONE; b = holder.iter->next()) {
        while (k < starts.size() && starts[k] < b) ++k;
        if (k < starts.size() && starts[k] == b && k > 0) out[k] = true;
    }
    for (std::size_t i = 1; i < text.size(); ++i)
        if (is_mark(text[i])) out[i] = false;
    return out;
}

}  // namespace brivok_base::unicode
