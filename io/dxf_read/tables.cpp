// TABLES sections: handle maps and block-record data for the rest of the reader, then layers,
// linetypes, text styles, dimension styles, views, UCSs and viewport configurations.
#include "io/dxf_read/tables.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <string>
#include <optional>

#include "base/ascii.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/dim_style.hpp"
#include "doc/tables/name.hpp"
#include "doc/tables/view.hpp"
#include "dxf/caret.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/names.hpp"
#include "io/dxf_read/sequence.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_color::Color;
using brivok_doc::tables::same_name;

namespace {

constexpr std::size_t kMaxNamed = 1'000'000;  // views, UCSs and viewport configurations each
// Tiles that one viewport configuration keeps. vport_tile() drops later ones without a message.
constexpr std::size_t kMaxTiles = 64;

bool is_blank(std::string_view s) { return brivok_dxf::trim(s).empty(); }

// Name indexes over the drawing's tables for one call.
struct Indexes {
    // The indexes stand over the drawing's own vectors, so names stored before this call, for
    // instance by an earlier TABLES section, are found too and fall under the same replace-or-keep
    // rules.
    explicit Indexes(brivok_doc::Drawing& d)
        : layers(d.layers), linetypes(d.linetypes), text_styles(d.text_styles), dim_styles(d.dim_styles), views(d.views),
          ucss(d.ucss), vports(d.vport_configs) {}
    NameIndex<std::vector<brivok_doc::tables::Layer>> layers;
    NameIndex<std::vector<brivok_doc::tables::Linetype>> linetypes;
    NameIndex<std::vector<brivok_doc::tables::TextStyle>> text_styles;
    NameIndex<std::vector<brivok_doc::tables::DimStyle>> dim_styles;
    NameIndex<std::vector<brivok_doc::tables::NamedView>> views;
    NameIndex<std::vector<brivok_doc::tables::Ucs>> ucss;
    NameIndex<std::vector<brivok_doc::tables::VportConfig>> vports;
};

// Whether a list of AcadAnnotative data marks its record annotative: the second 1070 group of
// the AnnotativeData list is not 0.
bool annotative(Tags tags) {
    const Tags list = xdata_list(xdata(tags, "AcadAnnotative"), "AnnotativeData");
    int seen = 0;
    for (const Tag& t : list) {
        if (t.code != gc::kXdataInt16) continue;
        // Only the 1070 groups are counted, whatever stands between them: 1070 values 1 and 1 give
        // true, 1 and 0 give false, and a single 1070 gives false.
        if (++seen == 2) return t.i64() != 0;
    }
    return false;
}

// The insertion units of the units list in a block record's ACAD extended data (its second 1070
// group), the only place files of releases 2000 and 2004 keep them; 0 without one.
std::int64_t listed_units(Tags tags) {
    const Tags list = xdata_list(xdata(tags, "ACAD"), "DesignCenter Data");
    int seen = 0;
    for (const Tag& t : list) {
        if (t.code != gc::kXdataInt16) continue;
        // The value goes back as read; first_pass() does the range check.
        if (++seen == 2) return t.i64();
    }
    return 0;
}

// ---- First pass: handle maps and block records ----

void first_pass(Tags section, Rx& rx) {
    // The records of interest found in order, read side by side, then noted in file order (the
    // maps apart from each other side by side): a file may hold tens of thousands of block
    // records, one for each block of its dimensions.
    enum Kind : std::uint8_t { Style, Linetype, Layer, BlockRecord, Other };
    // The few array blocks' parameters apart: held in each record, they made the list large
    // enough that growing it record by record was the longest step of the tables.
    struct Found {
        Tags tags;
        Kind kind = Style;
        // Stays false for a record without a handle or without a group 2; the steps that fill the
        // maps pass over it.
        bool usable = false;
        // key is the upper-cased name under which the properties and array parameters are stored;
        // it is filled for block records only.
        std::string handle, name, key;
        BlockRecordProps props;
        std::unique_ptr<brivok_doc::ArrayParams> array;
    };
    auto kind_of = [](const RecordView& r) {
        return r.type == "STYLE"          ? Style
               : r.type == "LTYPE"        ? Linetype
               : r.type == "LAYER"        ? Layer
               : r.type == "BLOCK_RECORD" ? BlockRecord
                                          : Other;
    };
    // Counted first, so that the list's room comes at once, its pages on every core.
    std::size_t count = 0;
    // Uses the same kind_of() test as the filling loop below, so that loop ends with at equal to
    // count and no entry is left unfilled.
    for (RecordCursor cur(section); !cur.done(); cur.advance())
        if (kind_of(cur.current()) != Other) ++count;
    std::vector<Found> found;
    brivok_base::resize_populated(found, count);
    std::size_t at = 0;
    for (RecordCursor cur(section); !cur.done() && at < count; cur.advance()) {
        const RecordView& r = cur.current();
        const Kind kind = kind_of(r);
        if (kind == Other) continue;
        found[at].tags = r.tags;
        found[at++].kind = kind;
    }
    // One task for each full 1024 records, at least one and at most one for each hardware thread:
    // 5000 records make 4 tasks on a machine with that many threads, and fewer than 2048 make a
    // single one.
    const std::size_t parts = std::clamp<std::size_t>(found.size() >> 10, 1, brivok_base::hardware_threads());
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        // Scratch text for text_view(); each task needs its own, since the tasks run at the same
        // time.
        std::string buf;
        // With 5000 records in 4 parts the ranges start at 0, 1250, 2500 and 3750. Neighbouring
        // ranges meet without overlap, so each entry is written by one task and no lock is needed.
        for (std::size_t i = found.size() * k / parts; i < found.size() * (k + 1) / parts; ++i) {
            Found& f = found[i];
            const T g(f.tags);
            const Tag *h = g.find(gc::kHandle), *n = g.find(2);
            if (h == nullptr || n == nullptr) continue;
            f.usable = true;
            f.handle = handle_key(text_view(*h, buf));
            f.name = text_of(*n);
            // Styles, linetypes and layers need no more than handle and name; key, props and array
            // stay at their defaults for them.
            if (f.kind != BlockRecord) continue;
            // Group 70 = 0 is a block without units, whatever an older list beside it says.
            const auto own_units = g.i(70);
            const std::int64_t units = own_units ? *own_units : listed_units(f.tags);
            // Tested before the cast to one byte, which would wrap: 257 would become 1. Anything
            // outside 0 to 255 is stored as 0 instead.
            f.props.units = units >= 0 && units <= 255 ? static_cast<std::uint8_t>(units) : 0;
            const auto expl = g.i(280);
            // A missing 280 means explodable, while a missing 281 below means that uniform scaling
            // is not required.
            f.props.explodable = !expl || *expl != 0;
            f.props.uniform_scale = g.i(281).value_or(0) != 0;
            f.props.annotative = annotative(f.tags);
            f.key = upper(f.name);
            if (auto array = ext::block_array(f.tags)) f.array = std::make_unique<brivok_doc::ArrayParams>(std::move(*array));
        }
    });
    // Serves as the room reserved in two maps and as the amount added to block_record_changes. Two
    // records of one name count twice.
    const std::size_t records = static_cast<std::size_t>(
        std::count_if(found.begin(), found.end(), [](const Found& f) { return f.usable && f.kind == BlockRecord; }));
    // The three tasks share found but no field that one of them changes: the first uses key, props
    // and array, the second moves out handle and name of block records, the third those of the
    // other kinds. Each also fills maps of its own. A map or moved field used by two tasks would
    // be a data race.
    brivok_base::parallel_tasks(3, [&](std::size_t t) {
        if (t == 0) {
            rx.block_record_props.reserve(rx.block_record_props.size() + records);
            for (Found& f : found) {
                if (!f.usable || f.kind != BlockRecord) continue;
                // The walk is in file order, so of two block records with the same upper-cased
                // name the later one sets the properties.
                rx.block_record_props[f.key] = f.props;
                if (f.array) rx.array_params.insert_or_assign(f.key, std::move(*f.array));
            }
        } else if (t == 1) {
            rx.block_records_by_handle.reserve(rx.block_records_by_handle.size() + records);
            for (Found& f : found)
                if (f.usable && f.kind == BlockRecord) rx.block_records_by_handle[std::move(f.handle)] = std::move(f.name);
        } else {
            for (Found& f : found) {
                if (!f.usable || f.kind == BlockRecord) continue;
                // The kinds left here are Style, Layer and Linetype, since Other never entered the
                // list. A new kind would land in the linetype map unless it gets a case of its
                // own.
                auto& to = f.kind == Style      ? rx.text_styles_by_handle
                           : f.kind == Layer ? rx.layers_by_handle
                                             : rx.linetypes_by_handle;
                to[std::move(f.handle)] = std::move(f.name);
            }
        }
    });
    rx.block_record_changes += records;
}

