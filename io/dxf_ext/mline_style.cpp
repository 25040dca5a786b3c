/*
 * Carries multiline styles between the drawing and the groups of a DXF file. On writing, `plan`
 * settles the list of styles with their handles and `objects` turns that plan into tags, so both
 * must see the same plan. On reading, `resolve` collects styles and style references from every
 * section first, merges the styles into the drawing, and only then has `fill` replace the
 * provisional definitions of the multilines. The two directions share the group layout: the place
 * of a 62 group and the bits of group 70 mean the same in `objects` and in `parse_style`.
 */
#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>
#include <unordered_map>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/caret.hpp"
#include "dxf/codepage.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_ext/framing.hpp"
#include "io/dxf_ext/mline.hpp"
#include "io/dxf_ext/store_scan.hpp"
#include "io/dxf_ext/text_util.hpp"

namespace brivok_io::dxf_mline {

namespace gc = brivok_dxf::gc;

namespace entity = brivok_doc::entity;
namespace ml = brivok_doc::entity::mline;
using brivok_color::Color;
using Type = entity::EntityKind::Type;

namespace {

using dxf_ext::each_record;
using dxf_ext::fin;
using dxf_ext::trim;
using dxf_ext::upper;

// Cap angles are held in radians and written in degrees: this factor serves `objects`, the next
// one `parse_style`.
constexpr double kDeg = 57.29577951308232;
constexpr double kRad = 0.017453292519943295;

// A blank linetype becomes BYLAYER and the two reserved words are written in capitals. Any other
// name goes out exactly as stored, its case and spaces kept.
std::string linetype_out(std::string_view lt) {
    if (trim(lt).empty()) return "BYLAYER";
    const std::string u = upper(lt);
    if (u == "BYLAYER" || u == "BYBLOCK") return u;
    return std::string(lt);
}

// The start caps use shift 0 (bits 16, 32, 64) and the end caps shift 4 (256, 512, 1024). An end
// cap with a line and an outer arc gives (16 | 64) << 4 = 1280. `caps_from` must be called with
// the same shift to get the flags back.
std::int64_t cap_bits(const ml::MLineCaps& c, int shift) {
    return ((c.line ? 16 : 0) | (c.innerArcs ? 32 : 0) | (c.outerArc ? 64 : 0)) << shift;
}

void caps_from(ml::MLineCaps& c, std::int64_t flags, int shift) {
    c.line = (flags & (16 << shift)) != 0;
    c.innerArcs = (flags & (32 << shift)) != 0;
    c.outerArc = (flags & (64 << shift)) != 0;
}

// Besides 256, every number outside 0 to 255 also ends as ByLayer, negative ones included, so the
// cast to eight bits cannot wrap.
Color color_of(std::int64_t v) {
    if (v == 0) return Color::by_block();
    if (v >= 1 && v <= 255) return Color::index(static_cast<std::uint8_t>(v));
    return Color::by_layer();
}

// A style as read, cleaned, with where each element of the file went: cleaning sorts the
// elements, and a multiline's parameter lists come in the file's element order.
struct ReadStyle {
    MLineStyle style;
    std::vector<std::size_t> rank;  // file element index -> index in the cleaned style
};

// Walks the record once and lets the position of a group decide its meaning: groups 6, 62 and 420
// belong to the element opened by the last 49. A 62 or 420 ahead of the first 49 is the fill
// colour. The flags of group 70 are only applied after the loop, so it does not matter where that
// group stands. A record with a blank name gives no style.
std::optional<ReadStyle> parse_style(Tags tags) {
    // Starting at the subclass marker keeps the groups of the record's head from being taken for
    // style data. Without a marker the whole record is read.
    std::size_t start = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == gc::kSubclass && tags[i].value.text() == "AcDbMlineStyle") {
            start = i;
            break;
        }
    }
    MLineStyle s;
    s.elements.clear();
    Color fill = Color::by_layer();
    std::int64_t flags = 0;
    for (std::size_t i = start; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        switch (t.code) {
        case 2: s.name = t.str(); break;
        case 3: s.description = brivok_dxf::caret_decoded(t.str()); break;
        case 6:
            if (!s.elements.empty()) s.elements.back().linetype = t.str();
            break;
        case 49:
            if (s.elements.size() < kMaxElements) s.elements.push_back({t.f64(), Color::by_layer(), "ByLayer"});
            break;
        case 51: s.startCaps.angle = t.f64() * kRad; break;
        case 52: s.endCaps.angle = t.f64() * kRad; break;
        case 62: {
            const std::int64_t v = t.i64();
            const Color c = v < -32768 || v > 32767 ? Color::by_layer() : color_of(v);
            if (s.elements.empty()) fill = c;
            else s.elements.back().color = c;
            break;
        }
        case 70: flags = t.i64(); break;
        case 420: {
            // Only groups made for a DWG, or read from one, hold it; it follows its 62.
            const auto v = static_cast<std::uint32_t>(t.i64());
            const Color c = Color::true_color({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                               static_cast<std::uint8_t>(v)});
            if (s.elements.empty()) fill = c;
            else s.elements.back().color = c;
            break;
        }
        default: break;
        }
    }
    if (trim(s.name).empty()) return std::nullopt;
    for (ml::MLineElement& e : s.elements) {
        const std::string u = upper(e.linetype);
        if (e.linetype.empty() || u == "BYLAYER") e.linetype = "ByLayer";
        else if (u == "BYBLOCK") e.linetype = "ByBlock";
    }
    // The fill colour counts only when bit 1 is set. A style without fill still carries a 62
    // group, as `objects` writes 62 with 256 for it, and that must not turn into a fill.
    if (flags & 1) s.fill = fill;
    else s.fill.reset();
    s.joints = (flags & 2) != 0;
    caps_from(s.startCaps, flags, 0);
    caps_from(s.endCaps, flags, 4);
    // The order cleaning gives (largest offset first, stable); with an element dropped the
    // multilines' lists no longer match it and are not bound to it.
    std::vector<std::size_t> order(s.elements.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // `strong_order` ranks every double, NaN and the two zeros included, so the comparison stays a
    // valid ordering for `stable_sort` whatever the file holds. The sort has to run before `s` is
    // moved from below.
    std::stable_sort(order.begin(), order.end(), [&s](std::size_t a, std::size_t b) {
        return std::strong_order(s.elements[b].offset, s.elements[a].offset) < 0;
    });
    ReadStyle out{std::move(s).sanitized(), std::vector<std::size_t>(order.size())};
    // Inverts the sort. File offsets -0.5, 0.5, 0 give order {1, 2, 0} and so rank {2, 0, 1}: the
    // first element of the file ends up last.
    for (std::size_t k = 0; k < order.size(); ++k) out.rank[order[k]] = k;
    if (out.rank.size() != out.style.elements.size()) out.rank.clear();
    return out;
}

// Multilines bound by the style handle of their record, then by the key of their style name.
struct Binding {
    // Styles are named by index and not by address, because the list they live in may still grow
    // while the styles read are merged. When two styles share a key, the later index is the one
    // kept.
    std::unordered_map<std::string, std::size_t> by_key;       // key -> index in styles
    std::unordered_map<std::string, std::size_t> by_handle;    // MLINESTYLE handle -> index
    std::unordered_map<std::uint64_t, std::string> refs;       // MLINE handle -> style handle
    std::unordered_map<std::size_t, std::vector<std::size_t>> ranks;  // index in styles -> ReadStyle::rank
    const std::vector<MLineStyle>* styles = nullptr;
};

// Must run once per multiline. The cuts are renumbered in place, so a second pass would permute
// element numbers that are already right. The handles are gathered before the first change, so the
// walk over the store is over by the time entities are modified.
void fill(brivok_doc::store::EntityStore& store, const Binding& b) {
    const std::vector<brivok_doc::Handle> todo =
        dxf_ext::handles_where(store, [](const entity::Entity& e) { return e.kind.get_if<Type::MLine>() != nullptr; });
    for (const brivok_doc::Handle h : todo) {
        (void)store.modify(h, [&](entity::Entity& e) {
            MLine* m = e.kind.get_if<Type::MLine>();
            if (m == nullptr) return;
            std::optional<std::size_t> at;
            bool by_handle = false;
            // The style handle is tried first. A multiline without a reference, or with one to a
            // handle no style was read under, falls through to its name.
            if (auto r = b.refs.find(h.value()); r != b.refs.end()) {
                if (auto s = b.by_handle.find(r->second); s != b.by_handle.end()) {
                    at = s->second;
                    by_handle = true;
                }
            }
            if (!at) {
                if (auto s = b.by_key.find(key(m->style)); s != b.by_key.end()) at = s->second;
            }
            if (!at) return;
            const MLineStyle* style = &(*b.styles)[*at];
            // Another number of elements means that the cuts were made for a different layout. The
            // multiline then keeps its provisional definition, and its name is left alone as well.
            if (style->elements.size() != m->def.elements.size()) return;
            m->def = *style;
            // Its gaps name elements in the file's order: they follow their elements.
            if (auto r = b.ranks.find(*at); r != b.ranks.end() && r->second.size() == style->elements.size()) {
                for (ml::MLineVertex& v : m->vertices) {
                    for (ml::MLineCut& c : v.cuts) {
                        // With rank {2, 0, 1} a cut on element 0 of the file moves to element 2. A
                        // style that was not read from this file has no rank entry, and its cuts
                        // stay as they are.
                        if (c.element < r->second.size()) c.element = r->second[c.element];
                    }
                }
            }
            // A name the record cut short takes back the full name of the style its handle names.
            if (by_handle && m->style != style->name && style->name.starts_with(m->style)) m->style = style->name;
        });
    }
}

}  // namespace

