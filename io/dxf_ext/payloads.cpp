/*
 * Saves parts of a drawing as versioned JSON payloads cut into short text chunks, and puts them
 * back on reading: constraints, layer states, plot style tables, annotation scales and a set of
 * variables. The writers return nothing when there is nothing worth saving, and otherwise end in
 * `finish`, which checks the size. Each install function parses its whole text before it touches
 * the drawing, so a payload that fails to parse leaves the drawing as it was. Annotation data
 * refers to entities by handle and to blocks by name, so these must be in the drawing before it is
 * applied. The list limits are shared by writer and parser and have to stay the same on both
 * sides.
 */
#include "io/dxf_ext/payloads.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/json_sink.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/header_domain.hpp"
#include "doc/json_reader.hpp"
#include "doc/tables/layer_json.hpp"
#include "doc/tables/name.hpp"
#include "dxf/log.hpp"
#include "dxf/number.hpp"
#include "geom/finite.hpp"
#include "io/dxf_ext/framing.hpp"
#include "io/dxf_ext/json_payload.hpp"

namespace brivok_io::dxf_ext {

namespace ascii = brivok_base::ascii;

namespace json = brivok_doc::json;
using brivok_doc::AnnoScale;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::constraint::Constraint;
using brivok_doc::constraint::Parametric;
using brivok_doc::plotstyle::PlotStyleTable;
using brivok_doc::tables::LayerState;
using brivok_base::json::Sink;
using brivok_base::json::TextSink;
using json::Reader;
using Tok = json::Reader::Token;

namespace {

// The chunks of a payload text, or none (with a message) when the reader would refuse it for
// its size.
std::optional<Chunks> finish(std::string_view record, const std::string& text) {
    Chunks chunks = json_chunks(text);
    std::size_t bytes = 0;
    for (const std::string& c : chunks) bytes += c.size();
    if (bytes > kPayloadBytes) {
        warn(fmt::format("the {} data takes {} bytes, more than the {} a file can hold; it was not saved", record,
                         bytes, kPayloadBytes));
        return std::nullopt;
    }
    return chunks;
}

// How many items of a list go into a payload: all, or the reader's limit with a message.
std::size_t capped(std::size_t n, std::size_t limit, std::string_view what) {
    if (n <= limit) return n;
    warn(fmt::format("{} {} were saved as the first {}, the most a file keeps", n, what, limit));
    return limit;
}

// The size is tested before the parser sees the text, so an oversized payload costs no parsing
// work.
std::optional<Reader> parse(std::string_view text) {
    if (text.size() > kPayloadBytes) return std::nullopt;
    auto r = Reader::parse(text);
    if (!r) return std::nullopt;
    return std::move(*r);
}

// Used in both directions: on saving, default data does not call for a payload, and on installing,
// default data becomes a null pointer again. An absent object and a default one are therefore the
// same thing.
bool default_parametric(const Parametric& p) {
    return p.parameters.empty() && p.settings == brivok_doc::constraint::ParametricSettings{};
}

// The kinds of entity that take annotation scales. Both saving and applying ask this, so a kind
// added here is covered both ways.
bool carries_scales(brivok_doc::entity::EntityKind::Type t) {
    using T = brivok_doc::entity::EntityKind::Type;
    return t == T::Text || t == T::MText || t == T::Insert || t == T::Dimension || t == T::MLeader || t == T::Hatch;
}

}  // namespace

// Cuts after 250 characters, counted as UTF-8 sequences and not as bytes, so no character is split
// between two chunks. A text of 250 characters gives one chunk, and one of 251 gives chunks of 250
// and 1. Empty text gives no chunk.
Chunks json_chunks(std::string_view json_text) {
    const std::string text = protect_backslashes(json_text);
    Chunks out;
    std::string cur;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        // At least one byte is taken in each round, so the loop moves on even where the sequence
        // length comes back as zero.
        const std::size_t n = std::max<std::size_t>(brivok_base::utf8::sequence_length(text, i), 1);
        // The full chunk is sent off only when another character is waiting, which is why a text
        // of exactly 500 characters does not leave an empty third chunk.
        if (chars == 250) {
            out.push_back(std::move(cur));
            cur.clear();
            chars = 0;
        }
        cur.append(text, i, n);
        ++chars;
        i += n;
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

bool valid_scale(const AnnoScale& s) {
    if (brivok_dxf::trim(s.name).empty()) return false;
    if (!(std::isfinite(s.paperUnits) && s.paperUnits > 0.0)) return false;
    if (!(std::isfinite(s.drawingUnits) && s.drawingUnits > 0.0)) return false;
    // Two finite positive numbers can still have a useless quotient: 1e300 / 1e-300 overflows to
    // infinity and 1e-300 / 1e300 becomes zero.
    const double r = s.drawingUnits / s.paperUnits;
    return std::isfinite(r) && r > 0.0;
}

// ---- Constraints ----

std::optional<Chunks> constraint_chunks(const Drawing& d) {
    if (d.constraints.empty() && (!d.parametric || default_parametric(*d.parametric))) return std::nullopt;
    // Stands in when the drawing has no parametric data. `p` may refer to it, so it has to live as
    // long as `p` is used.
    const Parametric none;
    const Parametric& p = d.parametric ? *d.parametric : none;
    const std::size_t n = capped(d.constraints.size(), kMaxConstraints, "constraints");
    std::string text;
    TextSink s(text);
    brivok_geom::finite::Check check;
    for (std::size_t i = 0; i < n && check.ok(); ++i) serialize(check, *d.constraints[i]);
    serialize(check, p);
    if (!check.ok()) {
        warn("the constraints hold a value that is not a finite number; they were not saved");
        return std::nullopt;
    }
    s.begin_object();
    s.member_uint("version", 1);
    s.key("constraints");
    s.begin_array();
    for (std::size_t i = 0; i < n; ++i) serialize(s, *d.constraints[i]);
    s.end_array();
    s.key("parametric");
    serialize(s, p);
    s.end_object();
    return finish(kConstraints, text);
}

std::optional<ConstraintPayload> parse_constraints(std::string_view text) {
    auto r = parse(text);
    if (!r) return std::nullopt;
    ConstraintPayload p;
    // The callback takes any key other than "constraints" for the parametric data. A new key in
    // the list needs its own branch ahead of that.
    const bool ok = read_versioned(*r, "version", {"version", "constraints", "parametric"}, [&](std::string_view key) {
        if (key == "constraints") {
            return read_list(*r, kMaxConstraints, p.constraints,
                             [](Reader& rr) -> std::optional<Constraint> {
                                 auto c = brivok_doc::constraint::read_constraint(rr);
                                 if (!c) return std::nullopt;
                                 return std::move(*c);
                             });
        }
        auto v = brivok_doc::constraint::read_parametric(*r);
        if (!v) return false;
        p.parametric = std::move(*v);
        return true;
    });
    if (!ok) return std::nullopt;
    return p;
}

// Replaces what the drawing has and does not add to it: a valid payload with an empty list clears
// the constraints.
void install_constraints(std::string_view text, Drawing& d) {
    auto p = parse_constraints(text);
    if (!p) return;
    d.constraints.clear();
    d.constraints.reserve(p->constraints.size());
    for (Constraint& c : p->constraints) d.constraints.push_back(std::make_shared<const Constraint>(std::move(c)));
    if (default_parametric(p->parametric)) {
        d.parametric.reset();
    } else {
        d.parametric = std::make_shared<const Parametric>(std::move(p->parametric));
    }
}

// ---- Layer states ----

std::optional<Chunks> layer_state_chunks(const Drawing& d) {
    if (d.layer_states.empty()) return std::nullopt;
    const std::size_t n = capped(d.layer_states.size(), kMaxLayerStates, "layer states");
    // A vector of its own is made because the list is written in one call, which has no count to
    // stop at.
    const std::vector<LayerState> states(d.layer_states.begin(), d.layer_states.begin() + static_cast<std::ptrdiff_t>(n));
    if (!std::all_of(states.begin(), states.end(), [](const LayerState& st) { return brivok_geom::finite::is_finite(st); })) {
        warn("the layer states hold a value that is not a finite number; they were not saved");
        return std::nullopt;
    }
    std::string text;
    TextSink s(text);
    s.begin_object();
    s.member_uint("version", 1);
    brivok_doc::tables::write_layer_states(s, "states", states);
    s.end_object();
    return finish(kLayerStates, text);
}

std::optional<std::vector<LayerState>> parse_layer_states(std::string_view text) {
    auto r = parse(text);
    if (!r) return std::nullopt;
    std::vector<LayerState> states;
    // The key is ignored because "states" is the only one listed besides the version. A second
    // data key would need a branch here.
    const bool ok = read_versioned(*r, "version", {"version", "states"}, [&](std::string_view) {
        return read_list(*r, kMaxLayerStates, states, [](Reader& rr) -> std::optional<LayerState> {
            auto s = brivok_doc::tables::read_layer_state(rr);
            if (!s) return std::nullopt;
            return std::move(*s);
        });
    });
    if (!ok) return std::nullopt;
    return states;
}

void install_layer_states(std::string_view text, Drawing& d) {
    if (auto states = parse_layer_states(text)) d.layer_states = std::move(*states);
}

// ---- Plot style tables ----

std::optional<Chunks> plot_style_chunks(const Drawing& d) {
    if (d.plot_style_tables.empty()) return std::nullopt;
    const std::size_t n = capped(d.plot_style_tables.size(), kMaxPlotStyleTables, "plot style tables");
    brivok_geom::finite::Check check;
    for (std::size_t i = 0; i < n && check.ok(); ++i) serialize(check, *d.plot_style_tables[i]);
    if (!check.ok()) {
        warn("the plot style tables hold a value that is not a finite number; they were not saved");
        return std::nullopt;
    }
    std::string text;
    TextSink s(text);
    s.begin_object();
    s.member_uint("version", 1);
    s.key("tables");
    s.begin_array();
    for (std::size_t i = 0; i < n; ++i) serialize(s, *d.plot_style_tables[i]);
    s.end_array();
    s.end_object();
    return finish(kPlotStyles, text);
}

std::optional<std::vector<PlotStyleTable>> parse_plot_styles(std::string_view text) {
    auto r = parse(text);
    if (!r) return std::nullopt;
    std::vector<PlotStyleTable> tables;
    const bool ok = read_versioned(*r, "version", {"version", "tables"}, [&](std::string_view) {
        return read_list(*r, kMaxPlotStyleTables, tables, [](Reader& rr) -> std::optional<PlotStyleTable> {
            auto t = brivok_doc::plotstyle::read_plot_style_table(rr);
            if (!t) return std::nullopt;
            return std::move(*t);
        });
    });
    if (!ok) return std::nullopt;
    std::vector<PlotStyleTable> out;
    out.reserve(tables.size());
    for (PlotStyleTable& t : tables) {
        // Cleaning can leave a table without a name. Such a table is left out, while the others
        // are still installed.
        PlotStyleTable clean = std::move(t).sanitized();
        if (!clean.name.empty()) out.push_back(std::move(clean));
    }
    return out;
}

void install_plot_styles(std::string_view text, Drawing& d) {
    auto tables = parse_plot_styles(text);
    if (!tables) return;
    d.plot_style_tables.clear();
    d.plot_style_tables.reserve(tables->size());
    for (PlotStyleTable& t : *tables) d.plot_style_tables.push_back(std::make_shared<const PlotStyleTable>(std::move(t)));
}

// ---- Annotation ----

bool has_anno_scales(const brivok_doc::entity::Entity& e) {
    return !e.common.annoScales.empty() && carries_scales(e.kind.type());
}

// Gathers the entities from the model, the layouts and the blocks. The pointers are borrowed from
// the drawing's stores, so the drawing must not change until the payload is written.
std::optional<Chunks> anno_chunks(const Drawing& d) {
    std::vector<const brivok_doc::entity::Entity*> objects;
    auto walk = [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store)
            if (has_anno_scales(*e)) objects.push_back(e.get());
    };
    walk(d.model);
    for (const auto& l : d.layouts) walk(l.entities);
    for (const auto& [name, block] : d.blocks)
        if (block) walk(block->entities);
    return anno_chunks(d, objects);
}

std::optional<Chunks> anno_chunks(const Drawing& d, std::span<const brivok_doc::entity::Entity* const> objects) {
    // The starting values here and for `all_visible` stand for a variable that is missing or of
    // the wrong kind. They are also the values that the test below treats as not worth saving.
    std::string cannoscale = "1:1";
    if (const auto* v = d.header.get("CANNOSCALE"); v != nullptr && v->if_text() != nullptr) cannoscale = *v->if_text();
    std::int64_t all_visible = 1;
    if (const auto* v = d.header.get("ANNOALLVISIBLE"); v != nullptr) all_visible = v->as_i64().value_or(1);

    std::vector<const std::string*> blocks;
    for (const auto& [name, block] : d.blocks)
        if (block && block->annotative) blocks.push_back(&block->name);

    if (cannoscale == "1:1" && all_visible == 1 && blocks.empty() && objects.empty()) return std::nullopt;

    const std::size_t nb = capped(blocks.size(), kMaxAnnoBlocks, "annotative blocks");
    const std::size_t no = capped(objects.size(), kMaxAnnoObjects, "objects with annotation scales");
    std::string text;
    TextSink s(text);
    s.begin_object();
    s.member_uint("version", 1);
    s.member("cannoscale", std::string_view(cannoscale));
    s.member_int("annoallvisible", all_visible);
    s.key("blocks");
    s.begin_array();
    for (std::size_t i = 0; i < nb; ++i) s.string(*blocks[i]);
    s.end_array();
    s.key("objects");
    s.begin_array();
    bool cut = false;
    for (std::size_t i = 0; i < no; ++i) {
        const auto& e = *objects[i];
        s.begin_object();
        s.member("handle", std::string_view(e.handle.hex()));
        s.key("scales");
        s.begin_array();
        std::size_t written = 0;
        for (const AnnoScale& sc : e.common.annoScales) {
            // The reader keeps only valid scales, and the first 1000 of them.
            if (!valid_scale(sc)) continue;
            // `written` counts valid scales only, and the test comes when a further valid one
            // turns up. A list with exactly the limit of valid scales, followed by invalid ones,
            // is thus saved in full without a message.
            if (written == kMaxEntityScales) {
                cut = true;
                break;
            }
            serialize(s, sc);
            ++written;
        }
        s.end_array();
        s.end_object();
    }
    s.end_array();
    s.end_object();
    if (cut) warn(fmt::format("annotation-scale lists were saved with their first {} scales", kMaxEntityScales));
    return finish(kAnnotation, text);
}

std::optional<AnnoPayload> parse_anno(std::string_view text) {
    auto r = parse(text);
    if (!r) return std::nullopt;
    AnnoPayload p;
    const bool ok =
        read_versioned(*r, "version", {"version", "cannoscale", "annoallvisible", "blocks", "objects"}, [&](std::string_view key) {
            Reader& rr = *r;
            if (key == "cannoscale") {
                // Null counts as not given, so the drawing later keeps its own value. Any other
                // token that is not a string fails the whole payload.
                if (rr.peek() == Tok::Null) {
                    rr.next();
                    p.cannoscale.reset();
                    return true;
                }
                if (rr.peek() != Tok::String) return false;
                p.cannoscale = rr.text();
                rr.next();
                return true;
            }
            if (key == "annoallvisible") {
                if (rr.peek() == Tok::Null) {
                    rr.next();
                    p.annoallvisible.reset();
                    return true;
                }
                // A whole number may arrive as a signed or an unsigned token. An unsigned one
                // above INT64_MAX, such as 9223372036854775808, has no signed form and fails the
                // payload.
                if (rr.peek() == Tok::Int) {
                    p.annoallvisible = rr.int_value();
                } else if (rr.peek() == Tok::UInt && rr.uint_value() <= static_cast<std::uint64_t>(INT64_MAX)) {
                    p.annoallvisible = static_cast<std::int64_t>(rr.uint_value());
                } else {
                    return false;
                }
                rr.next();
                return true;
            }
            if (key == "blocks") {
                return read_list(rr, kMaxAnnoBlocks, p.blocks, [](Reader& x) -> std::optional<std::string> {
                    if (x.peek() != Tok::String) return std::nullopt;
                    std::string s = x.text();
                    x.next();
                    return s;
                });
            }
            // Whatever key is left is taken for "objects", so a further key must be handled before
            // this line.
            return read_list(rr, kMaxAnnoObjects, p.objects, [](Reader& x) -> std::optional<AnnoObject> {
                static constexpr std::array<json::RecordMember<AnnoObject>, 2> kFields{{
                    {"handle", json::into<&AnnoObject::handle, json::read_string>, true},
                    {"scales", json::into<&AnnoObject::scales, json::read_anno_scales>, true},
                }};
                auto o = json::read_record(x, "struct AnnoObject", kFields);
                if (!o) return std::nullopt;
                return std::move(*o);
            });
        });
    if (!ok) return std::nullopt;
    return p;
}

void set_current_anno_scale(Drawing& d, const std::string& name) {
    // A blank name, or one of 256 bytes or more, leaves the current scale untouched.
    if (!brivok_dxf::trim(name).empty() && name.size() < 256) d.header.set("CANNOSCALE", brivok_doc::header::HVal::text(name));
}

// Sets the two header variables, marks the blocks, then gives each listed entity its scales. Names
// and handles that the drawing does not have are passed over, so a payload that no longer matches
// the drawing is applied as far as it fits.
void apply_anno(Drawing& d, const AnnoPayload& p) {
    if (p.cannoscale) set_current_anno_scale(d, *p.cannoscale);
    // Any nonzero number is stored as 1, so a 5 in the payload becomes 1.
    if (p.annoallvisible) d.header.set("ANNOALLVISIBLE", brivok_doc::header::HVal::integer(*p.annoallvisible != 0 ? 1 : 0));

    if (!p.blocks.empty()) {
        std::unordered_map<std::string, std::string> by_upper;
        // Block names are matched without regard to ASCII case. The map gives back the spelling
        // the drawing uses, which the lookups below need.
        for (const auto& [name, block] : d.blocks) by_upper.insert_or_assign(ascii::upper(name), name);
        for (const std::string& n : p.blocks) {
            auto it = by_upper.find(ascii::upper(n));
            if (it == by_upper.end()) continue;
            // A block that is already annotative is left alone, so `block_mut` is called only for
            // a real change.
            if (auto b = d.block(it->second); b && b->annotative) continue;
            if (auto* b = d.block_mut(it->second)) b->annotative = true;
        }
    }

    // Handles held by block definitions, looked up once and only when needed.
    std::optional<std::unordered_map<Handle, std::string>> in_blocks;
    for (const AnnoObject& o : p.objects) {
        auto h = Handle::parse_hex(o.handle);
        if (!h) continue;
        std::vector<AnnoScale> scales;
        std::unordered_set<std::string> names;
        for (const AnnoScale& s : o.scales) {
            if (scales.size() >= kMaxEntityScales) break;
            if (!valid_scale(s)) continue;
            // Of scales whose names differ only in ASCII case, the first is kept. The set starts
            // empty for each object, so different objects may use the same names.
            if (!names.insert(ascii::upper(s.name)).second) continue;
            scales.push_back(s);
        }
        // The new list replaces the entity's old one, and an empty list clears it. The kind is
        // tested again here because a handle may now belong to an entity that takes no scales.
        auto edit = [&](brivok_doc::entity::Entity& e) {
            if (carries_scales(e.kind.type())) e.common.annoScales = scales;
        };
        // Entities reached directly by handle are finished here. Only the others need the block
        // lookup below.
        if (d.modify_entity(*h, edit)) continue;
        if (!in_blocks) {
            in_blocks.emplace();
            // Built at the first handle that needs it and used for the rest of the loop. It stays
            // correct because the edits change scales only and never move an entity. `emplace`
            // keeps the first block found for a handle.
            for (const auto& [name, block] : d.blocks)
                if (block)
                    for (const auto& e : block->entities) in_blocks->emplace(e->handle, name);
        }
        auto it = in_blocks->find(*h);
        if (it == in_blocks->end()) continue;
        const auto b = d.block(it->second);
        const auto e = b ? b->entities.get(*h) : nullptr;
        // Compared on the read-only block first, so that a block is opened for writing only if the
        // entity's scales would really change.
        if (!e || !carries_scales(e->kind.type()) || e->common.annoScales == scales) continue;
        if (auto* mb = d.block_mut(it->second)) (void)mb->entities.modify(*h, edit);
    }
}

void install_annotation(std::string_view text, Drawing& d) {
    if (auto p = parse_anno(text)) apply_anno(d, *p);
}

// ---- Variables ----

namespace {

// Variables of the drawing that commands read and write and that no HEADER group or other
// record of a file keeps. In name order.
constexpr std::string_view kKeptVariables[] = {
    "ARRAYASSOCIATIVITY", "CECOLOR_RGB", "CENTEREXE", "CHAMMODE", "CIRCLERAD", "DONUTID", "DONUTOD",
    "EDGEMODE", "HPANG", "HPANNOTATIVE", "HPASSOC", "HPGAPTOL", "HPISLANDDETECTION", "HPNAME",
    "HPORIGIN", "HPORIGINMODE", "HPSCALE", "HPSEPARATE", "INSNAME", "LWDEFAULT", "OFFSETDIST",
    "OFFSETERASE", "OFFSETLAYER", "POLYSIDES", "PROJMODE", "REVCLOUDARCLEN", "SPLKNOTS", "TEXTFILL",
    "TRIMEXTENDMODE", "TRIMMODE",
};

// The comparison is exact, so a name in lower case is not accepted.
bool kept_variable(std::string_view name) {
    return std::find(std::begin(kKeptVariables), std::end(kKeptVariables), name) != std::end(kKeptVariables);
}

// A number of the payload, whole or not.
std::optional<double> payload_number(const Reader& r) {
    switch (r.peek()) {
    case Tok::Int: return static_cast<double>(r.int_value());
    case Tok::UInt: return static_cast<double>(r.uint_value());
    case Tok::Float: return r.float_value();
    default: return std::nullopt;
    }
}

}  // namespace

// Goes through the table and not the header, so the variables come out in the table's order.
// Unlike the other payloads, a value that is not finite costs only its own variable.
std::optional<Chunks> variable_chunks(const Drawing& d) {
    std::string text;
    TextSink s(text);
    s.begin_object();
    s.member_uint("version", 1);
    s.key("vars");
    s.begin_object();
    bool any = false;
    for (std::string_view name : kKeptVariables) {
        const brivok_doc::header::HVal* v = d.header.get(name);
        if (v == nullptr) continue;
        using Kind = brivok_doc::header::HVal::Kind;
        switch (v->kind()) {
        case Kind::Int: s.member_int(name, *v->if_int()); break;
        case Kind::Real:
            // This test has to come before the key is written, as a key without a value would
            // break the JSON. The `continue` also skips setting `any`, so a lone bad value
            // produces no payload.
            if (!std::isfinite(*v->if_real())) continue;
            // A whole real is written with a point, so it reads back as a real.
            s.key(name);
            s.number(*v->if_real());
            break;
        case Kind::Str: s.member(name, std::string_view(*v->if_text())); break;
        case Kind::Point: {
            const brivok_geom::Vec3& p = *v->if_point();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            s.key(name);
            s.begin_array();
            s.number(p.x);
            s.number(p.y);
            s.number(p.z);
            s.end_array();
            break;
        }
        }
        any = true;
    }
    s.end_object();
    s.end_object();
    if (!any) return std::nullopt;
    return finish(kVariables, text);
}

// Lenient about single values and strict about structure: a value of an unsuitable kind or an
// unknown name is skipped, while a broken object fails the payload. The names returned are all in
// the table of kept variables.
std::optional<std::vector<std::pair<std::string, brivok_doc::header::HVal>>> parse_variables(std::string_view text) {
    using brivok_doc::header::HVal;
    auto r = parse(text);
    if (!r) return std::nullopt;
    std::vector<std::pair<std::string, HVal>> out;
    const bool ok = read_versioned(*r, "version", {"version", "vars"}, [&](std::string_view) {
        if (r->peek() != Tok::BeginObject) return false;
        r->next();
        while (r->peek() == Tok::Key) {
            const std::string name = r->text();
            r->next();
            std::optional<HVal> v;
            switch (r->peek()) {
            case Tok::Int: v = HVal::integer(r->int_value()); break;
            case Tok::UInt:
                if (r->uint_value() <= static_cast<std::uint64_t>(INT64_MAX)) {
                    v = HVal::integer(static_cast<std::int64_t>(r->uint_value()));
                }
                break;
            case Tok::Float: v = HVal::real(r->float_value()); break;
            case Tok::String: v = HVal::text(r->text()); break;
            default: break;
            }
            if (r->peek() == Tok::BeginArray) {
                // A point: three numbers.
                const std::size_t at = r->tell();
                r->next();
                double c[3] = {0, 0, 0};
                int n = 0;
                while (n < 3) {
                    auto x = payload_number(*r);
                    if (!x) break;
                    c[n++] = *x;
                    r->next();
                }
                // Both [1, 2] and [1, 2, 3, 4] fail here: the first ends after two numbers, and
                // the second has a number where the array should close. They are rewound and
                // skipped without failing the payload.
                if (n == 3 && r->peek() == Tok::EndArray) {
                    r->next();
                    v = HVal::point({c[0], c[1], c[2]});
                } else {
                    r->seek(at);
                    r->skip();
                }
            } else {
                r->skip();  // the scalar read, or a value of no header kind
            }
            // A name given twice is listed twice and counts twice towards the limit. On
            // installing, the later value overwrites the earlier one.
            if (v && kept_variable(name) && out.size() < std::size(kKeptVariables)) out.emplace_back(name, std::move(*v));
        }
        if (r->peek() != Tok::EndObject) return false;
        r->next();
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

void install_variables(std::string_view text, Drawing& d) {
    auto vars = parse_variables(text);
    if (!vars) return;
    for (auto& [name, v] : *vars) {
        // A variable with a known domain is first read through it, and the mended value is used if
        // there is one. Otherwise the value goes in as it was read.
        if (const auto* domain = brivok_doc::header::find_domain(name)) {
            if (auto mended = brivok_doc::header::read_as(*domain, v)) v = std::move(*mended);
        }
        d.header.set(name, std::move(v));
    }
}

}  // namespace brivok_io::dxf_ext