// The text style names by handle for the text elements of linetypes: group 2, or the font file
// of group 3 when the name is blank.
StrMap<std::string> style_lookup(Tags section) {
    StrMap<std::string> out;
    std::string buf;
    for (RecordCursor cur(section); !cur.done(); cur.advance()) {
        const RecordView& r = cur.current();
        if (r.type != "STYLE") continue;
        const T g(r.tags);
        const Tag* h = g.find(gc::kHandle);
        if (h == nullptr) continue;
        std::optional<std::string> name = g.s(2);
        // first_pass() notes group 2 alone in text_styles_by_handle, so for a style with a blank
        // name the two maps differ. A blank group 3 can still be stored here; linetype() tests for
        // that before it uses the entry.
        if (!name || is_blank(*name)) name = g.s(3);
        if (!name) continue;
        out[handle_key(text_view(*h, buf))] = std::move(*name);
    }
    return out;
}

// ---- Second pass ----

void layer(Tags tags, Indexes& ix, const Rx& rx) {
    const T g(tags);
    std::optional<std::string> name = g.s(2);
    if (!name || name->empty()) return;
    brivok_doc::tables::Layer l(std::move(*name));
    // The sign of group 62 is the on/off switch and its magnitude the colour: -3 is a layer that
    // is off with colour 3. Without the group the layer is on with colour 7.
    const std::int64_t v = g.i(62).value_or(7);
    l.on = v >= 0;
    // Negated as an unsigned number, because the smallest 64-bit integer has no positive
    // counterpart and negating it as signed would overflow.
    const std::uint64_t mag = v < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    // Colour 0 is read as 1 and anything above 255 as 255, so the cast to one byte cannot wrap.
    l.color = Color::index(mag == 0 ? 1 : static_cast<std::uint8_t>(std::min<std::uint64_t>(mag, 255)));
    const std::int64_t f = g.i(70).value_or(0);
    // Bit flags that combine: 5 is frozen and locked, 2 is frozen in new viewports only.
    l.frozen = (f & 1) != 0;
    l.vpFreezeNew = (f & 2) != 0;
    l.locked = (f & 4) != 0;
    l.linetype = g.s(6).value_or("Continuous");
    if (const auto lw = g.i(370)) {
        // The low 16 bits are taken as a signed number, so -3 and its unsigned spelling 65533 give
        // the same lineweight.
        l.lineweight = brivok_doc::entity::Lineweight::from_dxf(static_cast<std::int16_t>(static_cast<std::uint16_t>(*lw & 0xFFFF)));
    }
    const auto plot = g.i(290);
    l.plot = !plot || *plot != 0;
    // Comes after group 62 so that the true colour replaces the indexed one; on and off still
    // follow the sign of 62. The value is packed as red, green, blue: 16711680 is 0xFF0000 and
    // gives 255, 0, 0.
    if (const auto tc = g.i(420)) {
        const std::int64_t c = *tc;
        l.color = Color::true_color(brivok_color::Rgb{static_cast<std::uint8_t>((c >> 16) & 0xFF),
                                                      static_cast<std::uint8_t>((c >> 8) & 0xFF),
                                                      static_cast<std::uint8_t>(c & 0xFF)});
    }
    std::string buf;
    // Relies on the plot style names being in rx before the layers are read. A handle that is not
    // among them leaves plotStyle at its default.
    if (const Tag* ps = g.find(390); ps != nullptr && !rx.plot_styles_by_handle.empty()) {
        auto it = rx.plot_styles_by_handle.find(handle_key(text_view(*ps, buf)));
        if (it != rx.plot_styles_by_handle.end()) l.plotStyle = it->second;
    }
    if (const Tag* t = T(xdata(tags, "AcCmTransparency")).find(gc::kXdataInt32)) {
        const auto u = static_cast<std::uint32_t>(t->i64());
        // Only a value whose top byte is 2 carries an alpha in its low byte; with any other top
        // byte the transparency keeps its default.
        if ((u >> 24) == 2) {
            const std::uint32_t alpha = u & 0xFF;
            // Alpha is turned round into a rounded percentage: 255 gives 0, 127 gives 100 - 12827
            // / 255 = 50, and 0 gives 100, which the limit brings down to 90.
            l.transparency = static_cast<std::uint8_t>(std::min<std::uint32_t>(100 - (alpha * 100 + 127) / 255, 90));
        }
    }
    int seen = 0;
    for (const Tag& t : xdata(tags, "AcAecLayerStandard")) {
        if (t.code != gc::kXdataString) continue;
        // The second string of the list is the description; the first is passed over.
        if (++seen == 2) {
            l.description = brivok_dxf::caret_decoded(text_of(t));
            break;
        }
    }
    ix.layers.replace_or_append(std::move(l));
}