std::string key(std::string_view name) { return upper(trim(name)); }

// The first match wins, which is enough because `plan` keeps one style per key. A multiline with a
// blank name matches nothing and so gets the handle of STANDARD.
std::string Plan::handle(std::string_view name) const {
    const std::string k = key(name);
    for (const auto& [s, h] : styles) {
        if (key(s.name) == k) return h;
    }
    for (const auto& [s, h] : styles) {
        if (key(s.name) == "STANDARD") return h;
    }
    return "0";
}

Plan plan(std::span<const MLineStyle> styles, std::span<const entity::Entity* const> entities,
          const std::function<std::string()>& next_handle) {
    // Compared by key throughout, so that " FOO" and "FOO" never become two dictionary entries.
    std::vector<MLineStyle> list(styles.begin(), styles.end());
    bool standard = false;
    for (const MLineStyle& s : list) standard = standard || key(s.name) == "STANDARD";
    if (!standard) list.insert(list.begin(), MLineStyle{});
    // The list grows during this loop, so several multilines that name the same missing style add
    // it once, with the definition of the first of them. Null entries are passed over.
    for (const entity::Entity* e : entities) {
        const MLine* m = e == nullptr ? nullptr : e->kind.get_if<Type::MLine>();
        if (m == nullptr) continue;
        const std::string k = key(m->style);
        bool known = false;
        for (const MLineStyle& s : list) known = known || key(s.name) == k;
        if (known) continue;
        MLineStyle s = m->def;
        s.name = std::string(trim(m->style));
        list.push_back(std::move(s));
    }
    Plan p;
    p.dictionary = next_handle();
    std::vector<std::string> seen;
    for (MLineStyle& s : list) {
        s.name = std::string(trim(s.name));
        // A multiline with a blank style name may have put a nameless entry in the list. It is
        // dropped here, before a handle is drawn, so handles go only to styles that are written.
        if (s.name.empty()) continue;
        const std::string k = key(s.name);
        if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;  // one entry per key
        seen.push_back(k);
        std::string h = next_handle();
        p.styles.emplace_back(std::move(s), std::move(h));
    }
    return p;
}

