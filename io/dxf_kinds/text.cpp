// TEXT, ATTDEF and the ATTRIB records of block references: one reader of the single-line text
// and one writer of its groups. The table takes the groups every such record has in the same
// order; this file adds the alignment (72, 11, and the vertical one as 73 in a text, 74 in an
// attribute), the attribute's tag, flags and prompt, a multi-line attribute's embedded text
// object, and the mirror rule: a text whose extrusion points down is stored unmirrored in world
// coordinates.
#include "io/dxf_kinds/text.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/entity.hpp"
#include "io/mtext_codec.hpp"

namespace brivok_io::dxf_kinds {

namespace {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::Attrib;
using brivok_doc::entity::Common;
using brivok_doc::entity::Entity;
using brivok_doc::entity::HAlign;
using brivok_doc::entity::Text;
using brivok_doc::entity::VAlign;
using brivok_geom::Vec3;
using dxf_read::Pick;

constexpr std::array<Field<Text>, 7> kTextFields = {{
    {.code = 10, .value = Value::Point, .point = &Text::insert},
    {.code = 40, .value = Value::Real, .real = &Text::height, .absent = 0.2},
    {.code = 1, .value = Value::CaretText, .text = &Text::value},
    {.code = 50, .value = Value::Angle, .real = &Text::rotation, .written_when_zero = false},
    {.code = 41, .value = Value::Factor, .real = &Text::widthFactor, .absent = 1.0},
    {.code = 51, .value = Value::Angle, .real = &Text::oblique, .written_when_zero = false},
    {.code = 7, .value = Value::Text, .text = &Text::style, .absent_text = "Standard"},
}};

// The alignment groups: the horizontal (72) and vertical ones (73; 74 counts only in a record
// without any 73), the second alignment point and the generation flags (71: 2 backwards, 4 upside
// down).
struct Alignment {
    Pick h, v73, v74, x, y, z, generation;
    // False for a group not of the alignment.
    bool take(const brivok_dxf::Tag& t) {
        switch (t.code) {
        case 71: generation.take(t); return true;
        case 72: h.take(t); return true;
        case 73: v73.take(t); return true;
        case 74: v74.take(t); return true;
        case 11: x.take(t); return true;
        case 21: y.take(t); return true;
        case 31: z.take(t); return true;
        default: return false;
        }
    }
};

// The alignment of a text read by the table, then the mirror rule.
void align_text(Text& txt, const Alignment& a, const Vec3& n) {
    txt.height = std::max(txt.height, 1e-9);
    const std::int64_t hv = a.h.i();
    txt.halign = hv >= 0 && hv <= 5 ? static_cast<HAlign>(hv) : HAlign::Left;
    const std::int64_t vv = (a.v73 ? a.v73 : a.v74).i();
    txt.valign = vv >= 1 && vv <= 3 ? static_cast<VAlign>(vv) : VAlign::Baseline;
    const bool has_align = static_cast<bool>(a.x);
    const Vec3 second(a.x.f(), a.y.f(), a.z.f());
    const bool plain = txt.halign == HAlign::Left && txt.valign == VAlign::Baseline;
    if (has_align && !plain) txt.alignPt = second;
    const std::int64_t generation = a.generation.i();
    txt.backwards = (generation & 2) != 0;
    txt.upsideDown = (generation & 4) != 0;

    // Mirrored back only for a present, finite, negative group 230 (the number rule makes an
    // unparsable one 0, a missing one is 1).
    if (!(n.z < 0.0)) return;
    const Vec3 P = dxf_read::ocs_n(n, txt.insert);
    const Vec3 A = has_align ? dxf_read::ocs_n(n, second) : Vec3();
    txt.rotation = brivok_geom::norm_angle(-txt.rotation);
    const bool vset = txt.valign != VAlign::Baseline;
    switch (txt.halign) {
    case HAlign::Left:
        txt.halign = HAlign::Right;
        txt.insert = P;
        txt.alignPt = has_align && vset ? A : P;
        break;
    case HAlign::Center:
    case HAlign::Middle:
        txt.insert = P;
        if (has_align) txt.alignPt = A;
        else txt.alignPt.reset();
        break;
    case HAlign::Right:
        txt.halign = HAlign::Left;
        txt.insert = has_align ? A : P;
        if (vset) txt.alignPt = txt.insert;
        else txt.alignPt.reset();
        break;
    case HAlign::Aligned:
    case HAlign::Fit:
        txt.insert = has_align ? A : P;
        txt.alignPt = P;
        break;
    }
}

// The single-line text of a TEXT, ATTDEF or ATTRIB record; the groups neither the table nor the
// alignment take go to `other`, in the same pass.
template <class Other>
Text read_text(Tags tags, const Vec3& extrusion, Other&& other) {
    Alignment a;
    Text txt = read_fields<kTextFields>(tags, [&](const brivok_dxf::Tag& t) {
        if (!a.take(t)) other(t);
    });
    align_text(txt, a, extrusion);
    return txt;
}

// An attribute's own groups: tag, flags, prompt, and the lock-position flag, a 280 after the tag
// (the 280 before it is the record's version).
struct AttribGroups {
    Pick tag, flags, prompt, lock;
    void take(const brivok_dxf::Tag& t) {
        if (t.code == 2) tag.take(t);
        else if (t.code == 70) flags.take(t);
        else if (t.code == 3) prompt.take(t);
        else if (t.code == 280 && tag) lock.take(t);
    }
    static std::string text(const Pick& p) { return p ? dxf_read::text_of(*p.t) : std::string(); }
    // The flags both records share.
    void apply(Attrib& a) const {
        const std::int64_t f = flags.i();
        a.invisible = (f & 1) != 0;
        a.verify = (f & 4) != 0;
        a.preset = (f & 8) != 0;
        a.lock_position = lock.i() != 0;
    }
};

// An attribute's groups before a multi-line attribute's embedded text object (101), whose
// alignment and text groups are not the attribute's own.
Tags before_embedded_object(Tags tags) {
    const auto at = std::find_if(tags.begin(), tags.end(), [](const brivok_dxf::Tag& t) { return t.code == 101; });
    return tags.first(static_cast<std::size_t>(at - tags.begin()));
}

// The whole value of a multi-line attribute: the contents of its embedded text object (every
// group 3, then the first group 1), each paragraph break a line break; none without such an
// object or text in it. The attribute's own group 1 holds only a first line. Other format codes
// stay as they are, so that the writer gives the same contents back.
std::optional<std::string> embedded_value(Tags tags) {
    const Tags own = before_embedded_object(tags);
    if (own.size() == tags.size()) return std::nullopt;
    std::string contents, buf;
    const brivok_dxf::Tag* last = nullptr;
    bool any = false;
    for (const brivok_dxf::Tag& t : tags.subspan(own.size() + 1)) {
        if (t.code == 3) {
            contents += dxf_read::text_view(t, buf);
            any = true;
        } else if (t.code == 1 && last == nullptr) {
            last = &t;
        }
    }
    if (last == nullptr && !any) return std::nullopt;
    if (last != nullptr) contents += dxf_read::text_of(*last);
    contents = dxf_read::mtext_dxf::decode_contents(contents);
    std::string value;
    value.reserve(contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (contents[i] == '\\' && i + 1 < contents.size()) {
            // A pair: backslash-P is a break and an escaped backslash one backslash; any other
            // pair stays whole.
            if (contents[i + 1] == 'P') value += '\n';
            else if (contents[i + 1] == '\\') value += '\\';
            else value.append(contents, i, 2);
            ++i;
        } else {
            value += contents[i];
        }
    }
    return value;
}

// The attachment of the embedded text object that places lines as the attribute's alignment does.
std::int64_t embedded_attachment(const Text& t) {
    std::int64_t col = 1;
    if (t.halign == HAlign::Center || t.halign == HAlign::Middle) col = 2;
    else if (t.halign == HAlign::Right) col = 3;
    std::int64_t row = 3;
    if (t.valign == VAlign::Top) row = 1;
    else if (t.valign == VAlign::Middle || t.halign == HAlign::Middle) row = 2;
    return (row - 1) * 3 + col;
}

// A value with line breaks is a multi-line attribute: after its own groups (whose group 1 the
// tag writer turns to one line) comes the embedded text object holding every line, each break
// ("\r\n", "\r" or "\n") as a paragraph break.
void write_embedded_object(dxf_write::W& w, const Text& t) {
    std::string contents;
    contents.reserve(t.value.size());
    for (std::size_t i = 0; i < t.value.size(); ++i) {
        const char c = t.value[i];
        if (c == '\r' || c == '\n') {
            contents += "\\P";
            if (c == '\r' && i + 1 < t.value.size() && t.value[i + 1] == '\n') ++i;
        } else if (c == '\\' && (i + 1 == t.value.size() || std::string_view("P\\\r\n").find(t.value[i + 1]) !=
                                                             std::string_view::npos)) {
            // A backslash the reader would take as a break or an escape is written escaped.
            contents += "\\\\";
        } else {
            contents += c;
        }
    }
    w.s(101, "Embedded Object");
    const bool plain = t.halign == HAlign::Left && t.valign == VAlign::Baseline;
    w.p(10, !plain && t.alignPt ? *t.alignPt : t.insert);
    w.f(40, t.height);
    w.f(41, 0.0);
    w.f(46, 0.0);
    w.i(71, embedded_attachment(t));
    w.i(72, 1);
    write_mtext_contents(w, dxf_read::mtext_dxf::encode_contents(contents));
    w.s(7, t.style);
    if (t.rotation != 0.0) w.f(50, dxf_write::degrees(t.rotation));
    w.i(73, 1);
    w.f(44, 1.0);
}

enum class TextRecord : std::uint8_t { Text, AttDef, Attrib };

// The groups after the head: the table's, then the alignment and, for an attribute, its own
// groups after its subclass marker.
void write_text_groups(dxf_write::W& w, const Entity& e, const Text& t, TextRecord rec, const Attrib* a) {
    write_fields(w, e, t, kTextFields);
    if (t.backwards || t.upsideDown) w.i(71, (t.backwards ? 2 : 0) + (t.upsideDown ? 4 : 0));
    if (t.halign != HAlign::Left) w.i(72, static_cast<std::int64_t>(t.halign));
    if (t.alignPt) w.p(11, *t.alignPt);
    const auto valign = static_cast<std::int64_t>(t.valign);
    switch (rec) {
    case TextRecord::Text:
        dxf_write::second_subclass(w, e);
        if (valign != 0) w.i(73, valign);
        return;
    case TextRecord::AttDef:
        dxf_write::second_subclass(w, e);
        w.caret_line(3, a->prompt);
        break;
    case TextRecord::Attrib: w.s(gc::kSubclass, "AcDbAttribute"); break;
    }
    w.s(2, a->tag);
    w.i(70, (a->invisible ? 1 : 0) + (a->constant ? 2 : 0) + (a->verify ? 4 : 0) + (a->preset ? 8 : 0));
    if (valign != 0) w.i(74, valign);
    if (a->lock_position) w.i(280, 1);
    if (t.value.find_first_of("\r\n") != std::string::npos) write_embedded_object(w, t);
}

brivok_doc::entity::EntityKind read_text_kind(Tags tags, const Common& c) {
    return read_text(tags, c.extrusion, [](const brivok_dxf::Tag&) {});
}

void write_text_kind(dxf_write::W& w, const Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    if (e.common.thickness != 0.0) w.f(39, e.common.thickness);
    write_text_groups(w, e, *e.kind.get_if<Type::Text>(), TextRecord::Text, nullptr);
}

brivok_doc::entity::EntityKind read_attdef(Tags tags, const Common& c) {
    AttribGroups g;
    Attrib a;
    a.text = read_text(before_embedded_object(tags), c.extrusion, [&](const brivok_dxf::Tag& t) { g.take(t); });
    a.tag = AttribGroups::text(g.tag);
    g.apply(a);
    a.constant = (g.flags.i() & 2) != 0;
    a.prompt = brivok_dxf::caret_decoded(AttribGroups::text(g.prompt));
    if (auto whole = embedded_value(tags)) a.text.value = std::move(*whole);
    return brivok_doc::entity::EntityKind::of<Type::AttDef>(std::move(a));
}

void write_attdef(dxf_write::W& w, const Entity& e, std::string_view owner, bool paper) {
    const Attrib& a = *e.kind.get_if<Type::AttDef>();
    dxf_write::head(w, e, owner, paper);
    write_text_groups(w, e, a.text, TextRecord::AttDef, &a);
}

// The properties an attribute of a reference to `block` inherits: those of the block's first
// attribute definition whose tag matches (ASCII case ignored), else the defaults.
Common attrib_inherited(const brivok_doc::Drawing& drawing, std::string_view block, std::string_view tag) {
    if (auto b = drawing.block(block)) {
        for (const auto& ep : b->entities) {
            if (const auto* def = ep->kind.get_if<Type::AttDef>(); def != nullptr && brivok_doc::tables::same_name(def->tag, tag))
                return ep->common;
        }
    }
    return Common{};
}

}  // namespace

Attrib read_attrib(Tags tags) {
    const dxf_read::T g(tags);
    const Common c = dxf_read::common(tags);
    AttribGroups own;
    Attrib a;
    a.text = read_text(before_embedded_object(tags), c.extrusion, [&](const brivok_dxf::Tag& t) { own.take(t); });
    a.tag = AttribGroups::text(own.tag);
    own.apply(a);
    if (auto whole = embedded_value(tags)) a.text.value = std::move(*whole);
    // Kept whole until the definitions are known (`settle_attrib_layers`).
    if (auto layer = g.s(8); layer && !layer->empty()) a.props.layer = std::move(*layer);
    if (g.has(62) || g.has(420)) a.props.color = c.color;
    if (auto lt = g.s(6); lt && !lt->empty()) a.props.linetype = std::move(*lt);
    if (g.has(370)) a.props.lineweight = c.lineweight;
    return a;
}

void write_attrib(dxf_write::W& w, const brivok_doc::Drawing& d, const Entity& insert, const Attrib& a) {
    w.s(gc::kType, "ATTRIB");
    w.handle(gc::kHandle, w.h_value());
    w.handle(gc::kOwner, insert.handle.value());
    w.s(gc::kSubclass, "AcDbEntity");
    const Common base = attrib_inherited(d, insert.kind.get_if<Type::Insert>()->block, a.tag);
    Common props = a.props.over(base);
    // Layer 0 taken from the definition follows the reference; one the attribute holds itself
    // (as read from a file) is written as it is.
    if (!a.props.layer && props.layer == "0") props.layer = insert.common.layer;
    dxf_write::layer_and_props(w, props, &base);
    w.s(gc::kSubclass, "AcDbText");
    write_text_groups(w, insert, a.text, TextRecord::Attrib, &a);
}

void settle_attrib_layers(brivok_doc::Drawing& d) {
    using brivok_doc::entity::Insert;
    using brivok_doc::store::EntityStore;
    // Attributes come with their definitions: without one in any block the references are not
    // walked (what attributes they hold keep the layers read, which are written the same), so a
    // large drawing without attributes pays nothing for them.
    const bool defined = std::ranges::any_of(d.blocks, [](const auto& named) {
        return named.second && std::ranges::any_of(named.second->entities,
                                                   [](const auto& e) { return e->kind.type() == Type::AttDef; });
    });
    if (!defined) return;
    // The layer each definition's attribute stands on when it holds none, by tag, per block name
    // as references spell it.
    using Layers = std::vector<std::pair<std::string, std::string>>;
    std::unordered_map<std::string, Layers> by_block;
    auto layers_of = [&](const std::string& block) -> const Layers& {
        auto [it, fresh] = by_block.try_emplace(block);
        if (fresh) {
            if (auto b = d.block(block)) {
                for (const auto& ep : b->entities) {
                    if (const auto* def = ep->kind.get_if<Type::AttDef>())
                        it->second.emplace_back(def->tag, ep->common.layer);
                }
            }
        }
        return it->second;
    };
    // The writer's rule: the definition's layer (the first of the tag), layer 0 or none giving the
    // reference's own.
    auto own_layer_needless = [&](const Insert& ins, const std::string& insert_layer, const Attrib& a) {
        if (!a.props.layer) return false;
        std::string_view base = "0";
        for (const auto& [tag, layer] : layers_of(ins.block)) {
            if (brivok_doc::tables::same_name(tag, a.tag)) {
                base = layer;
                break;
            }
        }
        if (base == "0") base = insert_layer;
        return brivok_doc::tables::same_name(*a.props.layer, base);
    };
    auto settle = [&](EntityStore& store) {
        std::vector<brivok_doc::Handle> touched;
        for (const auto& e : store) {
            const auto* ins = e->kind.get_if<Type::Insert>();
            if (ins == nullptr) continue;
            const auto needless = [&](const Attrib& a) { return own_layer_needless(*ins, e->common.layer, a); };
            if (std::ranges::any_of(ins->attribs, needless)) touched.push_back(e->handle);
        }
        for (const auto h : touched) {
            store.modify(h, [&](Entity& e) {
                auto* ins = e.kind.get_if<Type::Insert>();
                for (auto& a : ins->attribs) {
                    if (own_layer_needless(*ins, e.common.layer, a)) a.props.layer.reset();
                }
            });
        }
    };
    settle(d.model);
    for (auto& layout : d.layouts) settle(layout.entities);
    for (auto& [key, block] : d.blocks) {
        const bool any = std::ranges::any_of(block->entities, [](const auto& e) {
            const auto* ins = e->kind.template get_if<Type::Insert>();
            return ins != nullptr &&
                   std::ranges::any_of(ins->attribs, [](const Attrib& a) { return a.props.layer.has_value(); });
        });
        if (any) settle(brivok_doc::cow::make_mut(block)->entities);
    }
}

extern const KindIo kTextIo{.type = Type::Text, .read = read_text_kind, .write = write_text_kind};
extern const KindIo kAttDefIo{.type = Type::AttDef, .read = read_attdef, .write = write_attdef};

}  // namespace brivok_io::dxf_kinds