// The first linetype of a name stays and later ones are ignored, whereas layer() and text_style()
// let the later record replace the earlier. The groups are walked in file order because those
// after a 49 describe that dash until the next 49.
void linetype(Tags tags, Indexes& ix, const StrMap<std::string>& styles) {
    const T g(tags);
    std::optional<std::string> name = g.s(2);
    if (!name || name->empty() || ix.linetypes.find(*name) != nullptr) return;
    brivok_doc::tables::Linetype lt;
    lt.name = std::move(*name);
    std::string buf;
    for (const Tag& t : tags) {
        // Extended data closes a record, so no dash group can follow.
        if (t.code >= gc::kXdataString) break;
        if (t.code == 49) {
            brivok_doc::tables::DashElement e;
            e.length = t.f64();
            lt.elements.push_back(std::move(e));
            continue;
        }
        // Groups ahead of the first 49 belong to the linetype as a whole and have no dash to go
        // to.
        if (lt.elements.empty()) continue;
        brivok_doc::tables::DashElement& e = lt.elements.back();
        // Worked out afresh for each group, so 74 has to come before the groups that depend on it.
        // On a plain dash, groups 75, 9, 46, 50, 44, 45 and 340 change nothing.
        const bool embedded = e.text.has_value() || e.shape.has_value();
        switch (t.code) {
        case 74: {
            // Bit 1 makes the rotation absolute, bit 2 announces a text and bit 4 a shape; with
            // both set the text wins. So 3 is a text with absolute rotation. The empty text or
            // shape 0 set here is a placeholder that group 9 or 75 fills, and also what marks the
            // dash as embedded.
            const std::int64_t f = t.i64();
            e.absolute = (f & 1) != 0;
            if ((f & 2) != 0) e.text = std::string();
            else if ((f & 4) != 0) e.shape = std::uint16_t{0};
            break;
        }
        case 75:
            if (e.shape) {
                const std::int64_t s = t.i64();
                e.shape = static_cast<std::uint16_t>(s >= 0 && s <= 65535 ? s : 0);
            }
            break;
        case gc::kVariable:
            if (e.text) e.text = text_of(t);
            break;
        case 46:
            if (embedded) e.scale = t.f64();
            break;
        case 50:
            if (embedded) e.rotation = t.f64();
            break;
        case 44:
            if (embedded) e.xOffset = t.f64();
            break;
        case 45:
            if (embedded) e.yOffset = t.f64();
            break;
        case 340:
            if (embedded) {
                // An unknown handle, or one whose style has only a blank name, clears the style
                // rather than leaving a name that leads nowhere.
                auto it = styles.find(handle_key(text_view(t, buf)));
                if (it != styles.end() && !is_blank(it->second)) e.style = it->second;
                else e.style.reset();
            }
            break;
        default: break;
        }
    }
    lt.description = brivok_dxf::caret_decoded(g.s(3).value_or(""));
    ix.linetypes.append(std::move(lt));
}

