#include "io/dxf_read/mtext_dxf.hpp"

#include <algorithm>
#include <cmath>

namespace brivok_io::dxf_read::mtext_dxf {

using brivok_doc::entity::MTextColumns;
using brivok_doc::entity::MTextColumnType;

std::string decode_contents(std::string_view s) {
    if (s.find('^') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '^') {
            out += s[i++];
            continue;
        }
        if (i + 1 >= s.size()) {
            out += '^';
            ++i;
            continue;
        }
        const char n = s[i + 1];
        if (n == 'I') {
            out += '\t';
            i += 2;
        } else if (n == 'J') {
            out += '\n';
            i += 2;
        } else if (n == ' ') {
            out += '^';
            i += 2;
        } else if (n == '^') {
            out += '^';
            ++i;  // the second caret starts a pair of its own
        } else {
            out += '^';
            out += n;
            i += 2;
        }
    }
    return out;
}

namespace {

// A real that counts: finite and at least 0, else 0.
double non_negative(const Tag& t) {
    const double v = t.f64();
    return v >= 0.0 ? v : 0.0;
}

std::size_t first_of(Tags tags, std::int32_t code, std::size_t from = 0) {
    for (std::size_t i = from; i < tags.size(); ++i)
        if (tags[i].code == code) return i;
    return tags.size();
}

}  // namespace

std::optional<ReadColumns> read_columns(Tags tags) {
    const Tags range = tags.first(first_of(tags, 101));
    const std::size_t at = first_of(range, 75);
    if (at == range.size()) return std::nullopt;
    const std::int64_t kind = range[at].i64();
    if (kind != 1 && kind != 2) return std::nullopt;
    MTextColumns c;
    c.type = kind == 2 ? MTextColumnType::Dynamic : MTextColumnType::Static;
    std::vector<double> heights;
    const Tag *count = nullptr, *autoh = nullptr, *gutter = nullptr, *flow = nullptr, *width = nullptr;
    for (std::size_t i = at; i < range.size(); ++i) {
        const Tag& t = range[i];
        switch (t.code) {
        case 50:
            if (heights.size() < 1000) {
                const double h = t.f64();
                heights.push_back(h > 0.0 ? h : 0.0);
            }
            break;
        case 76: if (!count) count = &t; break;
        case 79: if (!autoh) autoh = &t; break;
        case 49: if (!gutter) gutter = &t; break;
        case 78: if (!flow) flow = &t; break;
        case 48: if (!width) width = &t; break;
        default: break;
        }
    }
    const std::int64_t n = count ? count->i64() : static_cast<std::int64_t>(heights.size());
    c.count = static_cast<std::uint16_t>(std::clamp<std::int64_t>(n, 1, 1000));
    c.autoHeight = autoh != nullptr && autoh->i64() != 0;
    c.gutter = gutter ? non_negative(*gutter) : 0.0;
    c.flowReversed = flow != nullptr && flow->i64() != 0;
    const double w = width ? non_negative(*width) : 0.0;
    const std::size_t d46 = first_of(range, 46);
    const double defined = d46 < range.size() ? non_negative(range[d46]) : 0.0;
    const bool free_heights = c.type == MTextColumnType::Dynamic && !c.autoHeight;
    if (free_heights) {
        double m = 0.0;
        for (double h : heights)
            if (h > m) m = h;
        c.height = m;
        c.heights = std::move(heights);
    } else {
        c.height = !heights.empty() && heights.front() > 0.0 ? heights.front() : defined;
    }
    return ReadColumns{std::move(c), w};
}

Tags before_columns(Tags tags) {
    const std::size_t b101 = first_of(tags, 101);
    const std::size_t b75 = first_of(tags.first(b101), 75);
    if (b75 < b101) return tags.first(b75);
    return tags.first(b101);
}

}  // namespace brivok_io::dxf_read::mtext_dxf
