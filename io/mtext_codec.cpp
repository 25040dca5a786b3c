#include "io/mtext_codec.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brivok_io::dxf_read::mtext_dxf {

using brivok_doc::entity::MText;
using brivok_doc::entity::MTextColumns;
using brivok_doc::entity::MTextColumnType;
using brivok_dxf::Tag;
using brivok_dxf::TagList;

namespace {

// U+0080-U+009F are the two-byte sequences C2 80 to C2 9F; every other byte above 0x7F belongs to
// a character that is copied.
bool c1_at(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() &&
           static_cast<unsigned char>(s[i + 1]) >= 0x80 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

bool c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// A value read as a real the lenient way (text trimmed and parsed, non-finite 0).
double real_of(const Tag& t) { return t.f64(); }

// Groups 49, 48 and 46: negative and non-finite values give 0.
double non_negative(const Tag& t) {
    double v = real_of(t);
    return std::isfinite(v) && v > 0.0 ? v : 0.0;
}

std::span<const Tag> up_to_embedded(std::span<const Tag> tags) {
    auto end = std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 101; });
    return tags.first(static_cast<std::size_t>(end - tags.begin()));
}

}  // namespace

std::string encode_contents(std::string_view text) {
    bool plain = true;
    for (std::size_t i = 0; i < text.size() && plain; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '^' || c0_or_del(c) || c1_at(text, i)) plain = false;
    }
    if (plain) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            out += "^I";
        } else if (c == '\n') {
            out += "^J";
        } else if (c == '^') {
            out += "^ ";
        } else if (c0_or_del(c)) {
            // dropped
        } else if (c1_at(text, i)) {
            ++i;  // both bytes dropped
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string decode_contents(std::string_view text) {
    if (text.find('^') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '^') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 == text.size()) {
            out += '^';
            break;
        }
        char n = text[i + 1];
        if (n == 'I') {
            out += '\t';
            i += 2;
        } else if (n == 'J') {
            out += '\n';
            i += 2;
        } else if (n == ' ') {
            out += '^';
            i += 2;
        } else {
            // A second caret starts a pair of its own; any other character is copied next.
            out += '^';
            i += 1;
        }
    }
    return out;
}

TagList column_tags(const MText& mtext) {
    TagList out;
    if (!mtext.columns) return out;
    const MTextColumns& c = *mtext.columns;
    bool dynamic_manual = c.type == MTextColumnType::Dynamic && !c.autoHeight;
    std::int64_t count = dynamic_manual ? std::max<std::int64_t>(static_cast<std::int64_t>(c.heights.size()), 1)
                                        : std::max<std::int64_t>(c.count, 1);
    out.push_back(Tag::integer(75, c.type == MTextColumnType::Static ? 1 : 2));
    out.push_back(Tag::integer(76, count));
    out.push_back(Tag::integer(78, c.flowReversed ? 1 : 0));
    out.push_back(Tag::integer(79, c.autoHeight ? 1 : 0));
    out.push_back(Tag::real(48, finite_or_zero(mtext.width)));
    out.push_back(Tag::real(49, finite_or_zero(c.gutter)));
    if (dynamic_manual) {
        for (double h : c.heights) out.push_back(Tag::real(50, finite_or_zero(h)));
    } else {
        for (std::int64_t k = 0; k < count; ++k) out.push_back(Tag::real(50, finite_or_zero(c.height)));
    }
    return out;
}

std::optional<ReadColumns> read_columns(std::span<const Tag> tags) {
    std::span<const Tag> range = up_to_embedded(tags);
    auto first75 = std::find_if(range.begin(), range.end(), [](const Tag& t) { return t.code == 75; });
    if (first75 == range.end()) return std::nullopt;
    std::int64_t kind = first75->i64();
    if (kind != 1 && kind != 2) return std::nullopt;

    MTextColumns c;
    c.type = kind == 1 ? MTextColumnType::Static : MTextColumnType::Dynamic;
    std::vector<double> heights;
    std::optional<std::int64_t> count;
    bool seen79 = false, seen49 = false, seen78 = false, seen48 = false;
    double width = 0.0;
    for (auto it = first75; it != range.end(); ++it) {
        switch (it->code) {
        case 50:
            if (heights.size() < 1000) {
                double h = real_of(*it);
                heights.push_back(std::isfinite(h) && h > 0.0 ? h : 0.0);
            }
            break;
        case 76:
            if (!count) count = it->i64();
            break;
        case 79:
            if (!seen79) c.autoHeight = it->i64() != 0, seen79 = true;
            break;
        case 49:
            if (!seen49) c.gutter = non_negative(*it), seen49 = true;
            break;
        case 78:
            if (!seen78) c.flowReversed = it->i64() != 0, seen78 = true;
            break;
        case 48:
            if (!seen48) width = non_negative(*it), seen48 = true;
            break;
        default: break;
        }
    }
    std::int64_t n = count ? *count : static_cast<std::int64_t>(heights.size());
    c.count = static_cast<std::uint16_t>(std::clamp<std::int64_t>(n, 1, 1000));

    double defined = 0.0;
    auto first46 = std::find_if(range.begin(), range.end(), [](const Tag& t) { return t.code == 46; });
    if (first46 != range.end()) defined = non_negative(*first46);

    bool dynamic_manual = c.type == MTextColumnType::Dynamic && !c.autoHeight;
    if (dynamic_manual) {
        double m = 0.0;
        for (double h : heights) m = std::max(m, h);
        c.height = m;
        c.heights = std::move(heights);
    } else {
        c.height = !heights.empty() && heights.front() > 0.0 ? heights.front() : defined;
    }
    return ReadColumns{std::move(c), width};
}

std::span<const Tag> before_columns(std::span<const Tag> tags) {
    std::span<const Tag> range = up_to_embedded(tags);
    auto first75 = std::find_if(range.begin(), range.end(), [](const Tag& t) { return t.code == 75; });
    return range.first(static_cast<std::size_t>(first75 - range.begin()));
}

}  // namespace brivok_io::dxf_read::mtext_dxf
