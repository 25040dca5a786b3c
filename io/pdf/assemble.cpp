#include "io/pdf/assemble.hpp"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "io/pdf/content.hpp"

namespace brivok_io::pdf {

namespace ascii = brivok_base::ascii;

namespace {

constexpr std::size_t kMaxUrlBytes = 2048;

std::string rect_text(const Bounds2& r) {
    std::string s;
    num(s, r.min.x);
    s.push_back(' ');
    num(s, r.min.y);
    s.push_back(' ');
    num(s, r.max.x);
    s.push_back(' ');
    num(s, r.max.y);
    return s;
}

struct PageRecord {
    std::size_t number = 0;
    std::vector<std::size_t> fonts;  // ascending, no repeats
    std::string properties;
    std::string tail;
};

}  // namespace

std::optional<std::string> link_target(std::string_view url) {
    const std::string_view u = ascii::trim(url);
    if (u.empty() || u.size() > kMaxUrlBytes) return std::nullopt;
    const std::size_t colon = u.find(':');
    const std::string_view scheme = colon == std::string_view::npos ? u : u.substr(0, colon);
    // Only web and mail targets: a reader's click must not open local files, network shares or
    // other protocol handlers.
    if (!ascii::iequals(scheme, "http") && !ascii::iequals(scheme, "https") &&
        !ascii::iequals(scheme, "mailto")) {
        return std::nullopt;
    }
    std::string s = "(";
    for (char ch : u) {
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
            s.push_back('\\');
            s.push_back(ch);
        } else if (b >= 0x21 && b <= 0x7E) {
            s.push_back(ch);
        } else {
            s += fmt::format("%{:02X}", b);
        }
    }
    s.push_back(')');
    return s;
}

std::string assemble(const brivok_doc::Drawing& drawing, std::span<const SheetPage> sheets, const Fonts& fonts,
                     bool compress, std::string_view title) {
    Objects objects;
    const std::size_t catalog = objects.add("");
    const std::size_t tree = objects.add("");

    std::unordered_map<std::uint32_t, std::size_t> groups;      // layer index → group object
    std::vector<std::pair<std::uint32_t, std::size_t>> created;  // in creation order
    std::vector<std::size_t> kids;
    std::vector<PageRecord> pages;
    pages.reserve(sheets.size());

    const std::vector<SpaceGlyph> spaces = fonts.spaces();
    for (const SheetPage& sheet : sheets) {
        PageRecord page;
        page.number = objects.add("");
        const TextMap texts = fonts.texts(sheet);
        const std::unordered_set<std::uint32_t> layer_set(sheet.layers.begin(), sheet.layers.end());
        // Large pages are written and deflated in parts side by side, read as one content.
        std::vector<std::string> parts(content_parts(sheet));
        brivok_base::parallel_runs(parts.size(), 1, [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) parts[k] = stream(content_part(sheet, layer_set, texts, spaces, k), compress, "");
        });
        std::vector<std::size_t> content;
        for (std::string& part : parts) content.push_back(objects.add(std::move(part)));

        for (const auto& [prim, text] : texts) page.fonts.push_back(text.font);
        std::sort(page.fonts.begin(), page.fonts.end());
        page.fonts.erase(std::unique(page.fonts.begin(), page.fonts.end()), page.fonts.end());

        for (std::uint32_t layer : sheet.layers) {
            if (layer >= drawing.layers.size()) continue;
            auto [it, fresh] = groups.try_emplace(layer, 0);
            if (fresh) {
                it->second = objects.add(
                    fmt::format("<< /Type /OCG /Name {} >>", pdf_string(drawing.layers[layer].name)));
                created.emplace_back(layer, it->second);
            }
            page.properties += fmt::format(" /L{} {} 0 R", layer, it->second);
        }

        std::vector<std::size_t> annots;
        for (const PageLink& link : sheet.links) {
            const std::optional<std::string> target = link_target(link.url);
            if (!target) continue;
            annots.push_back(objects.add(fmt::format(
                "<< /Type /Annot /Subtype /Link /Rect [{}] /Border [0 0 0] /A << /S /URI /URI {} >> >>",
                rect_text(link.rect), *target)));
        }

        page.tail = "/MediaBox [0 0 " + num(sheet.size.x) + " " + num(sheet.size.y) + "] /Contents ";
        if (content.size() == 1) {
            page.tail += refs(content);
        } else {
            page.tail.push_back('[');
            page.tail += refs(content);
            page.tail.push_back(']');
        }
        if (!annots.empty()) page.tail += " /Annots [" + refs(annots) + "]";
        kids.push_back(page.number);
        pages.push_back(std::move(page));
    }

    const std::vector<std::size_t> font_numbers = fonts.write(objects, compress);

    for (const PageRecord& page : pages) {
        std::string resources;
        if (!page.properties.empty()) resources += " /Properties <<" + page.properties + " >>";
        std::string entries;
        for (std::size_t f : page.fonts) {
            if (f >= font_numbers.size()) continue;
            if (!entries.empty()) entries.push_back(' ');
            entries += fmt::format("/F{} {} 0 R", f, font_numbers[f]);
        }
        if (!entries.empty()) resources += " /Font << " + entries + " >>";
        objects.set(page.number,
                    fmt::format("<< /Type /Page /Parent {} 0 R /Resources <<{} >> {} >>", tree, resources, page.tail));
    }

    objects.set(tree, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", refs(kids), kids.size()));

    std::string cat = fmt::format("<< /Type /Catalog /Pages {} 0 R", tree);
    if (!created.empty()) {
        std::vector<std::size_t> all, off;
        for (const auto& [layer, number] : created) {
            all.push_back(number);
            if (!drawing.layers[layer].on) off.push_back(number);
        }
        const std::string ocgs = refs(all);
        cat += fmt::format(" /Version /1.5 /OCProperties << /OCGs [{0}] /D << /Name (Layers) /Order [{0}] /OFF [{1}] >> >>",
                           ocgs, refs(off));
        if (sheets.size() == 1) cat += " /PageMode /UseOC";
    }
    std::string labels;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0) labels.push_back(' ');
        labels += fmt::format("{} << /P {} >>", i, pdf_string(sheets[i].name));
    }
    cat += " /PageLabels << /Nums [" + labels + "] >> >>";
    objects.set(catalog, std::move(cat));

    const std::size_t info = objects.add("<< /Producer (Brivok) /Creator (Brivok) /Title " + pdf_string(title) + " >>");
    return objects.finish(catalog, info);
}

}  // namespace brivok_io::pdf
