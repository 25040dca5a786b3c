#include "io/dxf_ext/keywords.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/quote.hpp"
#include "base/utf8.hpp"
#include "doc/array_params_json.hpp"
#include "doc/entity/dimension.hpp"
#include "dxf/group_code.hpp"
#include "dxf/log.hpp"
#include "dxf/number.hpp"
#include "geom/finite.hpp"
#include "io/dxf_ext/framing.hpp"
#include "io/dxf_read/groups.hpp"

namespace brivok_io::dxf_ext {

namespace gc = brivok_dxf::gc;

using brivok_doc::Handle;
using brivok_doc::entity::AssocSnap;
using brivok_doc::entity::DimAssoc;
using brivok_doc::entity::DimBreak;
using brivok_doc::entity::DimMarks;
using brivok_geom::Vec3;

static_assert(kBreaks == brivok_doc::entity::kMaxSavedBreaks);

namespace {

double finite(double v) { return std::isfinite(v) ? v : 0.0; }

void point(TagList& out, const Vec3& p) {
    out.push_back(Tag::real(gc::kXdataPoint, finite(p.x)));
    out.push_back(Tag::real(gc::kXdataPoint + 10, finite(p.y)));
    out.push_back(Tag::real(gc::kXdataPoint + 20, finite(p.z)));
}

std::string text(const Tag& t) { return t.str(); }

// Tag i of the list is a group of that code.
bool at(Tags list, std::size_t i, std::int32_t code) { return i < list.size() && list[i].code == code; }

// A point from the groups at i, i + 1, i + 2 when they are 1010, 1020 and 1030.
std::optional<Vec3> point_at(Tags list, std::size_t i) {
    if (!at(list, i, gc::kXdataPoint) || !at(list, i + 1, gc::kXdataPoint + 10) || !at(list, i + 2, gc::kXdataPoint + 20)) return std::nullopt;
    return Vec3(real_of(list[i]), real_of(list[i + 1]), real_of(list[i + 2]));
}

}  // namespace

// ---- Writers ----

TagList array_xdata(const brivok_doc::ArrayParams& params) {
    // The reader keeps only valid parameters: anything else would be written to be dropped.
    if (!params.is_valid() || !brivok_geom::finite::is_finite(params)) {
        warn(fmt::format("the array parameters of the array of block \"{}\" are not valid and were not saved",
                         brivok_base::quote::text(params.source)));
        return {};
    }
    const std::string json = protect_backslashes(brivok_base::json::to_text(params));
    std::vector<std::string> pieces = weighted_pieces(json, kArrayPiece);
    if (pieces.size() > kArrayTags) {
        warn(fmt::format("the array parameters of the array of block \"{}\" need {} text groups, more than the {} "
                         "kept in a file; the array was saved as a plain block",
                         brivok_base::quote::text(params.source), pieces.size(), kArrayTags));
        return {};
    }
    TagList out;
    out.reserve(pieces.size() + 3);
    keyword_list(out, "ARRAY", [&] {
        for (std::string& p : pieces) out.push_back(Tag::text(gc::kXdataString, p));
    });
    return out;
}

TagList assoc_xdata(const std::vector<DimAssoc>& links) {
    TagList out;
    std::size_t n = links.size();
    if (n > kAssocLinks) {
        warn(fmt::format("a dimension's {} associativity links were cut to {}", n, kAssocLinks));
        n = kAssocLinks;
    }
    keyword_list(out, "ASSOC", [&] {
        for (std::size_t k = 0; k < n; ++k) {
            const DimAssoc& a = links[k];
            out.push_back(Tag::text(gc::kXdataControl, "{"));
            out.push_back(Tag::text(gc::kXdataString, a.point));
            out.push_back(Tag::text(gc::kXdataHandle, a.handle.hex()));
            out.push_back(Tag::integer(gc::kXdataInt16, static_cast<std::int64_t>(a.snap.tag)));
            switch (a.snap.tag) {
            case AssocSnap::Tag::OnCircle: out.push_back(Tag::real(gc::kXdataReal, finite(a.snap.angle))); break;
            case AssocSnap::Tag::Intersection: out.push_back(Tag::text(gc::kXdataHandle, a.snap.other.hex())); break;
            case AssocSnap::Tag::Vertex:
                out.push_back(Tag::integer(gc::kXdataInt32, static_cast<std::int64_t>(std::min<std::uint64_t>(a.snap.index, 2147483647))));
                break;
            default: break;
            }
            out.push_back(Tag::text(gc::kXdataControl, "}"));
        }
    });
    return out;
}

TagList marks_xdata(const DimMarks& m) {
    if (!m.jogLine && !m.jogged && m.breaks.empty() && !m.inspect) return {};
    TagList out;
    std::size_t breaks = m.breaks.size();
    if (breaks > kBreaks) {
        warn(fmt::format("a dimension's {} breaks were cut to {}", breaks, kBreaks));
        breaks = kBreaks;
    }
    keyword_list(out, "MARKS", [&] {
        if (m.jogLine) {
            out.push_back(Tag::text(gc::kXdataString, "JOGLINE"));
            point(out, *m.jogLine);
        }
        if (m.jogged) {
            out.push_back(Tag::text(gc::kXdataString, "JOGGED"));
            point(out, m.jogged->center);
            point(out, m.jogged->jog);
        }
        for (std::size_t k = 0; k < breaks; ++k) {
            const DimBreak& b = m.breaks[k];
            out.push_back(Tag::text(gc::kXdataString, "BREAK"));
            point(out, b.at);
            out.push_back(Tag::real(gc::kXdataReal, finite(b.size)));
            out.push_back(Tag::integer(gc::kXdataInt16, b.automatic ? 1 : 0));
        }
        if (m.inspect) {
            out.push_back(Tag::text(gc::kXdataString, "INSPECT"));
            out.push_back(Tag::integer(gc::kXdataInt16, m.inspect->shape));
            // A label or rate of 256 characters outgrows one text group: such texts go in
            // pieces, each list led by its count; short ones keep the one-group form.
            const std::vector<std::string> label = weighted_pieces(m.inspect->label, kInspectPiece);
            const std::vector<std::string> rate = weighted_pieces(m.inspect->rate, kInspectPiece);
            if (label.size() <= 1 && rate.size() <= 1) {
                out.push_back(Tag::text(gc::kXdataString, m.inspect->label));
                out.push_back(Tag::text(gc::kXdataString, m.inspect->rate));
            } else {
                for (const auto* pieces : {&label, &rate}) {
                    out.push_back(Tag::integer(gc::kXdataInt32, static_cast<std::int64_t>(pieces->size())));
                    for (const std::string& piece : *pieces) out.push_back(Tag::text(gc::kXdataString, piece));
                }
            }
        }
    });
    return out;
}

TagList arclen_xdata(const Vec3& p15) {
    TagList out;
    keyword_list(out, "ARCLEN", [&] { point(out, p15); });
    return out;
}

TagList frozen_xdata(const std::vector<std::string>& layers) {
    TagList out;
    std::size_t n = layers.size();
    if (n > kFrozenTags) {
        warn(fmt::format("a viewport's {} frozen layers were cut to {}", n, kFrozenTags));
        n = kFrozenTags;
    }
    out.reserve(n + 3);
    keyword_list(out, "VPFROZEN", [&] {
        for (std::size_t k = 0; k < n; ++k) out.push_back(Tag::text(gc::kXdataString, xdata_str_noted(layers[k], "a layer name")));
    });
    return out;
}

TagList layer_colors_xdata(const brivok_color::LayerColors& colors) {
    TagList out;
    std::size_t n = colors.size();
    if (n > kColorTags / 2) {
        warn(fmt::format("a viewport's {} layer colours were cut to {}", n, kColorTags / 2));
        n = kColorTags / 2;
    }
    out.reserve(2 * n + 3);
    keyword_list(out, "VPCOLORS", [&] {
        for (std::size_t k = 0; k < n; ++k) {
            out.push_back(Tag::text(gc::kXdataString, xdata_str_noted(colors[k].first, "a layer name")));
            out.push_back(Tag::text(gc::kXdataString, colors[k].second.name()));
        }
    });
    return out;
}

// ---- Readers ----

std::optional<brivok_doc::ArrayParams> read_array(Tags record) {
    const Tags list = brivok_list(record, "ARRAY");
    if (list.empty()) return std::nullopt;
    std::string json;
    std::string buf;
    const std::size_t n = std::min(list.size(), kArrayTags);
    for (std::size_t i = 0; i < n; ++i)
        if (list[i].code == gc::kXdataString) json += dxf_read::text_view(list[i], buf);
    auto params = brivok_doc::read_array_params_text(json);
    if (!params || !params->is_valid()) return std::nullopt;
    return std::move(*params);
}

std::vector<DimAssoc> read_assoc(Tags record) {
    const Tags list = brivok_list(record, "ASSOC");
    std::vector<DimAssoc> out;
    std::string buf;
    std::size_t i = 0;
    while (i < list.size() && out.size() < kAssocLinks) {
        const Tag& t = list[i];
        if (t.code != gc::kXdataControl || brivok_dxf::trim(dxf_read::text_view(t, buf)) != "{") {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < list.size() && list[end].code != gc::kXdataControl) ++end;
        const Tags link = list.subspan(i + 1, end - i - 1);
        i = end + 1;

        const Tag *name = nullptr, *snap = nullptr, *angle = nullptr, *index = nullptr;
        std::vector<Handle> handles;
        for (const Tag& g : link) {
            switch (g.code) {
            case gc::kXdataString: if (!name) name = &g; break;
            case gc::kXdataInt16: if (!snap) snap = &g; break;
            case gc::kXdataReal: if (!angle) angle = &g; break;
            case gc::kXdataInt32: if (!index) index = &g; break;
            case gc::kXdataHandle:
                if (auto h = Handle::parse_hex(dxf_read::text_view(g, buf))) handles.push_back(*h);
                break;
            default: break;
            }
        }
        if (name == nullptr || snap == nullptr || handles.empty()) continue;
        std::string point(brivok_dxf::trim(dxf_read::text_view(*name, buf)));
        if (point != "defpt" && point != "p13" && point != "p14" && point != "p15" && point != "p16") continue;
        const std::int64_t number = snap->value.as_i64();
        if (number < 0 || number > 6) continue;
        AssocSnap s = AssocSnap::of(static_cast<AssocSnap::Tag>(number));
        if (number == 4) {
            if (angle == nullptr) continue;
            s = AssocSnap::on_circle(real_of(*angle));
        } else if (number == 5) {
            if (handles.size() < 2) continue;
            s = AssocSnap::intersection(handles[1]);
        } else if (number == 6) {
            if (index == nullptr || index->value.as_i64() < 0) continue;
            s = AssocSnap::vertex(static_cast<std::uint64_t>(index->value.as_i64()));
        }
        out.push_back(DimAssoc{std::move(point), handles[0], s});
    }
    return out;
}

DimMarks read_marks(Tags record) {
    Tags list = brivok_list(record, "MARKS");
    list = list.first(std::min(list.size(), kMarksTags));
    DimMarks m;
    std::string buf;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].code != gc::kXdataString) continue;
        const std::string_view word = dxf_read::text_view(list[i], buf);
        if (word == "JOGLINE") {
            if (auto p = point_at(list, i + 1)) m.jogLine = *p;
        } else if (word == "JOGGED") {
            auto c = point_at(list, i + 1);
            auto j = point_at(list, i + 4);
            if (c && j) m.jogged = brivok_doc::entity::JoggedRadius{*c, *j};
        } else if (word == "BREAK") {
            auto p = point_at(list, i + 1);
            if (!p || !at(list, i + 4, gc::kXdataReal)) continue;
            const double size = real_of(list[i + 4]);
            if (!(size > 0.0)) continue;
            const bool automatic = at(list, i + 5, gc::kXdataInt16) && list[i + 5].value.as_i64() != 0;
            m.breaks.push_back(DimBreak{*p, size, automatic});
        } else if (word == "INSPECT") {
            if (!at(list, i + 1, gc::kXdataInt16)) continue;
            const std::int64_t shape = list[i + 1].value.as_i64();
            if (shape < 0 || shape >= 3) continue;
            if (at(list, i + 2, gc::kXdataInt32)) {
                // The texts in pieces; the groups read are passed over, so that no piece is taken
                // for a keyword.
                std::size_t j = i + 2;
                auto pieces = [&](std::string& out) {
                    if (!at(list, j, gc::kXdataInt32)) return false;
                    const std::int64_t n = list[j].value.as_i64();
                    if (n < 0 || static_cast<std::uint64_t>(n) > list.size()) return false;
                    ++j;
                    for (std::int64_t k = 0; k < n; ++k, ++j) {
                        if (!at(list, j, gc::kXdataString)) return false;
                        out += text(list[j]);
                    }
                    return true;
                };
                std::string label;
                std::string rate;
                if (!pieces(label) || !pieces(rate)) continue;
                m.inspect = brivok_doc::entity::Inspection{
                    static_cast<std::uint8_t>(shape), std::string(brivok_base::utf8::first_chars(label, kInspectChars)),
                    std::string(brivok_base::utf8::first_chars(rate, kInspectChars))};
                i = j - 1;
                continue;
            }
            if (!at(list, i + 2, gc::kXdataString) || !at(list, i + 3, gc::kXdataString)) continue;
            m.inspect = brivok_doc::entity::Inspection{static_cast<std::uint8_t>(shape), text(list[i + 2]),
                                                       text(list[i + 3])};
        }
    }
    return m;
}