TagList objects(const Plan& plan, std::string_view owner, bool true_colours) {
    TagList o;
    // The reader resolves escapes in every text: a literal one is guarded to read back as is.
    auto s = [&](std::int32_t c, std::string_view v) {
        if (!brivok_dxf::has_unicode_escape(v)) return o.push_back(Tag::text(c, v));
        std::string guarded;
        brivok_dxf::append_guarded(guarded, v);
        o.push_back(Tag::text(c, guarded));
    };
    auto i = [&](std::int32_t c, std::int64_t v) { o.push_back(Tag::integer(c, v)); };
    // The 420 has to follow its 62, since `parse_style` lets the later group win. A colour of 255,
    // 128, 0 becomes 16711680 + 32768 + 0 = 16744448.
    auto colour = [&](const Color& c) {
        i(62, c.to_aci());
        if (true_colours && c.kind() == Color::Kind::True) i(420, c.rgb().r * 65536 + c.rgb().g * 256 + c.rgb().b);
    };
    auto f = [&](std::int32_t c, double v) { o.push_back(Tag::real(c, fin(v))); };
    s(gc::kType, "DICTIONARY");
    s(gc::kHandle, plan.dictionary);
    s(gc::kOwner, owner);
    s(gc::kSubclass, "AcDbDictionary");
    i(281, 1);
    for (const auto& [style, h] : plan.styles) {
        s(3, style.name);
        s(350, h);
    }
    for (const auto& [style, h] : plan.styles) {
        s(gc::kType, "MLINESTYLE");
        s(gc::kHandle, h);
        s(gc::kAppGroup, "{ACAD_REACTORS");
        s(gc::kOwner, plan.dictionary);
        s(gc::kAppGroup, "}");
        s(gc::kOwner, plan.dictionary);
        s(gc::kSubclass, "AcDbMlineStyle");
        s(2, style.name);
        // A style with fill and a line cap at both ends gives 1 | 16 | 256 = 273.
        i(70, (style.fill ? 1 : 0) | (style.joints ? 2 : 0) | cap_bits(style.startCaps, 0) | cap_bits(style.endCaps, 4));
        s(3, brivok_dxf::caret_escaped(style.description));
        // The fill colour must come before the first 49, for that position is what tells it from
        // an element colour on reading. The 62 is written even without a fill.
        if (style.fill) colour(*style.fill);
        else i(62, 256);
        f(51, style.startCaps.angle * kDeg);
        f(52, style.endCaps.angle * kDeg);
        i(71, static_cast<std::int64_t>(style.elements.size()));
        for (const ml::MLineElement& e : style.elements) {
            f(49, e.offset);
            colour(e.color);
            s(6, linetype_out(e.linetype));
        }
    }
    return o;
}