// Reads one STYLE record into the drawing. A later record of the same name replaces the whole
// style, so nothing of the earlier one is carried over.
void text_style(Tags tags, Indexes& ix) {
    const T g(tags);
    std::optional<std::string> name = g.s(2);
    if (!name || name->empty()) return;
    brivok_doc::tables::TextStyle s;
    s.name = std::move(*name);
    const std::string file = g.s(3).value_or("");
    s.bigFont = g.s(4).value_or("");
    const std::optional<std::string> ext_font = xdata_keyword(xdata(tags, "BRIVOK"), "FONT");
    const std::string lowered = brivok_base::ascii::lower(brivok_dxf::trim(file));
    // The font name from the extended data counts only while group 3 names txt, in any letter case
    // and with or without .shx. If group 3 names another font, that one is used and the extended
    // data is ignored.
    if (ext_font && !is_blank(*ext_font) && (lowered == "txt" || lowered == "txt.shx")) s.font = *ext_font;
    else s.font = file;
    s.height = g.f(40);
    s.widthFactor = g.f(41, 1.0);
    s.oblique = g.f(50) * kDeg;
    const auto f70 = g.i(70);
    s.vertical = f70 && (*f70 & 4) != 0;
    // Bit 2 mirrors the text left to right and bit 4 turns it upside down; 6 does both.
    const std::int64_t gen = g.i(71).value_or(0);
    s.backwards = (gen & 2) != 0;
    s.upsideDown = (gen & 4) != 0;
    s.annotative = annotative(tags);
    ix.text_styles.replace_or_append(std::move(s));
}