std::optional<Vec3> read_arclen(Tags record) {
    const Tags list = brivok_list(record, "ARCLEN");
    const Tag *x = nullptr, *y = nullptr, *z = nullptr;
    for (const Tag& t : list) {
        if (t.code == gc::kXdataPoint && !x) x = &t;
        else if (t.code == gc::kXdataPoint + 10 && !y) y = &t;
        else if (t.code == gc::kXdataPoint + 20 && !z) z = &t;
    }
    if (!x || !y) return std::nullopt;
    return Vec3(real_of(*x), real_of(*y), z ? real_of(*z) : 0.0);
}

std::vector<std::string> read_frozen(Tags record) {
    const Tags list = brivok_list(record, "VPFROZEN");
    std::vector<std::string> out;
    const std::size_t n = std::min(list.size(), kFrozenTags);
    for (std::size_t i = 0; i < n; ++i)
        if (list[i].code == gc::kXdataString) out.push_back(text(list[i]));
    return out;
}

brivok_color::LayerColors read_layer_colors(Tags record) {
    const Tags list = brivok_list(record, "VPCOLORS");
    std::vector<std::string> texts;
    const std::size_t n = std::min(list.size(), kColorTags);
    for (std::size_t i = 0; i < n; ++i)
        if (list[i].code == gc::kXdataString) texts.push_back(text(list[i]));
    brivok_color::LayerColors out;
    for (std::size_t k = 0; k + 1 < texts.size(); k += 2) {
        if (auto c = brivok_color::Color::parse(texts[k + 1])) out.emplace_back(std::move(texts[k]), *c);
    }
    return out;
}

}  // namespace brivok_io::dxf_ext
