#include "io/pdf/fonts.hpp"

#include <cmath>
#include <set>

#include <fmt/format.h>

namespace brivok_io::pdf {

namespace {

// Appends the character's UTF-16 code units as hexadecimal digits; a value that is no Unicode
// scalar value maps to U+FFFD.
void append_utf16(std::string& out, std::uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c > 0xFFFF) {
        const std::uint32_t v = c - 0x10000;
        out += fmt::format("{:04X}{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    } else {
        out += fmt::format("{:04X}", c);
    }
}

void append_rounded(std::string& out, double v) { num(out, std::round(v)); }

std::string to_unicode(const Font& font) {
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto it = font.glyphs.begin();
    std::size_t left = font.glyphs.size();
    while (left > 0) {
        const std::size_t block = std::min<std::size_t>(left, 100);
        s += fmt::format("{} beginbfchar\n", block);
        for (std::size_t i = 0; i < block; ++i, ++it) {
            s += fmt::format("<{:04X}> <", it->first);
            append_utf16(s, it->second);
            if (const auto m = font.more.find(it->first); m != font.more.end()) {
                for (std::uint32_t c : m->second) {
                    if (c != 0) append_utf16(s, c);
                }
            }
            s += ">\n";
        }
        s += "endbfchar\n";
        left -= block;
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

}  // namespace

std::size_t Fonts::KeyHash::operator()(const Key& k) const noexcept {
    return std::hash<const void*>()(k.bytes) ^ (k.length * 0x9E3779B97F4A7C15ull) ^ (std::size_t{k.face} << 17);
}

Fonts::Key Fonts::key_of(const PlotText& t) {
    return Key{t.font.get(), t.font ? t.font->size() : 0, t.face};
}

Fonts Fonts::collect(std::span<const SheetPage> sheets) { return collect(sheets, Limits{}); }

Fonts Fonts::collect(std::span<const SheetPage> sheets, const Limits& limits) {
    struct Candidate {
        Key key;
        brivok_fonts::ttf::Face face;
        std::map<std::uint16_t, std::uint32_t> glyphs;
        std::map<std::uint16_t, std::array<std::uint32_t, 2>> more;
    };
    std::vector<Candidate> candidates;
    std::unordered_map<Key, std::size_t, KeyHash> seen;
    for (const SheetPage& sheet : sheets) {
        for (const PlotText& t : sheet.display.texts) {
            if (!fonts::usable(t, sheet) || !t.font) continue;
            const Key k = key_of(t);
            auto [it, fresh] = seen.try_emplace(k, candidates.size());
            if (fresh) candidates.push_back(Candidate{k, brivok_fonts::ttf::Face{t.font, t.face}, {}, {}});
            Candidate& c = candidates[it->second];
            if (c.glyphs.try_emplace(t.glyph, t.character).second && t.more[0] != 0) c.more.emplace(t.glyph, t.more);
        }
    }
    // The space glyph goes into every font: lines are written as runs with their spaces, so
    // that readers find the words of a line and its line whole.
    std::vector<std::uint16_t> spaces;
    spaces.reserve(candidates.size());
    for (Candidate& c : candidates) {
        const std::uint16_t space = brivok_fonts::subset::nominal_glyph(c.face, U' ');
        spaces.push_back(space);
        if (space != 0) c.glyphs.try_emplace(space, U' ');
    }

    Fonts out;
    std::uint64_t total = 0;
    for (std::size_t ci = 0; ci < candidates.size(); ++ci) {
        Candidate& c = candidates[ci];
        std::optional<std::size_t> index;
        if (out.fonts_.size() < limits.fonts) {
            std::set<std::uint16_t> ids;
            for (const auto& [id, ch] : c.glyphs) ids.insert(id);
            auto bytes = brivok_fonts::subset::subset(c.face, ids);
            if (bytes) {
                const std::uint64_t len = bytes->size();
                const std::uint64_t sum = total > UINT64_MAX - len ? UINT64_MAX : total + len;
                if (sum <= limits.bytes) {
                    if (auto info = brivok_fonts::subset::info(c.face)) {
                        index = out.fonts_.size();
                        // Widths rounded as the font dictionary gives them to readers.
                        std::map<std::uint16_t, double> widths;
                        for (const auto& [id, ch] : c.glyphs)
                            widths.emplace(id, std::round(brivok_fonts::subset::advance(c.face, id)));
                        out.fonts_.push_back(Font{std::move(*bytes), std::move(*info), c.face, std::move(c.glyphs),
                                                  std::move(widths), spaces[ci], std::move(c.more)});
                        total = sum;
                    }
                }
            }
        }
        out.index_.emplace(c.key, index);
    }
    return out;
}

std::optional<std::size_t> Fonts::font_of(const PlotText& text) const {
    const auto it = index_.find(key_of(text));
    return it == index_.end() ? std::nullopt : it->second;
}

TextMap Fonts::texts(const SheetPage& sheet) const {
    TextMap map;
    if (index_.empty()) return map;
    for (const PlotText& t : sheet.display.texts) {
        if (!fonts::usable(t, sheet)) continue;
        if (const auto f = font_of(t)) {
            const auto& widths = fonts_[*f].widths;
            const auto w = widths.find(t.glyph);
            map.insert_or_assign(t.prim, PageText{*f, &t, w != widths.end() ? w->second : 0.0});
        }
    }
    return map;
}

std::vector<SpaceGlyph> Fonts::spaces() const {
    std::vector<SpaceGlyph> out;
    out.reserve(fonts_.size());
    for (const Font& f : fonts_) {
        const auto w = f.widths.find(f.space);
        out.push_back(f.space != 0 && w != f.widths.end() ? SpaceGlyph{f.space, w->second} : SpaceGlyph{});
    }
    return out;
}

std::vector<std::size_t> Fonts::write(Objects& objects, bool compress) const {
    std::vector<std::size_t> numbers;
    numbers.reserve(fonts_.size());
    for (const Font& f : fonts_) numbers.push_back(fonts::write_font(objects, f, compress));
    return numbers;
}

bool fonts::usable(const PlotText& text, const SheetPage& sheet) {
    return text.prim < sheet.display.prims.size() && text.glyph != 0;
}

std::string fonts::subset_tag(const Font& font) {
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (char c : font.info.name) mix(static_cast<std::uint8_t>(c));
    for (const auto& [id, ch] : font.glyphs) {
        mix(static_cast<std::uint8_t>(id >> 8));
        mix(static_cast<std::uint8_t>(id & 0xFF));
    }
    std::string tag(6, 'A');
    for (int i = 0; i < 6; ++i) tag[i] = static_cast<char>('A' + (h >> (8 * i)) % 26);
    return tag;
}

std::size_t fonts::write_font(Objects& objects, const Font& font, bool compress) {
    const std::string base = subset_tag(font) + "+" + font.info.name;

    const std::string_view data(reinterpret_cast<const char*>(font.subset.data()), font.subset.size());
    const std::size_t file = objects.add(stream(data, compress, fmt::format(" /Length1 {}", font.subset.size())));

    std::string box;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) box.push_back(' ');
        append_rounded(box, font.info.bbox[i]);
    }
    std::string metrics;
    const std::pair<const char*, double> facts[] = {{"Ascent", font.info.ascent},
                                                    {"Descent", font.info.descent},
                                                    {"CapHeight", font.info.cap_height},
                                                    {"ItalicAngle", font.info.italic_angle}};
    for (const auto& [key, value] : facts) {
        metrics += " /";
        metrics += key;
        metrics.push_back(' ');
        append_rounded(metrics, value);
    }
    const std::size_t descriptor = objects.add(
        fmt::format("<< /Type /FontDescriptor /FontName /{} /Flags 4 /FontBBox [{}]{} /StemV 80 /FontFile2 {} 0 R >>",
                    base, box, metrics, file));

    std::string widths;
    for (const auto& [id, w] : font.widths) {
        widths += fmt::format("{} [", id);
        append_rounded(widths, w);
        widths += "] ";
    }
    while (!widths.empty() && widths.back() == ' ') widths.pop_back();
    const std::size_t descendant = objects.add(fmt::format(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /{} /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> /FontDescriptor {} 0 R /CIDToGIDMap /Identity /DW 1000 /W [{}] >>",
        base, descriptor, widths));

    const std::size_t cmap = objects.add(stream(to_unicode(font), compress, ""));

    const std::size_t descendants[] = {descendant};
    return objects.add(
        fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding /Identity-H /DescendantFonts [{}] "
                    "/ToUnicode {} 0 R >>",
                    base, refs(descendants), cmap));
}

}  // namespace brivok_io::pdf