void view(Tags tags, Indexes& ix) {
    const T g(tags);
    std::string name = g.s(2).value_or("");
    const double h = g.f(40), w = g.f(41);
    // Written as a negated test so that a width or height that is not a number is refused as well.
    // Once the limit is reached, even a record that would only replace a view is passed over.
    if (!(w > 0.0 && h > 0.0) || name.empty() || ix.views.size() >= kMaxNamed) return;
    brivok_doc::tables::NamedView v;
    v.name = std::move(name);
    v.height = h;
    v.width = w;
    const brivok_geom::Vec2 centre = view_center(g, 10, 12);
    v.centerX = centre.x;
    v.centerY = centre.y;
    const Tags xd = xdata(tags, "BRIVOK");
    // A paper-space view whose file names no layout is still a paper-space view: of no particular
    // layout (restoring it picks one), as the writer writes it.
    if ((g.i(70).value_or(0) & 1) != 0) v.layout = xdata_keyword(xd, "LAYOUT").value_or("");
    v.layerState = xdata_keyword(xd, "LAYERSTATE");
    // The snapshot the view commands save is named after the view; a long view name made its
    // name too long to be written whole.
    if (const std::string own = brivok_doc::tables::view_snapshot_name(v.name);
        v.layerState && v.layerState->size() >= kXdataMayBeCut && own.size() > v.layerState->size() && own.starts_with(*v.layerState)) {
        // Reached only when the stored name is long enough to have been cut and is a true
        // beginning of the view's snapshot name. A short name that merely begins the same way is
        // kept as it is.
        v.layerState = own;
    }
    if (g.has(50)) {
        // fmod keeps the sign, so a negative angle is lifted by one turn: -90 becomes 270 and is
        // stored as about 4.712 radians, while 450 becomes 90.
        double r = std::fmod(g.f(50), 360.0);
        if (r < 0.0) r += 360.0;
        v.twist = r * brivok_geom::kPi / 180.0;
    }
    ix.views.replace_or_append(std::move(v));
}

