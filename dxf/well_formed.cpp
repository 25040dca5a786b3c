#include "dxf/well_formed.hpp"

#include <algorithm>

namespace brivok_dxf::well_formed {

namespace {

bool is_x(std::int32_t c) { return (c >= 10 && c <= 18) || (c >= 110 && c <= 112) || c == 210 || (c >= 1010 && c <= 1013); }
// Spelled out rather than as is_x(c - 10): a file's code may be the lowest 32-bit integer.
bool is_y(std::int32_t c) { return (c >= 20 && c <= 28) || (c >= 120 && c <= 122) || c == 220 || (c >= 1020 && c <= 1023); }
bool is_z(std::int32_t c) { return (c >= 30 && c <= 37) || (c >= 130 && c <= 132) || c == 230 || (c >= 1030 && c <= 1033); }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Where a visual style's part (from its marker to the extended data or the end) lacks its group
// 291, the place to give it; none when it has one or the record has no such part.
std::optional<std::size_t> missing_style_flag(std::span<const Group> record) {
    std::size_t i = 0;
    while (i < record.size() && !(record[i].code == 100 && trimmed(record[i].text) == "AcDbVisualStyle")) ++i;
    if (i == record.size()) return std::nullopt;
    std::optional<std::size_t> after_177, after_173;
    for (++i; i < record.size() && record[i].code != 1001; ++i) {
        if (record[i].code == 291) return std::nullopt;
        if (record[i].code == 100) break;
        if (record[i].code == 177 && !after_177) after_177 = i + 1;
        if (record[i].code == 173 && !after_173) after_173 = i + 1;
    }
    return after_177 ? after_177 : after_173 ? after_173 : std::optional<std::size_t>(i);
}

}  // namespace

std::vector<Fix> fixes(std::span<const Group> record, std::string_view type) {
    std::vector<Fix> out;
    // Application groups belong to a record's head, before its first subclass marker: a 102
    // group after one is data of the record (extended records store their own 102 groups).
    bool in_xdata = false, group_open = false, in_subclass = false;
    std::size_t braces = 0;
    auto close_all = [&](std::size_t at) {
        if (group_open) out.push_back({at, Fix::CloseGroup});
        group_open = false;
        for (; braces > 0; --braces) out.push_back({at, Fix::CloseBrace});
    };
    // Whether the group before was kept: a Y or a Z counts only right after what it belongs to.
    bool kept_before = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const Group& g = record[i];
        bool keep = true;
        if (g.code == 100 && !in_subclass && !in_xdata) {
            if (group_open) out.push_back({i, Fix::CloseGroup});
            group_open = false;
            in_subclass = true;
        } else if (g.code == 1001) {
            close_all(i);
            in_xdata = true;
        } else if (g.code == 102 && !in_xdata && !in_subclass) {
            const std::string_view t = trimmed(g.text);
            if (t.starts_with('{')) {
                if (group_open) out.push_back({i, Fix::CloseGroup});
                group_open = true;
            } else if (t.ends_with('}') && group_open) {
                group_open = false;
            } else {
                keep = false;
            }
        } else if (g.code == 1002 && in_xdata) {
            const std::string_view t = trimmed(g.text);
            if (t == "{") {
                ++braces;
            } else if (t == "}" && braces > 0) {
                --braces;
            } else {
                keep = false;
            }
        } else if (is_x(g.code)) {
            keep = i + 1 < record.size() && record[i + 1].code == g.code + 10;
        } else if (is_y(g.code)) {
            keep = i > 0 && kept_before && record[i - 1].code == g.code - 10;
        } else if (is_z(g.code)) {
            keep = i > 0 && kept_before && record[i - 1].code == g.code - 10 && is_y(g.code - 10);
        }
        if (!keep) out.push_back({i, Fix::Drop});
        kept_before = keep;
    }
    close_all(record.size());
    if (trimmed(type) == "VISUALSTYLE")
        if (auto at = missing_style_flag(record)) {
            const Fix add{*at, Fix::AddStyleFlag};
            out.insert(std::upper_bound(out.begin(), out.end(), add, [](const Fix& a, const Fix& b) { return a.at < b.at; }), add);
        }
    return out;
}

TagList apply_fixes(std::span<const Tag> record, std::span<const Fix> fixes) {
    TagList out;
    out.reserve(record.size() + fixes.size());
    std::size_t f = 0;
    for (std::size_t i = 0; i <= record.size(); ++i) {
        bool drop = false;
        for (; f < fixes.size() && fixes[f].at == i; ++f) {
            switch (fixes[f].kind) {
                case Fix::CloseGroup: out.push_back(Tag::text(102, "}")); break;
                case Fix::CloseBrace: out.push_back(Tag::text(1002, "}")); break;
                case Fix::AddStyleFlag: out.push_back(Tag::integer(291, 0)); break;
                case Fix::Drop: drop = true; break;
            }
        }
        if (i < record.size() && !drop) out.push_back(record[i]);
    }
    return out;
}

std::optional<TagList> mend(std::span<const Tag> tags, std::size_t& mended) {
    mended = 0;
    std::optional<TagList> out;
    std::vector<Group> groups;
    std::size_t copied = 0;  // of `tags`, what `out` already holds
    std::size_t start = 0;
    while (start < tags.size() && tags[start].code != 0) ++start;  // no record holds groups before the first
    while (start < tags.size()) {
        std::size_t end = start + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;
        const std::span<const Tag> body = tags.subspan(start + 1, end - start - 1);
        const std::string_view type = tags[start].value.text();
        const bool style = trimmed(type) == "VISUALSTYLE";
        groups.clear();
        bool suspect = style;
        for (const Tag& t : body) {
            const bool text = t.code == 102 || t.code == 1002 || (style && t.code == 100);
            groups.push_back({t.code, text ? t.value.text() : std::string_view()});
            suspect = suspect || t.code == 102 || t.code == 1002 || is_x(t.code) || is_y(t.code) || is_z(t.code);
        }
        if (suspect) {
            const std::vector<Fix> f = fixes(groups, type);
            if (!f.empty()) {
                if (!out) out.emplace();
                out->insert(out->end(), tags.begin() + static_cast<std::ptrdiff_t>(copied),
                            tags.begin() + static_cast<std::ptrdiff_t>(start + 1));
                TagList fixed = apply_fixes(body, f);
                out->insert(out->end(), std::make_move_iterator(fixed.begin()), std::make_move_iterator(fixed.end()));
                copied = end;
                ++mended;
            }
        }
        start = end;
    }
    if (out) out->insert(out->end(), tags.begin() + static_cast<std::ptrdiff_t>(copied), tags.end());
    return out;
}

}  // namespace brivok_dxf::well_formed