// Trimmed and upper-cased just as `resolve` treats the handles of the style objects, because the
// two are matched as text.
std::string style_ref(Tags tags) {
    for (const Tag& t : tags) {
        if (t.code == 340) return upper(trim(t.str()));
    }
    return {};
}

bool has_mlines(const brivok_doc::store::EntityStore& store) {
    for (const auto& e : store) {
        if (e->kind.get_if<Type::MLine>() != nullptr) return true;
    }
    return false;
}

// The sections may come in either order, as nothing is bound until all of them have been walked.
// Styles with the same name as one in the drawing replace it in place, so its index stays valid.
void resolve(std::span<const brivok_dxf::Section> sections, brivok_doc::Drawing& d, bool multilines) {
    std::vector<std::pair<std::string, ReadStyle>> read;  // (handle, style)
    std::unordered_map<std::uint64_t, std::string> refs;
    for (const brivok_dxf::Section& sec : sections) {
        if (sec.name == "OBJECTS") {
            each_record(sec.tags, [&](std::string_view type, Tags g) {
                if (type != "MLINESTYLE" || read.size() >= kMaxStyles) return;
                std::string h;
                for (const Tag& t : g) {
                    if (t.code == gc::kHandle) {
                        h = upper(trim(t.str()));
                        break;
                    }
                }
                if (auto s = parse_style(g)) read.emplace_back(std::move(h), std::move(*s));
            });
        } else if (multilines && (sec.name == "ENTITIES" || sec.name == "BLOCKS")) {
            each_record(sec.tags, [&](std::string_view type, Tags g) {
                if (type != entity::describe(Type::MLine).dxf_name) return;
                std::optional<brivok_doc::Handle> h;
                for (const Tag& t : g) {
                    if (t.code == gc::kHandle) {
                        h = brivok_doc::Handle::parse_hex(t.str());
                        break;
                    }
                }
                std::string r = style_ref(g);
                // A record needs both a readable handle of its own and a style reference to be
                // listed. Otherwise only its style name can bind it.
                if (h && !r.empty()) refs[h->value()] = std::move(r);
            });
        }
    }

    // Merge by name (same length, ASCII case ignored), then note where each read style landed.
    std::vector<std::pair<std::string, std::size_t>> placed;
    Binding b;
    for (auto& [h, r] : read) {
        MLineStyle& s = r.style;
        std::size_t at = d.mline_styles.size();
        for (std::size_t i = 0; i < d.mline_styles.size(); ++i) {
            if (upper(d.mline_styles[i].name) == upper(s.name)) {
                at = i;
                break;
            }
        }
        // When the file holds two styles of one name, the later replaces the earlier, and its rank
        // replaces the other's. Both handles then lead to the same index.
        if (at == d.mline_styles.size()) d.mline_styles.push_back(std::move(s));
        else d.mline_styles[at] = std::move(s);
        placed.emplace_back(h, at);
        b.ranks[at] = std::move(r.rank);
    }
    b.styles = &d.mline_styles;
    for (std::size_t i = 0; i < d.mline_styles.size(); ++i) b.by_key[key(d.mline_styles[i].name)] = i;
    for (const auto& [h, at] : placed) {
        if (!h.empty()) b.by_handle[h] = at;
    }
    b.refs = std::move(refs);
    // Looking for multilines means a look at every entity of the drawing.
    if (!multilines) return;

    fill(d.model, b);
    for (auto& layout : d.layouts) fill(layout.entities, b);
    for (auto& [name, block] : d.blocks) {
        // Blocks are searched before `make_mut` is called, so only those that hold a multiline are
        // taken for writing.
        if (!block || !has_mlines(block->entities)) continue;
        brivok_doc::tables::Block* mut = brivok_doc::cow::make_mut(block);
        fill(mut->entities, b);
    }
}

}  // namespace brivok_io::dxf_mline