// A UCS without a name is skipped. Origin and axes go in as read, and a later record of the same
// name replaces the earlier one.
void ucs(Tags tags, Indexes& ix) {
    const T g(tags);
    std::string name = g.s(2).value_or("");
    if (name.empty() || ix.ucss.size() >= kMaxNamed) return;
    brivok_doc::tables::Ucs u;
    u.name = std::move(name);
    u.origin = g.p(10);
    u.xAxis = g.p(11);
    u.yAxis = g.p(12);
    ix.ucss.replace_or_append(std::move(u));
}

// The snap and grid settings of the active viewport.
void active_vport_header(Tags tags, brivok_doc::Drawing& d) {
    const T g(tags);
    // Each setting needs both of its coordinates. When one is missing or out of range, the header
    // variable keeps the value it already has.
    const Tag *x14 = g.find(14), *y24 = g.find(24);
    if (x14 && y24 && x14->f64() > 0.0 && y24->f64() > 0.0)
        d.header.set("SNAPUNIT", brivok_doc::header::HVal::point({x14->f64(), y24->f64(), 0.0}));
    const Tag *x15 = g.find(15), *y25 = g.find(25);
    // A grid spacing of 0 is accepted here, while a snap spacing above has to be greater than 0.
    if (x15 && y25 && x15->f64() >= 0.0 && y25->f64() >= 0.0)
        d.header.set("GRIDUNIT", brivok_doc::header::HVal::point({x15->f64(), y25->f64(), 0.0}));
    const Tag *x13 = g.find(13), *y23 = g.find(23);
    if (x13 && y23) d.header.set("SNAPBASE", brivok_doc::header::HVal::point({x13->f64(), y23->f64(), 0.0}));
    if (const Tag* a = g.find(50)) d.header.set("SNAPANG", brivok_doc::header::HVal::real(a->f64()));
}

// The tiles of one configuration come as separate records with the same name, so each call adds
// one tile and the first of a name creates the configuration. A refused record changes nothing.
void vport_tile(NameIndex<std::vector<brivok_doc::tables::VportConfig>>& configs, Tags tags) {
    const T g(tags);
    const Tag* n = g.find(2);
    if (n == nullptr) return;
    std::string buf;
    std::string name(brivok_dxf::trim(text_view(*n, buf)));
    if (name.empty()) return;
    const double x0 = g.f(10), y0 = g.f(20), x1 = g.f(11), y1 = g.f(21), h = g.f(40);
    auto in_unit = [](double v) { return v >= -1e-9 && v <= 1.0 + 1e-9; };
    // The corners may overshoot the unit square by 1e-9, which the clamps below take off again:
    // 1.0000000005 becomes 1, but 1.01 refuses the tile. A tile narrower or lower than 1e-6 is
    // refused, and so is a coordinate that is not a number, since it fails every comparison.
    if (!(in_unit(x0) && in_unit(y0) && in_unit(x1) && in_unit(y1) && x1 > x0 + 1e-6 && y1 > y0 + 1e-6 && h > 0.0)) return;
    brivok_doc::tables::VportTile tile;
    tile.lowerLeft = brivok_geom::Vec2(std::clamp(x0, 0.0, 1.0), std::clamp(y0, 0.0, 1.0));
    tile.upperRight = brivok_geom::Vec2(std::clamp(x1, 0.0, 1.0), std::clamp(y1, 0.0, 1.0));
    tile.viewCenter = view_center(g, 12, 17);
    tile.viewHeight = h;
    const double aspect = g.f(41);
    tile.aspect = aspect > 0.0 ? aspect : 0.0;
    // Gives every spelling that same_name() accepts one stored form.
    if (same_name(name, "*Active")) name = "*Active";
    if (auto* cfg = configs.find(name)) {
        if (cfg->tiles.size() < kMaxTiles) cfg->tiles.push_back(tile);
        return;
    }
    if (configs.size() >= kMaxNamed) return;
    // A configuration is created together with its first tile, so none made here is empty.
    configs.append(brivok_doc::tables::VportConfig{std::move(name), {tile}});
}

// The default style with the record's name and annotative flag and then its fields; fields the
// style refuses (unknown names, values out of range) are left at their defaults.
void store_dim_style(Indexes& ix, DimStyleRecord&& rec) {
    brivok_doc::tables::DimStyle style;
    style.name = std::move(rec.name);
    style.annotative = rec.annotative;
    (void)style.apply_fields(rec.fields.value());
    ix.dim_styles.replace_or_append(std::move(style));
}

// An active configuration with a single tile is removed like an empty one, while a named
// configuration with a single tile stays. This can be judged only after the last record, because a
// later one may bring the second tile.
void cleanup_vports(brivok_doc::Drawing& d) {
    std::erase_if(d.vport_configs, [](const brivok_doc::tables::VportConfig& c) {
        return c.tiles.empty() || (c.is_active() && c.tiles.size() == 1);
    });
}

}  // namespace

// Builds an index for this one record, where tables() shares one over a whole section.
// cleanup_vports() is not run here, so a lone active tile stays in the drawing.
void vport_record(brivok_doc::Drawing& d, Tags tags) {
    NameIndex configs(d.vport_configs);
    vport_tile(configs, tags);
}

// Only collects: the drawing is not touched, and the fields are checked when store_dim_style()
// applies them. A record without group 2 gives an empty name, which the caller has to test for.
DimStyleRecord dimstyle_record(Tags tags, const Rx& rx) {
    DimStyleRecord r;
    r.name = T(tags).s(2).value_or("");
    ext::dimstyle_fields(tags, rx, r.fields);
    r.annotative = annotative(tags);
    return r;
}

// Walks the section repeatedly. style_lookup() and first_pass() go through it whole before any
// record is stored, because a record can refer by handle to one that stands later in the file, as
// a linetype does to a text style. The last walk then stores the records in file order.
void tables(Tags tags, brivok_doc::Drawing& d, Rx& rx) {
    const StrMap<std::string> styles = style_lookup(tags);
    first_pass(tags, rx);
    bool active_seen = false;
    std::string buf;
    Indexes ix(d);
    for (RecordCursor cur(tags); !cur.done(); cur.advance()) {
        const RecordView& r = cur.current();
        const std::string_view type = r.type;
        if (type == "LAYER") {
            layer(r.tags, ix, rx);
        } else if (type == "LTYPE") {
            linetype(r.tags, ix, styles);
        } else if (type == "STYLE") {
            text_style(r.tags, ix);
        } else if (type == "DIMSTYLE") {
            DimStyleRecord rec = dimstyle_record(r.tags, rx);
            if (!rec.name.empty()) store_dim_style(ix, std::move(rec));
        } else if (type == "VIEW") {
            view(r.tags, ix);
        } else if (type == "UCS") {
            ucs(r.tags, ix);
        } else if (type == "VPORT") {
            vport_tile(ix.vports, r.tags);
            // Every record named *Active adds a tile, but only the first in the section supplies
            // the snap and grid settings. They are taken even if vport_tile() refused its tile.
            if (!active_seen) {
                const Tag* n = T(r.tags).find(2);
                if (n != nullptr && same_name(brivok_dxf::trim(text_view(*n, buf)), "*Active")) {
                    active_seen = true;
                    active_vport_header(r.tags, d);
                }
            }
        }
    }
    // Has to come last: it erases from the vector that ix.vports stands over, and no lookup
    // through ix follows.
    cleanup_vports(d);
}

}  // namespace brivok_io::dxf_read
