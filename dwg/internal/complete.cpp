#include "dwg/internal/complete.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <thread>

#include "base/ascii.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/bit_writer.hpp"
#include "dwg/internal/complete_defaults.hpp"
#include "dwg/internal/handle_table.hpp"
#include "dwg/internal/header_vars.hpp"
#include "dwg/internal/kept_name.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/proxy.hpp"
#include "dwg/internal/record_fetch.hpp"
#include "dxf/number.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/text.hpp"
#include "dxf/codepage.hpp"
#include "dxf/tag_writer.hpp"

namespace brivok_dwg::internal {

namespace {

using Tags = std::span<const brivok_dxf::Tag>;
using RecordPtr = std::shared_ptr<Record>;


constexpr double half_pi = 1.5707963267948966;

Value handle_value(std::uint8_t code, std::uint64_t h) {
    Value v;
    v.v = HandleRef{code, h};
    return v;
}

// The classes of the records with class-based programs, as real files declare them.
struct CatalogueClass {
    std::string_view dxf, cpp, app;
    std::uint16_t proxy_flags;
    bool entity;
};
constexpr CatalogueClass catalogue[] = {
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, false},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, false},
    {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, false},
    {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, false},
    {"TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", 4095, false},
    {"SCALE", "AcDbScale", "ObjectDBX Classes", 1153, false},
    {"DBCOLOR", "AcDbColor", "ObjectDBX Classes", 0, false},
    {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, false},
    {"SORTENTSTABLE", "AcDbSortentsTable", "ObjectDBX Classes", 0, false},
    {"DIMASSOC", "AcDbDimAssoc", "AcDbDimAssoc", 0, false},
    {"PLOTSETTINGS", "AcDbPlotSettings", "ObjectDBX Classes", 0, false},
    {"IMAGE", "AcDbRasterImage", "ISM", 127, true},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, false},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, false},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, false},
    {"WIPEOUT", "AcDbWipeout", "WipeOut", 127, true},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", "WipeOut", 0, false},
    {"MATERIAL", "AcDbMaterial", "ObjectDBX Classes", 1153, false},
    {"VISUALSTYLE", "AcDbVisualStyle", "ObjectDBX Classes", 4095, false},
    {"ACDBSECTIONVIEWSTYLE", "AcDbSectionViewStyle", "ObjectDBX Classes", 1025, false},
    {"ACDBDETAILVIEWSTYLE", "AcDbDetailViewStyle", "ObjectDBX Classes", 1025, false},
    {"HELIX", "AcDbHelix", "ObjectDBX Classes", 4095, true},
    {"MULTILEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 1025, true},
    {"PLANESURFACE", "AcDbPlaneSurface", "ObjectDBX Classes", 4095, true},
    {"MESH", "AcDbSubDMesh", "ObjectDBX Classes", 0, true},
    {"ACAD_TABLE", "AcDbTable", "ObjectDBX Classes", 1025, true},
    {"SECTIONOBJECT", "AcDbSection", "ObjectDBX Classes", 1025, true},
    {"ARC_DIMENSION", "AcDbArcDimension", "ObjectDBX Classes", 1025, true},
    {"LIGHT", "AcDbLight", "SCENEOE", 1279, true},
    {"LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge", "ObjectDBX Classes", 1025, true},
    {"PDFUNDERLAY", "AcDbPdfReference", "ObjectDBX Classes", 4095, true},
    {"PDFDEFINITION", "AcDbPdfDefinition", "ObjectDBX Classes", 1153, false},
    {"DWFUNDERLAY", "AcDbDwfReference", "ObjectDBX Classes", 4095, true},
    {"DWFDEFINITION", "AcDbDwfDefinition", "ObjectDBX Classes", 1153, false},
    {"DGNUNDERLAY", "AcDbDgnReference", "ObjectDBX Classes", 4095, true},
    {"DGNDEFINITION", "AcDbDgnDefinition", "ObjectDBX Classes", 1153, false},
};

class Completion {
public:
    explicit Completion(DxfReader& r) : r_(r) {}

    void run() {
        unique_handles();
        tables();
        blocks();
        resolve();
        dictionaries();
        color_books();
        defaults();
        layouts();
        drop_dangling();
        ownership();
        classes();
        header();
        default_styles();
        finish();
    }

private:
    DxfReader& r_;
    // Every record held, by handle. The lists of the reader own the records: a record leaves
    // r_.all only once it has left the index.
    HandleTable<Record*> by_handle_;
    std::uint64_t model_ = 0, paper_ = 0;  // the two space block records
    std::uint64_t root_ = 0;                // the named-object dictionary
    std::unordered_map<std::string, std::uint64_t> dicts_;  // root dictionary entries made or found

    // ---- Records ----

    const Value& get(const Record& rec, std::string_view f) const { return fv(rec, f); }
    Value& set(Record& rec, std::string_view f) {
        const int at = rec.schema ? rec.schema->slot(f) : -1;
        if (at < 0) record_field_error(rec, f);
        // A record read from a file may hold fewer values than its program has slots.
        if (static_cast<std::size_t>(at) >= rec.fields.size()) rec.fields.resize(rec.schema->block.names.size());
        return rec.fields[static_cast<std::size_t>(at)];
    }
    std::string_view name_of(const Record& rec) const { return get(rec, "name").text(); }

    RecordPtr make(const Schema* schema, std::uint16_t type, std::uint64_t owner) {
        auto rec = std::make_shared<Record>();
        rec->schema = schema;
        rec->type = type;
        rec->name = schema->name;
        rec->entity = schema->entity;
        rec->fields.resize(schema->block.names.size());
        rec->common.handle = r_.new_handle();
        rec->common.owner = owner;
        r_.all.push_back(rec);
        by_handle_[rec->common.handle] = rec.get();
        note_kind(rec, of_kind_);
        if (classes_noted_) note_class(rec, untyped_, classed_);
        if (entities_noted_) entity_at_.push_back(rec->entity);
        return rec;
    }
    RecordPtr make_fixed(std::uint16_t type, std::uint64_t owner) { return make(schema_for_type(type), type, owner); }
    RecordPtr make_class(std::string_view name, std::uint64_t owner) {
        const Schema* s = schema_for_class(name);
        return make(s, s->type, owner);
    }

    Record* find(std::uint64_t h) const {
        Record* const* r = by_handle_.get(h);
        return r ? *r : nullptr;
    }

public:
    // The kinds of record the completion looks for by name, and the records of each, in the
    // order of r_.all: noted in the first pass over every record and as records are made, so
    // that a search goes through a few rather than a million. A record left out stays noted
    // and is passed over.
    enum Kind : std::uint8_t { Dictionaries, MlineStyle, TableStyle, Layout, Viewport, Kinds, None };
    static Kind kind_of(std::string_view name) {
        if (name == "DICTIONARY" || name == "ACDBDICTIONARYWDFLT") return Dictionaries;
        if (name == "MLINESTYLE") return MlineStyle;
        if (name == "TABLESTYLE") return TableStyle;
        if (name == "LAYOUT") return Layout;
        if (name == "VIEWPORT") return Viewport;
        return None;
    }

private:
    std::array<std::vector<RecordPtr>, Kinds> of_kind_;
    bool renamed_ = false;  // a record's name changed since the kinds were noted

    // The records of `kind` still held that `pred` holds for, in the order of r_.all.
    template <class Pred>
    std::vector<Record*> where(Kind kind, Pred pred) {
        if (renamed_) {
            renamed_ = false;
            for (auto& list : of_kind_) list.clear();
            for (const RecordPtr& rec : r_.all)
                if (Kind k = kind_of(rec->name); k != None) of_kind_[k].push_back(rec);
        }
        std::vector<Record*> out;
        for (const RecordPtr& rec : of_kind_[kind])
            if (by_handle_.contains(rec->common.handle) && pred(*rec)) out.push_back(rec.get());
        return out;
    }

    // Records that keep the type of their program touch no class list.
    static bool own_type(const Record& rec) {
        const std::string_view name = rec.name;
        return !is_proxy(rec) && rec.schema->type != 0 && name != "LAYOUT" && name != "ACDBPLACEHOLDER";
    }
    // The records the classes are settled for, in the order of r_.all (those of a program of
    // their own that lack a type, then the others), noted with the kinds.
    std::vector<RecordPtr> untyped_, classed_;

    // Notes `rec`, the latest of r_.all, among its kind.
    static void note_kind(const RecordPtr& rec, std::array<std::vector<RecordPtr>, Kinds>& kinds) {
        if (Kind k = kind_of(rec->name); k != None) kinds[k].push_back(rec);
    }
    // Notes `rec`, the latest of r_.all, among the records for the classes.
    static void note_class(const RecordPtr& rec, std::vector<RecordPtr>& untyped, std::vector<RecordPtr>& classed) {
        if (!rec->schema) return;
        if (!own_type(*rec)) classed.push_back(rec);
        else if (!rec->type) untyped.push_back(rec);
    }
    bool classes_noted_ = false;  // the records read have been noted for the classes
    // Whether each record of r_.all is an entity, by its place, noted with the classes when no
    // record is left out there. Records leave r_.all only in `keep_held` and join it only in
    // `make`: the list is that of r_.all while both are as long.
    std::vector<unsigned char> entity_at_;
    bool entities_noted_ = false;

    // Gives each record without a handle, or with the handle of a record before it, a new one,
    // and indexes every record by its handle.
    void unique_handles() {
        by_handle_.reserve(r_.all.size() + 4096);
        // The handles are read side by side first, so that the table's places can be fetched
        // ahead of the lookups, which are taken in file order.
        const std::vector<RecordPtr>& all = r_.all;
        const std::size_t n = all.size();
        // The handles as the reading noted them, where it noted all: of the records, only the
        // few looked for by name are fetched.
        const bool noted_heads = r_.heads_whole && r_.heads.size() == n;
        std::vector<std::uint64_t> read;
        brivok_base::resize_populated(read, n);
        // The kinds are noted while the records are at hand.
        std::atomic<bool> unset{false};
        struct Noted {
            std::array<std::vector<RecordPtr>, Kinds> kinds;
        };
        std::vector<Noted> noted(std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), n / 65536)));
        brivok_base::parallel_tasks(noted.size(), [&](std::size_t k) {
            bool zero = false;
            Noted& mine = noted[k];
            const std::size_t end = n * (k + 1) / noted.size();
            const std::size_t from = n * k / noted.size();
            if (noted_heads) {
                r_.heads.each(from, end, [&](std::uint64_t head, std::size_t i) {
                    zero |= (read[i] = head & ~DxfReader::sought) == 0;
                    if (head & DxfReader::sought) note_kind(all[i], mine.kinds);
                });
                if (zero) unset.store(true, std::memory_order_relaxed);
                return;
            }
            for (std::size_t i = from; i < end; ++i) {
                if (i + 16 < end) fetch_record(all[i + 16].get());
                zero |= (read[i] = all[i]->common.handle) == 0;
                note_kind(all[i], mine.kinds);
            }
            if (zero) unset.store(true, std::memory_order_relaxed);
        });
        RunList<std::uint64_t>().swap(r_.heads);
        for (Noted& run : noted) {
            for (std::size_t k = 0; k < Kinds; ++k)
                of_kind_[k].insert(of_kind_[k].end(), run.kinds[k].begin(), run.kinds[k].end());
        }
        // Handles all set and distinct, as a drawing's own DXF has them: the index is filled side
        // by side, and no record changes. Otherwise one after another, in file order.
        if (!unset && by_handle_.fill_apart(n, [&](std::size_t i) {
                return std::optional<std::pair<std::uint64_t, Record*>>(std::in_place, read[i], all[i].get());
            }))
            return;
        constexpr std::size_t ahead = 16;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + ahead < n) {
                by_handle_.prefetch(read[i + ahead]);
                __builtin_prefetch(all[i + ahead].get());
            }
            std::uint64_t h = read[i];
            if (h == 0 || by_handle_.contains(h)) all[i]->common.handle = h = r_.new_handle();
            by_handle_[h] = all[i].get();
        }
    }

    // ---- Symbol tables ----

    DxfReader::TableData& table(std::string_view name, std::uint16_t control_type) {
        DxfReader::TableData& t = r_.tables[std::string(name)];
        if (!t.control) t.control = make_fixed(control_type, 0);
        return t;
    }

    Record* entry(std::string_view table_name, std::uint16_t control_type, std::uint16_t type, Table t,
                    std::string_view name) {
        DxfReader::TableData& tab = table(table_name, control_type);
        if (std::uint64_t h = r_.name_lookup(t, name))
            if (auto rec = find(h)) return rec;
        auto rec = make_fixed(type, tab.control->common.handle);
        set(*rec, "name").v = std::string(name);
        tab.entries.push_back(rec);
        r_.names[static_cast<std::size_t>(t)][upper(name)] = rec->common.handle;
        return rec.get();
    }

    Record* layer(std::string_view name) {
        if (std::uint64_t h = r_.name_lookup(Table::Layer, name))
            if (auto rec = find(h)) return rec;
        auto rec = entry("LAYER", 50, 51, Table::Layer, name);
        set(*rec, "color").v = cmc_pack(7, std::nullopt);
        set(*rec, "flags").v = std::int64_t{16 | (31 << 5)};
        if (std::uint64_t cont = r_.name_lookup(Table::Ltype, "Continuous")) set(*rec, "ltype") = handle_value(5, cont);
        return rec;
    }

    void tables() {
        static const std::pair<std::string_view, std::uint16_t> controls[] = {
            {"VPORT", 64}, {"LTYPE", 56}, {"LAYER", 50}, {"STYLE", 52}, {"VIEW", 60},
            {"UCS", 62},   {"APPID", 66}, {"DIMSTYLE", 68}, {"BLOCK_RECORD", 48}};
        for (auto [name, type] : controls) table(name, type);
        for (auto& [name, t] : r_.tables)
            for (auto& e : t.entries) e->common.owner = t.control->common.handle;

        for (std::string_view n : {"ByBlock", "ByLayer", "Continuous"}) {
            auto lt = entry("LTYPE", 56, 57, Table::Ltype, n);
            if (std::holds_alternative<std::monostate>(get(*lt, "alignment").v)) {
                set(*lt, "alignment").v = std::int64_t{65};
                set(*lt, "description").v = std::string(n == "Continuous" ? "Solid line" : "");
            }
        }
        layer("0");
        auto style = entry("STYLE", 52, 53, Table::Style, "Standard");
        if (std::holds_alternative<std::monostate>(get(*style, "font").v)) {
            set(*style, "font").v = std::string("txt");
            set(*style, "width_factor").v = 1.0;
            set(*style, "last_height").v = 0.2;
        }
        entry("APPID", 66, 67, Table::Appid, "ACAD");
        auto dim = entry("DIMSTYLE", 68, 69, Table::Dimstyle, "Standard");
        if (std::holds_alternative<std::monostate>(get(*dim, "DIMSCALE").v)) {
            static const std::pair<std::string_view, double> reals[] = {
                {"DIMSCALE", 1}, {"DIMASZ", 0.18}, {"DIMEXO", 0.0625}, {"DIMDLI", 0.38}, {"DIMEXE", 0.18},
                {"DIMTXT", 0.18}, {"DIMCEN", 0.09}, {"DIMALTF", 25.4}, {"DIMLFAC", 1}, {"DIMTFAC", 1},
                {"DIMGAP", 0.09}, {"DIMFXL", 1}, {"DIMJOGANG", 0.7853981633974483}};
            for (auto [n, v] : reals) set(*dim, n).v = v;
            static const std::pair<std::string_view, std::int64_t> ints[] = {
                {"DIMTIH", 1}, {"DIMTOH", 1}, {"DIMALTD", 2}, {"DIMDEC", 4}, {"DIMTDEC", 4}, {"DIMALTU", 2},
                {"DIMALTTD", 2}, {"DIMLUNIT", 2}, {"DIMDSEP", 46}, {"DIMATFIT", 3}, {"DIMTOLJ", 1},
                {"DIMLWD", -2}, {"DIMLWE", -2}};
            for (auto [n, v] : ints) set(*dim, n).v = v;
            set(*dim, "DIMTXSTY") = handle_value(5, style->common.handle);
        }
        if (r_.tables["VPORT"].entries.empty()) {
            auto vp = entry("VPORT", 64, 65, Table::Vport, "*Active");
            set(*vp, "height").v = 10.0;
            set(*vp, "width").v = 10.0;
            set(*vp, "direction").v = Point3{0, 0, 1};
            set(*vp, "lens_length").v = 50.0;
            set(*vp, "upper_right").v = Point3{1, 1, 0};
            set(*vp, "snap_spacing").v = Point3{0.5, 0.5, 0};
            set(*vp, "grid_spacing").v = Point3{0.5, 0.5, 0};
            set(*vp, "circle_zoom").v = std::int64_t{1000};
            set(*vp, "fast_zoom").v = std::int64_t{1};
            set(*vp, "ucs_icon").v = std::int64_t{3};
            set(*vp, "ucs_x").v = Point3{1, 0, 0};
            set(*vp, "ucs_y").v = Point3{0, 1, 0};
        }
        // Every table entry carries the "referenced" flag real files give it.
        for (auto& [name, t] : r_.tables)
            for (auto& e : t.entries) set(*e, "flag64").v = std::int64_t{1};
    }

    // ---- Blocks ----

    RecordPtr block_entity(std::uint16_t type, std::uint64_t br, std::string_view name) {
        auto rec = make_fixed(type, br);
        if (type == 4) set(*rec, "name").v = std::string(name);
        r_.entity_names.push_back({rec.get(), nullptr, nullptr});
        return rec;
    }

    void blocks() {
        auto& brs = table("BLOCK_RECORD", 48).entries;
        // Block definitions without a record of their own get one, matched by name first.
        for (BlockDef& def : r_.orphan_blocks) {
            std::uint64_t h = r_.name_lookup(Table::Block, def.name);
            if (!h || r_.blocks.contains(h)) {
                auto br = entry("BLOCK_RECORD", 48, 49, Table::Block, def.name);
                if (r_.blocks.contains(br->common.handle)) {
                    // A second definition of a name: renamed so that names stay unique.
                    br = entry("BLOCK_RECORD", 48, 49, Table::Block, def.name + "$" + std::to_string(br->common.handle));
                }
                h = br->common.handle;
            }
            if (def.begin) def.begin->common.owner = h;
            if (def.end) def.end->common.owner = h;
            for (auto& e : def.entities) e->common.owner = h;
            r_.blocks[h] = std::move(def);
        }
        r_.orphan_blocks.clear();
        for (std::string_view n : {"*Model_Space", "*Paper_Space"}) entry("BLOCK_RECORD", 48, 49, Table::Block, n);
        model_ = r_.name_lookup(Table::Block, "*Model_Space");
        paper_ = r_.name_lookup(Table::Block, "*Paper_Space");
        // The definitions and the block entities made in order, as the handles are given; then
        // each block record settled side by side.
        std::vector<BlockDef*> defs(brs.size());
        for (std::size_t b = 0; b < brs.size(); ++b) {
            const RecordPtr& br = brs[b];
            std::uint64_t h = br->common.handle;
            BlockDef& def = *(defs[b] = &r_.blocks[h]);
            if (name_of(*br).empty()) set(*br, "name").v = def.name;
            if (!def.begin) def.begin = block_entity(4, h, name_of(*br));
            if (!def.end) def.end = block_entity(5, h, name_of(*br));
        }
        std::vector<BlockDef*> apart = defs;
        std::sort(apart.begin(), apart.end());
        const bool distinct = std::adjacent_find(apart.begin(), apart.end()) == apart.end();
        // Each definition is that of its handle: the ownership step asks the same of these records.
        brs_distinct_ = {brs.size(), distinct};
        const std::size_t parts =
            distinct ? std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), brs.size() / 1024)) : 1;
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            for (std::size_t b = brs.size() * k / parts; b < brs.size() * (k + 1) / parts; ++b) settle_block_record(*brs[b], *defs[b]);
        });
    }

    // Whether no two of `list` share a handle.
    static bool distinct_handles(const std::vector<RecordPtr>& list) {
        std::vector<std::uint64_t> hs(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) hs[i] = list[i]->common.handle;
        std::sort(hs.begin(), hs.end());
        return std::adjacent_find(hs.begin(), hs.end()) == hs.end();
    }
    // Whether the block records `blocks` settled had distinct handles, and how many there were.
    std::pair<std::size_t, bool> brs_distinct_{SIZE_MAX, false};

    // The fields of a block record and of its block entities.
    void settle_block_record(Record& br, BlockDef& def) {
        const std::uint64_t h = br.common.handle;
        const std::string name(name_of(br));
        set(*def.begin, "name").v = name;
        std::int64_t f = def.flags;
        set(br, "anonymous").v = std::int64_t{(f & 1) != 0 || (name.size() > 1 && name[0] == '*' && h != model_ && h != paper_ &&
                                                                !upper(name).starts_with("*PAPER_SPACE"))};
        set(br, "is_xref").v = std::int64_t{(f & 4) != 0};
        set(br, "is_overlay").v = std::int64_t{(f & 8) != 0};
        set(br, "xdep").v = std::int64_t{(f & 16) != 0};
        set(br, "loaded").v = std::int64_t{(f & 32) != 0};
        set(br, "base").v = def.base;
        set(br, "xref_path").v = def.xref_path;
        set(br, "description").v = def.description;
        set(br, "block_entity") = handle_value(3, def.begin->common.handle);
        set(br, "endblk") = handle_value(3, def.end->common.handle);
        def.begin->common.owner = h;
        def.end->common.owner = h;
    }

    // ---- Names ----

    std::uint64_t lookup(Table t, std::string_view name) {
        if (name.empty()) return 0;
        switch (t) {
            case Table::Layer: return layer(name)->common.handle;
            case Table::Block: {
                if (std::uint64_t h = r_.name_lookup(Table::Block, name)) return h;
                // Arrowheads are named without the underscore of their blocks.
                return r_.name_lookup(Table::Block, std::string("_") + std::string(name));
            }
            case Table::MlineStyle:
            case Table::TableStyle: {
                std::string_view type = t == Table::MlineStyle ? "MLINESTYLE" : "TABLESTYLE";
                const std::string wanted = upper(name);
                auto named = where(t == Table::MlineStyle ? MlineStyle : TableStyle,
                                   [&](const Record& rec) { return upper(name_of(rec)) == wanted; });
                if (!named.empty()) return named.front()->common.handle;
                return named_in_dictionaries(type, name);
            }
            case Table::Style:
                if (name == shape_file_style) return r_.name_lookup(Table::Style, "");
                return r_.name_lookup(t, name);
            default: return r_.name_lookup(t, name);
        }
    }

    // An object of `type` listed under `name` in any dictionary.
    std::uint64_t named_in_dictionaries(std::string_view type, std::string_view name) {
        for (Record* holder : where(Dictionaries, [](const Record&) { return true; })) {
            for (auto item : get(*holder, "items").items()) {
                if (upper(item[0].text()) != upper(name)) continue;
                auto target = find(item[1].handle());
                if (target && target->name == type) return target->common.handle;
            }
        }
        return 0;
    }

    void resolve() {
        // Entities name few layers and linetypes, each looked up once.
        // The names found already are looked up side by side (nothing changes meanwhile); only
        // the entities naming a layer still to be made wait for the pass in file order.
        // An entity's linetype by name, each name looked up once in `seen`; a name no table holds
        // leaves the entity by layer.
        auto set_ltype = [this](auto& n, std::unordered_map<std::string_view, std::uint64_t>& seen) {
            if (!n.ltype) return;
            auto [t, fresh] = seen.try_emplace(*n.ltype, 0);
            if (fresh) t->second = r_.name_lookup(Table::Ltype, *n.ltype);
            if (std::uint64_t h = t->second) {
                n.rec->common.ltype_flags = 3;
                n.rec->common.ltype = h;
            } else {
                n.rec->common.ltype_flags = 0;
            }
        };
        const std::size_t count = r_.entity_names.size();
        std::vector<std::vector<std::size_t>> later(
            std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), count / 65536)));
        brivok_base::parallel_tasks(later.size(), [&](std::size_t k) {
            std::unordered_map<std::string_view, std::uint64_t> known, types;
            const std::size_t from = count * k / later.size(), to = count * (k + 1) / later.size();
            r_.entity_names.each(from, to, [&](DxfReader::EntityNames& n, std::size_t i) {
                if (!n.rec) return;
                const std::string_view layer_name = n.layer ? std::string_view(*n.layer) : std::string_view("0");
                auto [l, fresh] = known.try_emplace(layer_name, 0);
                if (fresh) {
                    std::uint64_t h = r_.name_lookup(Table::Layer, layer_name);
                    l->second = h && find(h) ? h : 0;
                }
                if (!l->second) {
                    later[k].push_back(i);
                    return;
                }
                n.rec->common.layer = l->second;
                set_ltype(n, types);
            });
        });
        std::unordered_map<std::string_view, std::uint64_t> layers, ltypes;
        std::vector<std::size_t> waiting;
        for (const auto& run : later) waiting.insert(waiting.end(), run.begin(), run.end());
        for (std::size_t i : waiting) {
            auto& n = r_.entity_names[i];
            const std::string_view layer_name = n.layer ? std::string_view(*n.layer) : std::string_view("0");
            auto [l, fresh] = layers.try_emplace(layer_name, 0);
            if (fresh) l->second = layer(layer_name)->common.handle;
            n.rec->common.layer = l->second;
            set_ltype(n, ltypes);
        }
        auto settle = [this](NameRef& ref, std::uint64_t h) {
            Value* v = &ref.rec->fields[ref.path[0]];
            if (ref.path.size() == 3) {
                auto* items = std::get_if<Items>(&v->v);
                if (!items || ref.path[1] >= items->size() || ref.path[2] >= items->width) return;
                v = &(*items)[ref.path[1]][ref.path[2]];
            }
            v->v = HandleRef{ref.code, h};
        };
        // A reference to a layer may make it, and the styles are looked for among all records:
        // those records' references are settled in file order, the others side by side, each
        // record's in one run and in its order.
        auto only_reads = [](Table t) { return t != Table::Layer && t != Table::MlineStyle && t != Table::TableStyle; };
        std::vector<NameRef>& refs = r_.refs;
        const std::size_t parts = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), refs.size() / 16384));
        std::vector<std::size_t> cut(parts + 1, refs.size());
        cut[0] = 0;
        for (std::size_t k = 1; k < parts; ++k) {
            std::size_t at = std::max(cut[k - 1], refs.size() * k / parts);
            while (at > cut[k - 1] && at < refs.size() && refs[at].rec == refs[at - 1].rec) ++at;
            cut[k] = at;
        }
        std::vector<std::vector<std::pair<std::size_t, std::size_t>>> held(parts);  // record runs left for later
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            std::unordered_map<std::string_view, std::uint64_t> found[static_cast<std::size_t>(Table::Count)];
            // Settling writes into records that sit apart in memory: a record is fetched some
            // references ahead, then the value its reference settles.
            auto ahead = [&](std::size_t i) {
                if (i + 8 < cut[k + 1])
                    if (const Record* r = refs[i + 8].rec.get()) __builtin_prefetch(&r->fields);
                if (i + 4 < cut[k + 1]) {
                    const NameRef& ref = refs[i + 4];
                    if (ref.rec && !ref.path.empty() && ref.path[0] < ref.rec->fields.size())
                        __builtin_prefetch(ref.rec->fields.data() + ref.path[0], 1);
                }
            };
            for (std::size_t i = cut[k]; i < cut[k + 1];) {
                std::size_t end = i + 1;
                while (end < cut[k + 1] && refs[end].rec == refs[i].rec) ++end;
                bool reads = true;
                for (std::size_t j = i; j < end; ++j) reads = reads && only_reads(refs[j].table);
                if (!reads) {
                    held[k].emplace_back(i, end);
                    i = end;
                    continue;
                }
                for (; i < end; ++i) {
                    ahead(i);
                    NameRef& ref = refs[i];
                    if (!ref.rec || ref.path.empty()) continue;
                    auto& m = found[static_cast<std::size_t>(ref.table)];
                    auto [f, fresh] = m.try_emplace(ref.name, 0);
                    if (fresh) f->second = lookup(ref.table, ref.name);
                    settle(ref, f->second);
                }
            }
        });
        for (const auto& runs : held)
            for (auto [from, to] : runs)
                for (std::size_t i = from; i < to; ++i) {
                    NameRef& ref = refs[i];
                    if (!ref.rec || ref.path.empty()) continue;
                    settle(ref, lookup(ref.table, ref.name));
                }
        auto app = [this](std::string_view name) { return entry("APPID", 66, 67, Table::Appid, name)->common.handle; };
        auto layer_of = [this](std::string_view l) { return layer(l)->common.handle; };
        for (auto& [rec, tags] : r_.xdata) {
            rec->common.eed.clear();
            auto eed = encode_xdata(tags, app, layer_of);
            for (auto& e : eed) rec->common.eed.push_back(std::move(e));
        }
        // After the record's own extended data, for the curve as it will be written.
        for (auto& [rec, fit] : r_.kept_fits)
            for (auto& e : encode_xdata(kept_fit_groups(fit, curve_digest(*rec)), app, layer_of))
                rec->common.eed.push_back(std::move(e));
        for (auto& [rec, name] : r_.kept_shape_names)
            for (auto& e : encode_xdata(kept_shape_name_groups(name), app, layer_of))
                rec->common.eed.push_back(std::move(e));
    }

    // ---- Dictionaries and layouts ----

    Record* dictionary_entry(Record& dict, std::string_view key) {
        for (auto item : get(dict, "items").items())
            if (upper(item[0].text()) == upper(key))
                if (auto rec = find(item[1].handle())) return rec;
        return nullptr;
    }

    void add_entry(Record& dict, std::string_view key, std::uint64_t h) {
        Value& v = set(dict, "items");
        if (!std::holds_alternative<Items>(v.v)) v.v = Items(0, 2);
        Items& items = std::get<Items>(v.v);
        items.values.resize((items.count + 1) * items.width);
        ++items.count;
        auto item = items[items.count - 1];
        item[0].v = std::string(key);
        item[1].v = HandleRef{2, h};
        set(dict, "num_items").v = static_cast<std::int64_t>(items.count);
    }

    static bool is_dictionary(const Record& rec) { return rec.name == "DICTIONARY" || rec.name == "ACDBDICTIONARYWDFLT"; }

    // The dictionary `key` of the root, made when missing. An entry of that key that names
    // another kind of record (a damaged or foreign file's) is no dictionary to add to: that
    // record keeps its place under the first free key "{key}-1", "{key}-2", ..., and `key`
    // names a new dictionary.
    Record* sub_dictionary(Record& root, std::string_view key, bool with_default = false) {
        Record* found = dictionary_entry(root, key);
        if (found && is_dictionary(*found)) return found;
        if (found) rekey_entry(root, key);
        auto d = with_default ? make_class("ACDBDICTIONARYWDFLT", root.common.handle) : make_fixed(42, root.common.handle);
        d->common.reactors.push_back(root.common.handle);
        set(*d, "cloning").v = std::int64_t{1};
        add_entry(root, key, d->common.handle);
        return d.get();
    }

    // Gives the entries of `key` in `dict` the first key "{key}-{n}" that no entry has.
    void rekey_entry(Record& dict, std::string_view key) {
        Value& v = set(dict, "items");
        if (!std::holds_alternative<Items>(v.v)) return;
        Items& items = std::get<Items>(v.v);
        auto taken = [&](const std::string& k) {
            for (std::size_t i = 0; i < items.count; ++i)
                if (upper(items[i][0].text()) == upper(k)) return true;
            return false;
        };
        std::string free_key;
        for (std::size_t n = 1; free_key.empty() || taken(free_key); ++n) free_key = std::string(key) + "-" + std::to_string(n);
        for (std::size_t i = 0; i < items.count; ++i)
            if (upper(items[i][0].text()) == upper(key)) items[i][0].v = free_key;
    }

    // An entity in a colour book's colour refers to the colour object of its names in
    // ACAD_COLOR, made where the file holds none.
    void color_books() {
        Record* dict = r_.color_books.empty() ? nullptr : find(dicts_["ACAD_COLOR"]);
        if (!dict) return;
        for (auto& [rec, names] : r_.color_books) {
            Record* color = dictionary_entry(*dict, names);
            if (!color || color->name != "DBCOLOR") {
                if (color) rekey_entry(*dict, names);
                auto made = make_class("DBCOLOR", dict->common.handle);
                made->common.reactors.push_back(dict->common.handle);
                set(*made, "color").v = cmc_pack(rec->common.color.index, rec->common.color.rgb());
                set(*made, "color_names").v = names;
                add_entry(*dict, names, made->common.handle);
                color = made.get();
            }
            rec->common.set_color_book(color->common.handle);
        }
        r_.color_books.clear();
    }

    void dictionaries() {
        Record* root = nullptr;
        auto roots = where(Dictionaries, [](const Record& rec) { return rec.name == "DICTIONARY" && rec.common.owner == 0; });
        if (!roots.empty()) root = roots.front();
        if (!root) {
            root = make_fixed(42, 0).get();
            set(*root, "cloning").v = std::int64_t{1};
        }
        root_ = root->common.handle;
        for (std::string_view key : {"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_PLOTSETTINGS", "ACAD_MATERIAL", "ACAD_COLOR",
                                     "ACAD_VISUALSTYLE"})
            dicts_[std::string(key)] = sub_dictionary(*root, key)->common.handle;
        auto styles = sub_dictionary(*root, "ACAD_PLOTSTYLENAME", true);
        dicts_["ACAD_PLOTSTYLENAME"] = styles->common.handle;
        if (!dictionary_entry(*styles, "Normal")) {
            auto normal = make_class("ACDBPLACEHOLDER", styles->common.handle);
            normal->common.reactors.push_back(styles->common.handle);
            add_entry(*styles, "Normal", normal->common.handle);
            if (styles->name == "ACDBDICTIONARYWDFLT") set(*styles, "default") = handle_value(5, normal->common.handle);
        }
        auto mlines = sub_dictionary(*root, "ACAD_MLINESTYLE");
        dicts_["ACAD_MLINESTYLE"] = mlines->common.handle;
        if (!lookup(Table::MlineStyle, "Standard")) {
            auto ms = make_fixed(73, mlines->common.handle);
            ms->common.reactors.push_back(mlines->common.handle);
            set(*ms, "name").v = std::string("STANDARD");
            set(*ms, "description").v = std::string();
            set(*ms, "fill_color").v = cmc_pack(256, std::nullopt);
            set(*ms, "start_angle").v = half_pi;
            set(*ms, "end_angle").v = half_pi;
            // `make_fixed` gave the record its program, whose line slots were resolved when it was built.
            const Schema& style = *ms->schema;
            const std::vector<std::size_t>& at = style.fixed;
            Items lines(2, item_block(style.block, "lines")->names.size());
            for (std::size_t i = 0; i < 2; ++i) {
                lines[i][at[kStyleLineOffset]].v = i == 0 ? 0.5 : -0.5;
                lines[i][at[kStyleLineColor]].v = cmc_pack(256, std::nullopt);
                lines[i][at[kStyleLineLtypeIndex]].v = std::int64_t{32767};
                lines[i][at[kStyleLineLtype]] = handle_value(5, r_.name_lookup(Table::Ltype, "ByLayer"));
            }
            set(*ms, "lines").v = std::move(lines);
            set(*ms, "num_lines").v = std::int64_t{2};
            add_entry(*mlines, "Standard", ms->common.handle);
        }
    }

    // ---- Default objects ----

    // The handle a default record's field names: "code:TYPE:name" or "code:@DICT:key".
    HandleRef default_handle(std::string_view ref) {
        std::size_t colon = ref.find(':');
        if (colon == std::string_view::npos) return {};
        HandleRef h;
        for (char c : ref.substr(0, colon)) h.code = static_cast<std::uint8_t>(h.code * 10 + (c - '0'));
        std::string_view what = ref.substr(colon + 1);
        std::size_t sep = what.find(':');
        if (sep == std::string_view::npos) return h;
        std::string_view kind = what.substr(0, sep), name = what.substr(sep + 1);
        if (kind.starts_with('@')) {
            if (auto dict = find(dicts_[std::string(kind.substr(1))]))
                if (auto rec = dictionary_entry(*dict, name)) h.value = rec->common.handle;
            return h;
        }
        static const std::pair<std::string_view, Table> tables[] = {
            {"LAYER", Table::Layer}, {"LTYPE", Table::Ltype}, {"STYLE", Table::Style},
            {"DIMSTYLE", Table::Dimstyle}, {"BLOCK_RECORD", Table::Block}};
        for (auto [k, t] : tables)
            if (k == kind) h.value = r_.name_lookup(t, name);
        return h;
    }

    // Calls `fn` with each handle of a default record's ';'-separated handle list.
    template <class Fn>
    void each_default_handle(std::string_view list, Fn&& fn) {
        for (std::string_view rest = list; !rest.empty();) {
            std::size_t end = rest.find(';');
            fn(default_handle(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }

    Items default_refs(const DefaultObject& d) {
        Items refs(0, 1);
        each_default_handle(d.handles[4], [&](HandleRef h) {
            refs.values.emplace_back().v = h;
            ++refs.count;
        });
        return refs;
    }

    // Fills the fields of `rec` from the default's bits for release `r`.
    void decode_default(Record& rec, const DefaultObject& d, Release r) {
        int i = default_release_index(r);
        if (i < 0 || !rec.schema || d.data[i].bits == 0) return;
        std::uint64_t own = rec.common.handle;
        BitWriter hw;
        each_default_handle(d.handles[i], [&](HandleRef h) { hw.H(h, own); });
        std::uint64_t handle_bits = hw.pos();
        std::vector<std::uint8_t> handles = hw.take();
        std::vector<std::uint8_t> data = hex_to_bytes(d.data[i].hex, 8), strings = hex_to_bytes(d.strings[i].hex, 8);
        BitReader dr(data.data(), data.size(), 0, d.data[i].bits);
        BitReader sr(strings.data(), strings.size(), 0, d.strings[i].bits);
        BitReader hr(handles.data(), handles.size(), 0, handle_bits);
        Streams st{&dr, r >= Release::AC1021 ? &sr : &dr, &hr, r, own};
        st.root = rec.fields.data();
        st.common = &rec.common;
        st.root_block = &rec.schema->block;
        decode_block(rec.schema->block, st, rec.fields.data());
        if (rec.schema->finish) rec.schema->finish(rec);
    }

    // The objects every drawing of the newer releases holds, each made unless the drawing's own
    // dictionary has an entry of that name.
    void defaults() {
        auto root = find(root_);
        // The drawing's own scale list, keyed as its writer chose, stands for the default one; so
        // do its own multileader styles (a style it purged or renamed does not come back).
        std::optional<bool> own_scales, own_mleader_styles;
        for (const DefaultObject& d : default_objects()) {
            if (d.type.empty() || d.dict.empty()) continue;
            auto dict = sub_dictionary(*root, d.dict);
            dicts_[std::string(d.dict)] = dict->common.handle;
            // Types whose programs read every field are still made from their release bits.
            const Schema* schema = schema_for_class(default_only_key(d.type));
            if (!schema) schema = default_schema(d.type);
            if (!schema) continue;
            bool rest = schema->slot("rest") >= 0;
            if (d.type == "SCALE") {
                if (!own_scales) own_scales = get(*dict, "items").items().count > 0;
                if (*own_scales) continue;
            }
            if (d.type == "MLEADERSTYLE") {
                if (!own_mleader_styles) own_mleader_styles = get(*dict, "items").items().count > 0;
                if (*own_mleader_styles) continue;
            }
            if (dictionary_entry(*dict, d.key)) continue;
            auto rec = make(schema, schema->type, dict->common.handle);
            rec->common.reactors.push_back(dict->common.handle);
            if (rest) {
                // The rest of its fields is written from the release's default bits.
                if (schema->slot("name") >= 0) set(*rec, "name").v = std::string(d.key);
                if (schema->slot("description") >= 0) set(*rec, "description").v = std::string(d.description);
                set(*rec, "refs").v = default_refs(d);
            } else {
                // Fields that only the older releases store come from those releases' bits.
                if (d.type == "TABLESTYLE") decode_default(*rec, d, Release::AC1018);
                decode_default(*rec, d, Release::AC1032);
            }
            add_entry(*dict, d.key, rec->common.handle);
        }
        // The variables naming the current annotation scale and styles among them.
        auto vars = sub_dictionary(*root, "AcDbVariableDictionary");
        static const std::pair<std::string_view, std::string_view> current[] = {
            {"CANNOSCALE", "1:1"}, {"CMLEADERSTYLE", "Standard"}, {"CTABLESTYLE", "Standard"},
            {"CVIEWDETAILSTYLE", "Imperial24"}, {"CVIEWSECTIONSTYLE", "Imperial24"}};
        for (auto [name, value] : current) {
            // The drawing's current multileader and table styles, where its header names them,
            // over what a file read before held (kept as the file spelt it where it names the
            // same style).
            const Value* own = name == "CMLEADERSTYLE" || name == "CTABLESTYLE" ? r_.doc.header.find(name) : nullptr;
            if (own && !std::holds_alternative<Text>(own->v)) own = nullptr;
            if (Record* held = dictionary_entry(*vars, name)) {
                if (own && held->schema && held->schema->slot("value") >= 0 &&
                    !brivok_base::ascii::iequals(get(*held, "value").text(), own->text()))
                    set(*held, "value").v = own->text().str();
                continue;
            }
            auto v = make_class("DICTIONARYVAR", vars->common.handle);
            v->common.reactors.push_back(vars->common.handle);
            set(*v, "schema").v = std::int64_t{0};
            set(*v, "value").v = own ? own->text().str() : std::string(value);
            add_entry(*vars, name, v->common.handle);
        }
    }

    void default_styles() {
        // Layers use the global material, viewports and viewport entities the 2D wireframe style,
        // unless set.
        std::uint64_t global = 0, wireframe = 0;
        if (auto dict = find(dicts_["ACAD_MATERIAL"]))
            if (auto m = dictionary_entry(*dict, "Global")) global = m->common.handle;
        if (auto dict = find(dicts_["ACAD_VISUALSTYLE"]))
            if (auto v = dictionary_entry(*dict, "2dWireframe")) wireframe = v->common.handle;
        for (auto& l : r_.tables["LAYER"].entries)
            if (global && !get(*l, "material").handle()) set(*l, "material") = handle_value(5, global);
        for (auto& v : r_.tables["VPORT"].entries)
            if (wireframe && !get(*v, "visual_style").handle()) set(*v, "visual_style") = handle_value(5, wireframe);
        if (wireframe)
            for (Record* viewport : where(Viewport, [](const Record&) { return true; })) {
                Record& e = *viewport;
                if (!get(e, "visual_style").handle()) set(e, "visual_style") = handle_value(5, wireframe);
            }
    }

    void layouts() {
        auto dict = find(dicts_["ACAD_LAYOUT"]);
        std::unordered_map<std::uint64_t, Record*> by_block;
        for (Record* layout : where(Layout, [](const Record&) { return true; }))
            if (std::uint64_t b = get(*layout, "block_record").handle()) by_block.emplace(b, layout);
        int tab = 0;
        for (auto& br : r_.tables["BLOCK_RECORD"].entries) {
            std::uint64_t h = br->common.handle;
            bool paper = h == paper_ || upper(name_of(*br)).starts_with("*PAPER_SPACE");
            if (h != model_ && !paper) continue;
            Record* layout = nullptr;
            if (auto it = by_block.find(h); it != by_block.end()) layout = it->second;
            else if (auto l = find(get(*br, "layout").handle()); l && l->name == "LAYOUT") layout = l;
            if (!layout && (h == model_ || h == paper_)) {
                layout = make_fixed(82, dict->common.handle).get();
                layout->common.reactors.push_back(dict->common.handle);
                std::string name = h == model_ ? "Model" : "Layout" + std::to_string(++tab);
                set(*layout, "name").v = name;
                set(*layout, "tab_order").v = std::int64_t{h == model_ ? 0 : tab};
                set(*layout, "flags").v = std::int64_t{1};
                set(*layout, "limmax").v = Point3{12, 9, 0};
                set(*layout, "ucs_x").v = Point3{1, 0, 0};
                set(*layout, "ucs_y").v = Point3{0, 1, 0};
                set(*layout, "page_name").v = std::string();
                set(*layout, "printer").v = std::string("none_device");
                set(*layout, "paper_size").v = std::string();
                set(*layout, "real_world_units").v = 1.0;
                set(*layout, "drawing_units").v = 1.0;
                set(*layout, "scale_factor").v = 1.0;
                set(*layout, "plot_flags").v = std::int64_t{h == model_ ? 1712 : 688};
                add_entry(*dict, name, layout->common.handle);
            }
            if (!layout) continue;
            set(*layout, "block_record") = handle_value(4, h);
            set(*br, "layout") = handle_value(5, layout->common.handle);
        }
    }

    // ---- Records left out ----

    bool kept(std::uint64_t h) const { return h == 0 || by_handle_.contains(h); }

    // Takes out of `list` the records no longer held, looked up side by side. Once every record
    // is indexed, records leave the index only through `left_out`: a list taken through here
    // since the last one left, or never while none has, holds none that left, and is spared the
    // lookups. `seen` is the count of records that had left when the list was last gone through.
    void keep_held(std::vector<RecordPtr>& list, std::size_t& seen) const {
        if (seen == left_) return;
        seen = left_;
        // Each run's records held are counted, then moved to their places in a list of their own
        // side by side.
        const std::size_t n = list.size();
        const std::size_t parts = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), n / 65536));
        std::vector<unsigned char> held(n);
        std::vector<std::size_t> at(parts + 1, 0);
        brivok_base::parallel_runs(parts, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                std::size_t count = 0;
                for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i)
                    count += held[i] = by_handle_.contains(list[i]->common.handle);
                at[k + 1] = count;
            }
        });
        for (std::size_t k = 0; k < parts; ++k) at[k + 1] += at[k];
        if (at[parts] == n) return;
        std::vector<RecordPtr> kept;
        brivok_base::resize_populated(kept, at[parts]);
        brivok_base::parallel_runs(parts, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                std::size_t out = at[k];
                for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i)
                    if (held[i]) kept[out++] = std::move(list[i]);
            }
        });
        list.swap(kept);
        // What was not held goes on every core too.
        brivok_base::parallel_runs(kept.size(), 65536, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) kept[i].reset();
        });
    }

    // Takes the record of handle `h` out of the index.
    void left_out(std::uint64_t h) {
        by_handle_.erase(h);
        ++left_;
    }

    std::size_t left_ = 0;                      // records taken out of the index so far
    std::size_t all_seen_ = 0, top_seen_ = 0;   // `keep_held` of r_.all and r_.top

    // Drops handles that name nothing kept, in a value and the lists inside it.
    void clear_refs(Value& v, std::size_t& dropped) const {
        if (auto* h = std::get_if<HandleRef>(&v.v)) {
            if (h->value && !kept(h->value)) {
                h->value = 0;
                ++dropped;
            }
        } else if (auto* items = std::get_if<Items>(&v.v)) {
            for (Value& x : items->values) clear_refs(x, dropped);
        }
    }

    // As clear_refs, over a list whose items keep the value at `slot` as it is.
    void clear_refs_but(Value& v, std::size_t slot, std::size_t& dropped) const {
        auto* items = std::get_if<Items>(&v.v);
        if (!items) return clear_refs(v, dropped);
        for (std::size_t i = 0; i < items->count; ++i) {
            std::span<Value> item = (*items)[i];
            for (std::size_t k = 0; k < item.size(); ++k)
                if (k != slot) clear_refs(item[k], dropped);
        }
    }

    // The handles set in `v` and the lists inside it, added to `out`.
    static void handles_in(const Value& v, std::vector<std::uint64_t>& out) {
        if (const auto* h = std::get_if<HandleRef>(&v.v)) {
            if (h->value) out.push_back(h->value);
        } else if (const auto* items = std::get_if<Items>(&v.v)) {
            for (const Value& x : items->values) handles_in(x, out);
        }
    }

    // Removes the items of list `field` whose handle at `slot` is null, and updates its count.
    // With `gone`, the handles still set in the items removed are added to it.
    void compact(Record& rec, std::string_view field, std::size_t slot, std::string_view count,
                 std::vector<std::uint64_t>* gone = nullptr) {
        Value& v = set(rec, field);
        auto* items = std::get_if<Items>(&v.v);
        if (!items || slot >= items->width) return;
        Items out(0, items->width);
        for (std::size_t i = 0; i < items->count; ++i) {
            auto item = (*items)[i];
            if (!item[slot].handle()) {
                if (gone)
                    for (const Value& x : item) handles_in(x, *gone);
                continue;
            }
            out.values.insert(out.values.end(), item.begin(), item.end());
            ++out.count;
        }
        v.v = std::move(out);
        if (!count.empty()) set(rec, count).v = static_cast<std::int64_t>(std::get<Items>(v.v).count);
    }

    // A record whose owner is not held (control objects own themselves).
    bool orphan(const Record& rec) const {
        const std::uint64_t owner = rec.common.owner;
        if (!owner || by_handle_.contains(owner)) return false;
        return !(rec.type >= 48 && rec.type <= 70 && rec.type % 2 == 0 && rec.schema && rec.name.ends_with("_CONTROL"));
    }
    // Whether the owner of each record is held, for a pass over many in file order while none
    // leaves the index: records come in runs of one owner (a space's, a block's entities), and
    // the owner last asked about is not looked up again.
    class OwnerHeld {
    public:
        explicit OwnerHeld(const Completion& c) : c_(c) {}
        bool operator()(std::uint64_t owner) {
            if (owner != last_) {
                last_ = owner;
                held_ = c_.by_handle_.contains(owner);
            }
            return held_;
        }
        bool orphan(const Record& rec) {
            const std::uint64_t owner = rec.common.owner;
            if (!owner || (*this)(owner)) return false;
            return c_.orphan(rec);
        }

    private:
        const Completion& c_;
        std::uint64_t last_ = 0;
        bool held_ = false;
    };

    // Drops the references of `rec` to records not held; gives how many. With `gone`, the
    // references still set in the list items it removes are added to it.
    std::size_t clear_dangling(Record& rec, std::vector<std::uint64_t>* gone = nullptr) {
        std::size_t dropped = 0;
        Common& c = rec.common;
        std::size_t before = c.reactors.size();
        c.reactors.erase(std::remove_if(c.reactors.begin(), c.reactors.end(), [this](std::uint64_t h) { return !kept(h) || h == 0; }),
                         c.reactors.end());
        dropped += before - c.reactors.size();
        if (!kept(c.xdict)) {
            c.xdict = 0;
            ++dropped;
        }
        if (!kept(c.plotstyle())) c.set_plotstyle(0), c.plotstyle_flags = 0;
        if (!kept(c.material())) c.set_material(0), c.material_flags = 0;
        // A sort table's sort handles are keys of the draw order, not references: one naming no
        // record is as it should be, and cleared it would send its entity to the back.
        const Value* sort_keys = rec.name == "SORTENTSTABLE" && rec.schema ? &set(rec, "entries") : nullptr;
        for (Value& v : rec.fields) {
            if (&v == sort_keys) clear_refs_but(v, 0, dropped);
            else clear_refs(v, dropped);
        }
        const std::string_view name = rec.name;
        if (name == "DICTIONARY" || name == "ACDBDICTIONARYWDFLT") compact(rec, "items", 1, "num_items", gone);
        else if (name == "GROUP") compact(rec, "entities", 0, "num_handles", gone);
        else if (name == "SORTENTSTABLE") compact(rec, "entries", 1, "num_entries", gone);
        else if (name == "VIEWPORT") compact(rec, "frozen", 0, "num_frozen", gone);
        return dropped;
    }

    void drop_dangling() {
        // Records owned by records left out go too, until no more do. Entities belong to block
        // records; those of a missing one are left out. The references to records not held are
        // cleared in the same pass over every record, the records side by side: when none is
        // left out, which is what a drawing's own DXF gives, that pass is the only one. Otherwise
        // the records kept are cleared again once the rest has gone: a reference cleared then
        // was one to a record not held then, and those held only grow fewer, so the references
        // left are the same; what was cleared in records left out is not counted. A list item
        // that went then takes references that only go later with it: those are counted at the
        // end, as the one pass after the rounds would count them.
        // The records for the classes are noted in that pass too, while the records are at hand.
        const std::size_t n = r_.all.size();
        const std::size_t parts = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), n / 16384));
        struct Part {
            std::vector<std::uint64_t> orphans;
            std::vector<std::pair<Record*, std::size_t>> dropped;  // records with references dropped, and how many
            // Records with list items removed, and the references those items still held.
            std::vector<std::pair<Record*, std::vector<std::uint64_t>>> gone;
            std::vector<RecordPtr> untyped, classed;
        };
        // Records cost unequally (long lists, many references): many runs per thread in that
        // pass, each taken by the next free one, so that the others wait little for the last.
        const std::size_t runs = std::max<std::size_t>(1, std::min(16 * brivok_base::hardware_threads(), n / 16384));
        std::vector<Part> part(runs);
        entity_at_.resize(n);
        brivok_base::parallel_each(runs, [&](std::size_t k) {
            Part& mine = part[k];
            OwnerHeld owner_held(*this);
            std::vector<std::uint64_t> gone;
            const std::size_t end = n * (k + 1) / runs;
            for (std::size_t i = n * k / runs; i < end; ++i) {
                if (i + 16 < end) fetch_record(r_.all[i + 16].get());
                if (i + 8 < end) fetch_values(r_.all[i + 8].get(), 8);
                const RecordPtr& held = r_.all[i];
                Record& rec = *held;
                entity_at_[i] = rec.entity;
                if (owner_held.orphan(rec)) mine.orphans.push_back(rec.common.handle);
                if (std::size_t d = clear_dangling(rec, &gone)) mine.dropped.emplace_back(&rec, d);
                if (!gone.empty()) {
                    mine.gone.emplace_back(&rec, std::move(gone));
                    gone.clear();
                }
                note_class(held, mine.untyped, mine.classed);
            }
        });
        for (Part& run : part) {
            untyped_.insert(untyped_.end(), run.untyped.begin(), run.untyped.end());
            classed_.insert(classed_.end(), run.classed.begin(), run.classed.end());
        }
        classes_noted_ = true;
        std::vector<std::uint64_t> orphans;
        for (Part& run : part) orphans.insert(orphans.end(), run.orphans.begin(), run.orphans.end());
        if (orphans.empty()) {
            entities_noted_ = true;
            for (const Part& run : part)
                for (auto [rec, d] : run.dropped) r_.stats.references_dropped += d;
            keep_held(r_.all, all_seen_);
            keep_held(r_.top, top_seen_);
            return;
        }
        // Each round drops the orphans found, then finds those of the records still held side by
        // side; the records that go are the same whatever the order.
        while (!orphans.empty()) {
            for (std::uint64_t h : orphans) left_out(h);
            r_.stats.records_left_out += orphans.size();
            std::vector<std::vector<std::uint64_t>> found(parts);
            brivok_base::parallel_tasks(parts, [&](std::size_t k) {
                for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) {
                    const Record& rec = *r_.all[i];
                    if (by_handle_.contains(rec.common.handle) && orphan(rec)) found[k].push_back(rec.common.handle);
                }
            });
            orphans.clear();
            for (const auto& run : found) orphans.insert(orphans.end(), run.begin(), run.end());
        }
        for (const Part& run : part) {
            for (auto [rec, d] : run.dropped)
                if (by_handle_.contains(rec->common.handle)) r_.stats.references_dropped += d;
            for (const auto& [rec, handles] : run.gone)
                if (by_handle_.contains(rec->common.handle))
                    for (std::uint64_t h : handles) r_.stats.references_dropped += kept(h) ? 0 : 1;
        }
        keep_held(r_.all, all_seen_);
        keep_held(r_.top, top_seen_);
        const std::size_t left = r_.all.size();
        std::vector<std::size_t> dropped(parts, 0);
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            for (std::size_t i = left * k / parts; i < left * (k + 1) / parts; ++i) dropped[k] += clear_dangling(*r_.all[i]);
        });
        for (std::size_t d : dropped) r_.stats.references_dropped += d;
    }

    // ---- Ownership ----

    void set_list(Record& rec, std::string_view field, std::string_view count, const std::vector<std::uint64_t>& hs,
                  std::uint8_t code) {
        // A long list's pages are faulted in on every core before its values are made on one.
        Items items(0, 1);
        brivok_base::resize_populated(items.values, hs.size());
        items.count = hs.size();
        brivok_base::parallel_runs(hs.size(), 65536, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) items.values[i].v = HandleRef{code, hs[i]};
        });
        set(rec, field).v = std::move(items);
        if (!count.empty()) set(rec, count).v = static_cast<std::int64_t>(hs.size());
    }

    // As above, the handles given in runs, joined in order.
    struct HandleRun {
        std::vector<std::uint64_t> handles;
        std::size_t at = 0;  // where the run's handles go in the list
    };
    void set_list_of_runs(Record& rec, std::string_view field, std::string_view count, const std::vector<HandleRun>& runs,
                          std::uint8_t code) {
        const std::size_t n = runs.empty() ? 0 : runs.back().at + runs.back().handles.size();
        Items items(0, 1);
        brivok_base::resize_populated(items.values, n);
        items.count = n;
        brivok_base::parallel_each(runs.size(), [&](std::size_t k) {
            const HandleRun& run = runs[k];
            for (std::size_t i = 0; i < run.handles.size(); ++i) items.values[run.at + i].v = HandleRef{code, run.handles[i]};
        });
        set(rec, field).v = std::move(items);
        if (!count.empty()) set(rec, count).v = static_cast<std::int64_t>(n);
    }

    // Links a run of entities for R2000 (previous and next of each) and returns its handles;
    // `also(entity)` is called for each while it is at hand. Each entity is linked side by side:
    // only its own links change.
    template <class Run, class Also = void (*)(Record&)>
    std::vector<std::uint64_t> chain(const Run& run, Also also = [](Record&) {}) {
        std::vector<std::uint64_t> hs;
        brivok_base::resize_populated(hs, run.size());
        brivok_base::parallel_runs(run.size(), 65536, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (i + 8 < to) fetch_record(&*run[i + 8]);
                also(*run[i]);
                Common& c = run[i]->common;
                c.nolinks = false;
                c.prev = i > 0 ? run[i - 1]->common.handle : 0;
                c.next = i + 1 < run.size() ? run[i + 1]->common.handle : 0;
                hs[i] = c.handle;
            }
        });
        return hs;
    }

    void ownership() {
        // Table entries in file order; the spaces and the special linetypes have slots of
        // their own.
        for (auto& [name, t] : r_.tables) {
            std::vector<std::uint64_t> entries;
            for (auto& e : t.entries) {
                std::uint64_t h = e->common.handle;
                if (!by_handle_.contains(h)) continue;
                if (name == "BLOCK_RECORD" && (h == model_ || h == paper_)) continue;
                if (name == "LTYPE") {
                    std::string n = upper(name_of(*e));
                    if (n == "BYLAYER" || n == "BYBLOCK") continue;
                }
                entries.push_back(h);
            }
            set_list(*t.control, "entries", "num_entries", entries, 2);
            if (name == "BLOCK_RECORD") {
                set(*t.control, "model_space") = handle_value(3, model_);
                set(*t.control, "paper_space") = handle_value(3, paper_);
            }
            if (name == "LTYPE") {
                set(*t.control, "bylayer") = handle_value(3, r_.name_lookup(Table::Ltype, "ByLayer"));
                set(*t.control, "byblock") = handle_value(3, r_.name_lookup(Table::Ltype, "ByBlock"));
            }
            if (name == "DIMSTYLE") set(*t.control, "num_unknown").v = std::int64_t{0};
        }
        // The R2000 viewport entity headers: an empty control object.
        vp_ent_hdr_control_ = make_fixed(70, 0);
        set_list(*vp_ent_hdr_control_, "entries", "num_entries", {}, 2);

        // Entities of each block record, in file order; those of the ENTITIES section without
        // an owner go to model space, or to paper space when flagged so.
        // One pass over the records: each one's owner settled and its place taken in its owner's
        // list; the parents of children (inserts and polylines) are noted for below, and the others,
        // read no more from r_.top, are let go of while at hand. The lists hold no counts: the
        // records stay in r_.all meanwhile.
        // Each run's lists are made side by side, then joined in run order.
        std::vector<RecordPtr>& top = r_.top;
        struct Owned {
            std::vector<Record*> list;
            std::size_t length = 0;  // while the lists are joined
        };
        std::unordered_map<std::uint64_t, Owned> lists;
        // Runs cost unequally (block entities change owner often, model space's seldom): many
        // short ones per thread, each taken by the next free one.
        std::vector<std::vector<std::size_t>> found(
            std::max<std::size_t>(1, std::min(16 * brivok_base::hardware_threads(), top.size() / 16384)));
        const std::vector<RecordPtr>& brs = r_.tables["BLOCK_RECORD"].entries;
        // Model space's entities, by far the longest list, are linked in that pass while at hand,
        // not fetched again: each run links its own and keeps their handles, and the links where
        // runs meet are set after. Only when model space is a block record, as it is settled below.
        const bool fold = model_ && std::any_of(brs.begin(), brs.end(), [&](const RecordPtr& br) { return br->common.handle == model_; });
        struct ModelRun {
            Record* first = nullptr;
            Record* last = nullptr;
            bool attdefs = false;
        };
        std::vector<ModelRun> model_runs(fold ? found.size() : 0);
        std::vector<HandleRun> model_handles(fold ? found.size() : 0);
        // The children still held of each parent, found in that pass too while the parent is at
        // hand: nothing leaves the index until the parents are settled below. The sequence end
        // each keeps is found there too; an insert without attributes keeps none.
        struct Family {
            std::vector<Record*> kids;
            Record* seqend = nullptr;
        };
        struct Families {
            std::vector<Family> of;             // of each parent the run found, in order
            std::vector<std::size_t> unended;   // those whose sequence end is to be made
            std::vector<std::uint64_t> unneeded;  // sequence ends of inserts without attributes
        };
        std::vector<Families> families_of(found.size());
        using Lists = std::unordered_map<std::uint64_t, std::vector<Record*>>;
        std::vector<Lists> spent_runs;
        {
            const std::size_t n = top.size();
            const std::size_t runs = found.size();
            std::vector<Lists> of_run(runs);
            brivok_base::parallel_each(runs, [&](std::size_t k) {
                std::vector<Record*>* last = nullptr;
                std::uint64_t last_owner = 0;
                // Kept here while the run goes, not in the runs' lists, whose neighbours other
                // threads write.
                ModelRun m;
                OwnerHeld owner_held(*this);
                Families fams;
                std::vector<std::uint64_t> handles;
                const std::size_t end = n * (k + 1) / runs;
                for (std::size_t i = n * k / runs; i < end; ++i) {
                    if (i + 16 < end) {
                        fetch_record(top[i + 16].get());
                        __builtin_prefetch(&top[i + 16]->common.owner);
                    }
                    Record& rec = *top[i];
                    Common& c = rec.common;
                    if (!c.owner || !owner_held(c.owner)) c.owner = c.entmode == 1 ? paper_ : model_;
                    const std::string_view name = rec.name;
                    if (fold && c.owner == model_) {
                        c.entmode = 2;
                        c.nolinks = false;
                        c.next = 0;
                        if (m.last) {
                            c.prev = m.last->common.handle;
                            m.last->common.next = c.handle;
                        } else {
                            c.prev = 0;
                            m.first = &rec;
                        }
                        m.last = &rec;
                        handles.push_back(c.handle);
                        if (name == "ATTDEF") m.attdefs = true;
                    } else {
                        if (!last || c.owner != last_owner) {
                            last_owner = c.owner;
                            last = &of_run[k][last_owner];
                        }
                        last->push_back(&rec);
                    }
                    if (name == "INSERT" || name == "MINSERT" || name == "POLYLINE") {
                        found[k].push_back(i);
                        Family& f = fams.of.emplace_back();
                        std::vector<Record*> seqends;
                        if (auto it = r_.children.find(&rec); it != r_.children.end())
                            for (const RecordPtr& kid : it->second) {
                                if (!by_handle_.contains(kid->common.handle)) continue;
                                (std::string_view(kid->name) == "SEQEND" ? seqends : f.kids).push_back(kid.get());
                            }
                        if (name != "POLYLINE" && f.kids.empty()) {
                            for (Record* end : seqends) fams.unneeded.push_back(end->common.handle);
                        } else if (!seqends.empty()) {
                            f.seqend = seqends.front();
                        } else {
                            fams.unended.push_back(fams.of.size() - 1);
                        }
                    }
                    else top[i].reset();
                }
                if (fold) {
                    model_runs[k] = m;
                    model_handles[k].handles = std::move(handles);
                }
                families_of[k] = std::move(fams);
            });
            // Each owner's list made at its full length once, rather than grown run by run on
            // this thread; the runs' parts are then copied to their places side by side. Each
            // run's part looks its owner up once: with many blocks, these passes are a stretch
            // this thread runs alone.
            std::size_t found_parts = 0;
            for (const Lists& run : of_run) found_parts += run.size();
            lists.reserve(found_parts);
            std::vector<Owned*> owner_of;
            owner_of.reserve(found_parts);
            for (Lists& run : of_run)
                for (auto& [owner, list] : run) {
                    Owned& o = lists[owner];
                    o.length += list.size();
                    owner_of.push_back(&o);
                }
            struct Part {
                std::vector<Record*>* from;
                std::vector<Record*>* to;
                std::size_t at;
            };
            std::vector<Part> copies;
            std::size_t next = 0;
            for (Lists& run : of_run)
                for (auto& [owner, list] : run) {
                    Owned& o = *owner_of[next++];
                    if (o.list.empty()) {
                        if (list.size() == o.length) {
                            o.list = std::move(list);
                            continue;
                        }
                        brivok_base::resize_populated(o.list, o.length);
                        o.length = 0;
                    }
                    copies.push_back({&list, &o.list, o.length});
                    o.length += list.size();
                }
            brivok_base::parallel_each(copies.size(), [&](std::size_t k) {
                std::copy(copies[k].from->begin(), copies[k].from->end(), copies[k].to->begin() + static_cast<std::ptrdiff_t>(copies[k].at));
            });
            // The runs' maps go beside the steps after, with this step's other lists (below).
            spent_runs = std::move(of_run);
            Record* before = nullptr;
            std::size_t at = 0;
            for (std::size_t k = 0; k < model_runs.size(); ++k) {
                model_handles[k].at = at;
                at += model_handles[k].handles.size();
                const ModelRun& m = model_runs[k];
                if (!m.first) continue;
                if (before) {
                    m.first->common.prev = before->common.handle;
                    before->common.next = m.first->common.handle;
                }
                before = m.last;
            }
        }
        const bool model_attdefs = std::any_of(model_runs.begin(), model_runs.end(), [](const ModelRun& m) { return m.attdefs; });
        const std::size_t model_count = model_handles.empty() ? 0 : model_handles.back().at + model_handles.back().handles.size();
        // Each block record's list is settled on its own: many small ones side by side, the
        // long ones (which spread their own work) one after another. The lists and definitions
        // are found first, side by side (nothing is added to the maps meanwhile): a block record
        // without a list owns none, and one without a definition, which `blocks` gave every one,
        // is given one after, in order, as one pass would give it.
        std::vector<std::pair<const std::vector<Record*>*, BlockDef*>> of(brs.size());
        static const std::vector<Record*> owns_none;
        std::atomic<bool> undefined{false};
        brivok_base::parallel_runs(brs.size(), 8192, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const std::uint64_t h = brs[i]->common.handle;
                const auto l = lists.find(h);
                const auto d = r_.blocks.find(h);
                of[i] = {l == lists.end() ? &owns_none : &l->second.list, d == r_.blocks.end() ? nullptr : &d->second};
                if (!of[i].second) undefined.store(true, std::memory_order_relaxed);
            }
        });
        if (undefined)
            for (std::size_t i = 0; i < brs.size(); ++i)
                if (!of[i].second) of[i].second = &r_.blocks[brs[i]->common.handle];
        // The block records are those `blocks` settled, with their handles, when as many: the
        // table only grows.
        const bool distinct = brs.size() == brs_distinct_.first ? brs_distinct_.second : distinct_handles(brs);
        auto settle_block = [&](std::size_t b) {
            const RecordPtr& br = brs[b];
            const std::uint64_t h = br->common.handle;
            const std::vector<Record*>& list = *of[b].first;
            BlockDef& def = *of[b].second;
            // Not a list of the two pointers held, whose copies take and give back a count each.
            for (Record* e : {def.begin.get(), def.end.get()}) {
                if (!e) continue;
                e->common.entmode = h == model_ ? 2 : h == paper_ ? 1 : 0;
                e->common.nolinks = false;
            }
            if (fold && h == model_) {
                const bool xref = get(*br, "is_xref").integer() || get(*br, "is_overlay").integer();
                auto first = std::find_if(model_handles.begin(), model_handles.end(), [](const HandleRun& r) { return !r.handles.empty(); });
                auto last = std::find_if(model_handles.rbegin(), model_handles.rend(), [](const HandleRun& r) { return !r.handles.empty(); });
                const bool none = xref || first == model_handles.end();
                set(*br, "first_entity") = handle_value(4, none ? 0 : first->handles.front());
                set(*br, "last_entity") = handle_value(4, none ? 0 : last->handles.back());
                if (xref) set_list_of_runs(*br, "owned", "num_owned", {}, 3);
                else set_list_of_runs(*br, "owned", "num_owned", model_handles, 3);
                if (model_attdefs || (def.flags & 2)) set(*br, "has_attribs").v = std::int64_t{1};
                return;
            }
            const std::uint8_t mode = h == model_ ? 2 : h == paper_ ? 1 : 0;
            std::atomic<bool> attdefs{false};
            std::vector<std::uint64_t> hs = chain(list, [&](Record& e) {
                e.common.entmode = mode;
                if (std::string_view(e.name) == "ATTDEF") attdefs.store(true, std::memory_order_relaxed);
            });
            bool xref = get(*br, "is_xref").integer() || get(*br, "is_overlay").integer();
            set(*br, "first_entity") = handle_value(4, xref || hs.empty() ? 0 : hs.front());
            set(*br, "last_entity") = handle_value(4, xref || hs.empty() ? 0 : hs.back());
            // Not `xref ? {} : hs`, which copies model space's list on this thread.
            if (xref) hs.clear();
            set_list(*br, "owned", "num_owned", hs, 3);
            if (attdefs.load() || (def.flags & 2)) set(*br, "has_attribs").v = std::int64_t{1};
        };
        constexpr std::size_t long_list = 65536;
        std::vector<std::size_t> small, long_ones;
        for (std::size_t i = 0; i < brs.size(); ++i)
            ((!distinct || of[i].first->size() >= long_list || (fold && brs[i]->common.handle == model_ && model_count >= long_list))
                 ? long_ones
                 : small)
                .push_back(i);
        // The long ones beside the small ones, which are many, of unequal size: runs of them are
        // taken by the next free thread. Tasks rather than runs: a field a program lacks throws,
        // and that is passed on.
        const std::size_t parts = std::max<std::size_t>(1, std::min(4 * brivok_base::hardware_threads(), small.size() / 128));
        brivok_base::parallel_tasks(small.empty() ? 1 : 2, [&](std::size_t t) {
            if (t == 0) {
                for (std::size_t i : long_ones) settle_block(i);
                return;
            }
            brivok_base::parallel_each(parts, [&](std::size_t k) {
                for (std::size_t j = small.size() * k / parts; j < small.size() * (k + 1) / parts; ++j) settle_block(small[j]);
            });
        });
        std::vector<std::size_t> parents;
        for (const std::vector<std::size_t>& run : found) parents.insert(parents.end(), run.begin(), run.end());
        std::vector<Family> families;
        families.reserve(parents.size());
        std::vector<std::size_t> unended;  // parents whose sequence end is to be made
        for (Families& run : families_of) {
            for (std::size_t j : run.unended) unended.push_back(families.size() + j);
            std::move(run.of.begin(), run.of.end(), std::back_inserter(families));
        }
        const std::size_t runs = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), parents.size() / 4096));
        // The sequence ends made in file order, as the handles are given; then each parent
        // settled side by side, each run's inserts of each block kept apart and joined in run
        // order.
        for (const Families& run : families_of)
            for (std::uint64_t h : run.unneeded) left_out(h);
        for (std::size_t p : unended) {
            const Record& e = *top[parents[p]];
            Record* end = make_fixed(6, e.common.handle).get();
            end->common.layer = e.common.layer;
            families[p].seqend = end;
        }
        auto is_insert = [](const Record& e) { return std::string_view(e.name) == "INSERT" || std::string_view(e.name) == "MINSERT"; };
        using Inserts = std::unordered_map<std::uint64_t, std::vector<std::uint64_t>>;
        std::vector<Inserts> inserts(runs);
        brivok_base::parallel_tasks(runs, [&](std::size_t k) {
            for (std::size_t p = parents.size() * k / runs; p < parents.size() * (k + 1) / runs; ++p) {
                const RecordPtr& e = top[parents[p]];
                if (is_insert(*e)) inserts[k][get(*e, "block").handle()].push_back(e->common.handle);
                const bool polyline = std::string_view(e->name) == "POLYLINE";
                if (!polyline && !is_insert(*e)) continue;
                std::vector<Record*> kids = std::move(families[p].kids);
                if (!polyline) set(*e, "has_attribs").v = std::int64_t{!kids.empty()};
                if (!polyline && kids.empty()) continue;
                Record* seqend = families[p].seqend;
                for (auto& kid : kids) {
                    kid->common.owner = e->common.handle;
                    kid->common.entmode = 0;
                }
                seqend->common.owner = e->common.handle;
                seqend->common.entmode = 0;
                seqend->common.nolinks = false;
                std::vector<std::uint64_t> hs = chain(kids);
                set(*e, "first") = handle_value(4, hs.empty() ? 0 : hs.front());
                set(*e, "last") = handle_value(4, hs.empty() ? 0 : hs.back());
                set_list(*e, "owned", "num_owned", hs, 3);
                set(*e, "seqend") = handle_value(3, seqend->common.handle);
            }
        });
        auto& records = r_.tables["BLOCK_RECORD"].entries;
        const std::size_t block_runs = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), records.size() / 1024));
        brivok_base::parallel_tasks(block_runs, [&](std::size_t k) {
            for (std::size_t b = records.size() * k / block_runs; b < records.size() * (k + 1) / block_runs; ++b) {
                std::vector<std::uint64_t> ins;
                for (Inserts& run : inserts)
                    if (auto it = run.find(records[b]->common.handle); it != run.end())
                        ins.insert(ins.end(), it->second.begin(), it->second.end());
                set_list(*records[b], "inserts", "num_inserts", ins, 4);
            }
        });
        keep_held(r_.all, all_seen_);
        // The owners' lists and the maps of this step, many small blocks, go beside the steps
        // after rather than on this thread as it leaves.
        struct Spent {
            std::unordered_map<std::uint64_t, Owned> lists;
            std::vector<Lists> runs;
            std::vector<Inserts> inserts;
            std::vector<HandleRun> model_handles;
            std::vector<std::vector<std::size_t>> found;
            std::vector<std::size_t> parents;
            std::vector<Family> families;
        };
        letting_ = brivok_base::let_go_beside(std::make_shared<Spent>(Spent{std::move(lists), std::move(spent_runs), std::move(inserts),
                                                                            std::move(model_handles), std::move(found),
                                                                            std::move(parents), std::move(families)}));
    }

    // Joined as the completion ends, by when what it lets go is mostly gone.
    std::jthread letting_;

    RecordPtr vp_ent_hdr_control_;

    // ---- Classes ----

    void classes() {
        std::vector<Class>& list = r_.doc.classes;
        auto number_of = [&list](std::string_view dxf) -> int {
            for (const Class& c : list)
                if (c.dxf == dxf) return c.number;
            return -1;
        };
        std::unordered_map<std::string, std::uint32_t> counts;
        // A proxy that stays one is an instance of the class it names by number.
        std::unordered_map<std::int64_t, std::uint32_t> proxies;
        // Most records keep the type of their program and touch no list: only those noted as
        // lacking a type are given it; the others (proxies and class-numbered types) are settled
        // in file order.
        for (const RecordPtr& rec : untyped_)
            if (by_handle_.contains(rec->common.handle) && !rec->type) rec->type = rec->schema->type;
        for (const RecordPtr& rec : classed_) {
            if (!by_handle_.contains(rec->common.handle)) continue;
            if (is_proxy(*rec)) {
                proxy_class(*rec, list);
                if (is_proxy(*rec)) {
                    ++proxies[get(*rec, proxy_field::class_id).integer()];
                    continue;
                }
            }
            std::string_view dxf = rec->name;
            // Only these take their type from the class list; the lookup is spared the others.
            const bool numbered = rec->schema->type == 0 || rec->name == "LAYOUT" || rec->name == "ACDBPLACEHOLDER";
            int n = numbered ? number_of(dxf) : -1;
            if (n < 0 && rec->schema->type == 0) {
                for (const CatalogueClass& k : catalogue)
                    if (k.dxf == dxf) {
                        Class c;
                        c.number = static_cast<std::uint16_t>(500 + list.size());
                        c.dxf = std::string(k.dxf);
                        c.cpp = std::string(k.cpp);
                        c.app = std::string(k.app);
                        c.proxy_flags = k.proxy_flags;
                        c.entity = k.entity;
                        list.push_back(std::move(c));
                        n = list.back().number;
                    }
            }
            if (n >= 0 && numbered) {
                rec->type = static_cast<std::uint16_t>(n);
                ++counts[rec->name];
            } else if (rec->schema->type != 0) {
                rec->type = rec->schema->type == 0 ? rec->type : rec->type ? rec->type : rec->schema->type;
            }
        }
        for (Class& c : list)
            c.instances = (counts.contains(c.dxf) ? counts[c.dxf] : 0) + (proxies.contains(c.number) ? proxies[c.number] : 0);
    }

    // A proxy of a DXF record of a type no program knows names its type's class, made when the
    // DXF declares none; a proxy of DWG bits keeps the class number its DXF gives it.
    void proxy_class(Record& rec, std::vector<Class>& list) {
        rec.type = rec.schema->type;
        // The DXF names the class by the place of its CLASS record.
        if (std::int64_t id = get(rec, proxy_field::class_id).integer() - 500;
            id >= 0 && static_cast<std::size_t>(id) < r_.class_at.size() && r_.class_at[static_cast<std::size_t>(id)])
            set(rec, proxy_field::class_id).v = std::int64_t{r_.class_at[static_cast<std::size_t>(id)]};
        if (as_default_type(rec, list)) return;
        if (!get(rec, proxy_field::dxf).integer() || get(rec, proxy_field::class_name).text().empty()) return;
        std::string type = get(rec, proxy_field::class_name).text().str();
        const Class* found = nullptr;
        for (const Class& c : list)
            if (brivok_dxf::iequals(c.dxf, type)) found = &c;
        if (!found) {
            Class c;
            c.number = static_cast<std::uint16_t>(500 + list.size());
            c.dxf = type;
            c.cpp = type;
            c.app = "ObjectDBX Classes";
            c.entity = rec.entity;
            list.push_back(std::move(c));
            found = &list.back();
        }
        set(rec, proxy_field::class_id).v = std::int64_t{found->number};
        set(rec, proxy_field::class_name).v = found->cpp.empty() ? found->dxf : found->cpp;
    }

    // A proxy of DWG bits of a type that the writer otherwise makes by default (materials,
    // visual styles, view styles) becomes a record of that type again: its bits are decoded by the
    // type's program for the release they are in, so that they are written back as they are for
    // that release and as the release's default record of the same name for any other.
    bool as_default_type(Record& rec, const std::vector<Class>& list) {
        if (get(rec, proxy_field::dxf).integer() || get(rec, proxy_field::stored).integer()) return false;
        std::int64_t k = get(rec, proxy_field::class_id).integer() - 500;
        if (k < 0 || static_cast<std::size_t>(k) >= list.size()) return false;
        const std::string& type = list[static_cast<std::size_t>(k)].dxf;
        const Schema* schema = schema_for_class(default_only_key(type));
        std::optional<Release> release;
        for (Release r : {Release::AC1015, Release::AC1018, Release::AC1021, Release::AC1024, Release::AC1027, Release::AC1032})
            if (dwg_version_of(r) == get(rec, proxy_field::version).integer()) release = r;
        if (!schema || !release) return false;
        const auto& data = get(rec, "data").bytes();
        const auto& strings = get(rec, "strings").bytes();
        BitWriter hw;
        for (auto h : get(rec, "handles").items()) hw.H(std::get_if<HandleRef>(&h[0].v) ? *std::get_if<HandleRef>(&h[0].v) : HandleRef{}, rec.common.handle);
        std::uint64_t handle_bits = hw.pos();
        std::vector<std::uint8_t> handles = hw.take();
        BitReader dr(data.data(), data.size(), 0, static_cast<std::uint64_t>(get(rec, "data_bits").integer()));
        BitReader sr(strings.data(), strings.size(), 0, static_cast<std::uint64_t>(get(rec, "string_bits").integer()));
        BitReader hr(handles.data(), handles.size(), 0, handle_bits);
        Record decoded;
        decoded.schema = schema;
        decoded.fields.resize(schema->block.names.size());
        Streams st{&dr, *release >= Release::AC1021 ? &sr : &dr, &hr, *release, rec.common.handle};
        st.root = decoded.fields.data();
        st.common = &rec.common;
        st.root_block = &schema->block;
        if (!decode_block(schema->block, st, decoded.fields.data()) || !dr.ok() || !hr.ok()) return false;
        rec.schema = schema;
        rec.name = schema->name;
        renamed_ = true;
        rec.fields = std::move(decoded.fields);
        return true;
    }

    // ---- Header ----

    void header() {
        Header& h = r_.doc.header;
        // The dimension variables the drawing does not hold take the current dimension style's
        // values below, not the fixed defaults of the encoder (those of a metric drawing).
        std::vector<std::string_view> dim_vars;
        for (const HeaderVarDef& def : header_var_defs())
            if (def.name.starts_with("DIM") && def.name != "DIMSTYLE" && !h.find(def.name)) dim_vars.push_back(def.name);
        for (auto& ref : r_.header_refs) {
            if (ref.var >= h.vars.size()) continue;
            h.vars[ref.var].value.v = HandleRef{5, lookup(ref.table, ref.name)};
        }
        auto put = [&h](std::string_view name, Value v) {
            for (HeaderVar& x : h.vars)
                if (x.name == name) {
                    x.value = std::move(v);
                    return;
                }
            h.vars.push_back({name, std::move(v)});
        };
        auto put_if_null = [&h, &put](std::string_view name, std::uint64_t handle) {
            const Value* v = h.find(name);
            if (!v || !v->handle()) put(name, handle_value(5, handle));
        };
        static const std::pair<std::string_view, std::string_view> controls[] = {
            {"@BLOCK_CONTROL", "BLOCK_RECORD"}, {"@LAYER_CONTROL", "LAYER"}, {"@STYLE_CONTROL", "STYLE"},
            {"@LTYPE_CONTROL", "LTYPE"},        {"@VIEW_CONTROL", "VIEW"},   {"@UCS_CONTROL", "UCS"},
            {"@VPORT_CONTROL", "VPORT"},        {"@APPID_CONTROL", "APPID"}, {"@DIMSTYLE_CONTROL", "DIMSTYLE"}};
        for (auto [var, t] : controls) put(var, handle_value(3, r_.tables[std::string(t)].control->common.handle));
        put("@VP_ENT_HDR_CONTROL", handle_value(3, vp_ent_hdr_control_->common.handle));
        put("@DICTIONARY_NAMED_OBJECTS", handle_value(3, root_));
        static const std::pair<std::string_view, std::string_view> dicts[] = {
            {"@DICTIONARY_ACAD_GROUP", "ACAD_GROUP"},       {"@DICTIONARY_ACAD_MLINESTYLE", "ACAD_MLINESTYLE"},
            {"@DICTIONARY_LAYOUTS", "ACAD_LAYOUT"},         {"@DICTIONARY_PLOTSETTINGS", "ACAD_PLOTSETTINGS"},
            {"@DICTIONARY_PLOTSTYLES", "ACAD_PLOTSTYLENAME"}, {"@DICTIONARY_MATERIALS", "ACAD_MATERIAL"},
            {"@DICTIONARY_COLORS", "ACAD_COLOR"},           {"@DICTIONARY_VISUALSTYLE", "ACAD_VISUALSTYLE"}};
        for (auto [var, key] : dicts) put(var, handle_value(5, dicts_[std::string(key)]));
        put("@BLOCK_RECORD_MSPACE", handle_value(5, model_));
        put("@BLOCK_RECORD_PSPACE", handle_value(5, paper_));
        put("@LTYPE_BYLAYER", handle_value(5, r_.name_lookup(Table::Ltype, "ByLayer")));
        put("@LTYPE_BYBLOCK", handle_value(5, r_.name_lookup(Table::Ltype, "ByBlock")));
        put("@LTYPE_CONTINUOUS", handle_value(5, r_.name_lookup(Table::Ltype, "Continuous")));
        put_if_null("CLAYER", r_.name_lookup(Table::Layer, "0"));
        put_if_null("TEXTSTYLE", r_.name_lookup(Table::Style, "Standard"));
        put_if_null("DIMTXSTY", r_.name_lookup(Table::Style, "Standard"));
        put_if_null("CELTYPE", r_.name_lookup(Table::Ltype, "ByLayer"));
        put_if_null("DIMSTYLE", r_.name_lookup(Table::Dimstyle, "Standard"));
        if (const Value* current = h.find("DIMSTYLE"); current && current->handle())
            if (const Record* style = find(current->handle()); style && style->schema)
                for (std::string_view n : dim_vars)
                    if (style->schema->slot(n) >= 0 && !std::holds_alternative<std::monostate>(get(*style, n).v))
                        put(n, get(*style, n));
        put_if_null("CMLSTYLE", lookup(Table::MlineStyle, "Standard"));
        // The drawing's own current material is kept when it was read; else the default.
        if (auto dict = find(dicts_["ACAD_MATERIAL"]))
            if (auto m = dictionary_entry(*dict, "ByLayer"))
                if (const Value* v = h.find("CMATERIAL"); !v || !v->handle() || !kept(v->handle()))
                    put("CMATERIAL", handle_value(5, m->common.handle));
        // Handles of the header that name records left out are cleared.
        for (HeaderVar& v : h.vars)
            if (auto* ref = std::get_if<HandleRef>(&v.value.v); ref && v.name != "HANDSEED" && !kept(ref->value))
                ref->value = 0;
    }

    void finish() {
        Document& doc = r_.doc;
        keep_held(r_.all, all_seen_);
        // The records move to the document: nothing reads the reader's list after this. Each
        // run's entities and objects are counted, then moved to their places side by side; which
        // is which, unless noted before, is noted as they are counted, so that the records are
        // looked at once.
        const std::size_t n = r_.all.size();
        const std::size_t parts = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), n / 65536));
        std::vector<std::size_t> entities_at(parts + 1, doc.entities.size()), objects_at(parts + 1, doc.objects.size());
        const bool noted = entities_noted_ && entity_at_.size() == n;
        std::vector<unsigned char> entity = noted ? std::move(entity_at_) : std::vector<unsigned char>(n);
        brivok_base::parallel_runs(parts, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                std::size_t e = 0;
                for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i)
                    e += noted ? entity[i] : (entity[i] = r_.all[i]->entity ? 1 : 0);
                entities_at[k + 1] = e;
                objects_at[k + 1] = n * (k + 1) / parts - n * k / parts - e;
            }
        });
        for (std::size_t k = 0; k < parts; ++k) {
            entities_at[k + 1] += entities_at[k];
            objects_at[k + 1] += objects_at[k];
        }
        brivok_base::resize_populated(doc.entities, entities_at[parts]);
        brivok_base::resize_populated(doc.objects, objects_at[parts]);
        brivok_base::parallel_runs(parts, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                std::size_t e = entities_at[k], o = objects_at[k];
                for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) {
                    if (entity[i]) doc.entities[e++] = std::move(r_.all[i]);
                    else doc.objects[o++] = std::move(r_.all[i]);
                }
            }
        });
        // Extended data, XRECORD data and linetype texts are held in their R2007 form.
        doc.object_data_release = Release::AC1032;
    }
};

// ---- Extended data ----

void put_double(std::vector<std::uint8_t>& b, double d) {
    std::uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
}
void put_handle_be(std::vector<std::uint8_t>& b, std::uint64_t h) {
    for (int k = 7; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(h >> (8 * k)));
}
void put_utf16(std::vector<std::uint8_t>& b, std::string_view s) {
    std::u16string u;
    utf8_to_utf16(s, u);
    if (u.size() > 0x7FFF) u.resize(0x7FFF);
    put16(b, static_cast<std::uint16_t>(u.size()));
    for (char16_t c : u) put16(b, static_cast<std::uint16_t>(c));
}

}  // namespace

void complete(DxfReader& r) { Completion(r).run(); }

bool sought_by_name(std::string_view name) { return Completion::kind_of(name) != Completion::None; }

std::vector<Eed> encode_xdata(Tags groups, const std::function<std::uint64_t(std::string_view)>& app,
                              const std::function<std::uint64_t(std::string_view)>& layer) {
    std::vector<Eed> out;
    Eed* cur = nullptr;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const brivok_dxf::Tag& t = groups[i];
        if (t.code == 1001) {
            out.push_back({app(t.str()), {}});
            cur = &out.back();
            continue;
        }
        if (!cur) continue;
        auto& b = cur->data;
        int code = t.code;
        if (code == 1000) {
            b.push_back(0);
            std::string text = t.str(), room;
            put_utf16(b, guarded_text(text, room));
        } else if (code == 1002) {
            b.push_back(2);
            b.push_back(t.str().find('}') != std::string::npos ? 1 : 0);
        } else if (code == 1003) {
            b.push_back(3);
            put_handle_be(b, layer(t.str()));
        } else if (code == 1004) {
            std::string bytes = brivok_dxf::hex_bytes(t.str());
            for (std::size_t k = 0; k < bytes.size() || k == 0; k += 255) {
                std::size_t n = std::min<std::size_t>(255, bytes.size() - k);
                b.push_back(4);
                b.push_back(static_cast<std::uint8_t>(n));
                b.insert(b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(k),
                         bytes.begin() + static_cast<std::ptrdiff_t>(k + n));
                if (bytes.empty()) break;
            }
        } else if (code == 1005) {
            b.push_back(5);
            put_handle_be(b, DxfIn::hex(&t));
        } else if (code >= 1010 && code <= 1013) {
            double x = t.f64(), y = 0, z = 0;
            if (i + 1 < groups.size() && groups[i + 1].code == code + 10) y = groups[++i].f64();
            if (i + 1 < groups.size() && groups[i + 1].code == code + 20) z = groups[++i].f64();
            b.push_back(static_cast<std::uint8_t>(code - 1000));
            put_double(b, x);
            put_double(b, y);
            put_double(b, z);
        } else if (code >= 1040 && code <= 1042) {
            b.push_back(static_cast<std::uint8_t>(code - 1000));
            put_double(b, t.f64());
        } else if (code == 1070) {
            b.push_back(70);
            put16(b, static_cast<std::uint16_t>(t.i64()));
        } else if (code == 1071) {
            b.push_back(71);
            auto v = static_cast<std::uint32_t>(t.i64());
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        }
    }
    // A DWG block holds at most 32767 bytes; the writer cuts larger data into several.
    std::erase_if(out, [](const Eed& e) { return e.data.empty(); });
    return out;
}

namespace {

// A text of the code page as UTF-8, and back.
std::string cp_to_utf8(std::string_view bytes, std::uint16_t codepage) {
    auto d = brivok_dxf::codepage::decoder(codepage_name(codepage))
                 .value_or(brivok_dxf::codepage::Decoder::of(brivok_dxf::codepage::Encoding::Windows1252));
    return std::string(brivok_dxf::codepage::decode(bytes, d).view());
}

// A UTF-16 text with its 16-bit length at `p[i]`, as code-page bytes of whole characters, at
// most `most` of them; `i` moves past it. None when the data ends first.
std::optional<std::string> utf16_as_cp(std::span<const std::uint8_t> p, std::size_t& i, std::uint16_t codepage,
                                       std::size_t most) {
    if (p.size() - i < 2) return std::nullopt;
    std::size_t len = le16(&p[i]);
    i += 2;
    if (p.size() - i < len * 2) return std::nullopt;
    std::string text;
    utf16_to_utf8(&p[i], len, text);
    i += len * 2;
    return CodepageText(codepage).bytes_within(text, most);
}

}  // namespace

std::vector<std::uint8_t> transcode_eed(std::span<const std::uint8_t> p, bool to_unicode, std::uint16_t codepage) {
    std::vector<std::uint8_t> out;
    out.reserve(p.size() + 16);
    std::size_t n = p.size(), i = 0;
    auto need = [&](std::size_t k) { return k <= n - i; };
    while (i < n) {
        std::uint8_t code = p[i++];
        std::size_t start = i;
        switch (code) {
            case 0: {
                std::string text;
                if (!to_unicode) {  // from UTF-16
                    std::optional<std::string> cp = utf16_as_cp(p, i, codepage, 255);
                    if (!cp) return out;
                    std::string& bytes = *cp;
                    out.push_back(0);
                    out.push_back(static_cast<std::uint8_t>(bytes.size()));
                    // Real files hold this code page high byte first.
                    out.push_back(static_cast<std::uint8_t>(codepage >> 8));
                    out.push_back(static_cast<std::uint8_t>(codepage));
                    out.insert(out.end(), bytes.begin(), bytes.end());
                } else {
                    if (!need(3)) return out;
                    std::size_t len = p[i];
                    i += 3;
                    if (!need(len)) return out;
                    text = cp_to_utf8(std::string_view(reinterpret_cast<const char*>(&p[i]), len), codepage);
                    i += len;
                    out.push_back(0);
                    put_utf16(out, text);
                }
                continue;
            }
            case 2: i += 1; break;
            case 3: case 5: i += 8; break;
            case 4:
                if (!need(1)) return out;
                i += 1 + p[i];
                break;
            case 10: case 11: case 12: case 13: i += 24; break;
            case 40: case 41: case 42: i += 8; break;
            case 70: i += 2; break;
            case 71: i += 4; break;
            default: return out;  // unknown: the rest cannot be framed
        }
        if (i > n) return out;
        out.push_back(code);
        out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(start), p.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

std::vector<std::uint8_t> transcode_xrecord(std::span<const std::uint8_t> p, bool to_unicode, std::uint16_t codepage) {
    std::vector<std::uint8_t> out;
    out.reserve(p.size() + 16);
    std::size_t n = p.size(), i = 0;
    auto need = [&](std::size_t k) { return k <= n - i; };
    auto in = [](int c, int a, int b) { return c >= a && c <= b; };
    while (i + 2 <= n) {
        int code = static_cast<std::int16_t>(le16(&p[i]));
        std::size_t head = i;
        i += 2;
        std::size_t size;
        if (in(code, 0, 9) || code == 100 || code == 102 || in(code, 300, 309) || in(code, 410, 419) ||
            in(code, 430, 439) || in(code, 470, 479) || code == 999 || in(code, 1000, 1009)) {
            std::string text;
            if (!to_unicode) {
                std::optional<std::string> cp = utf16_as_cp(p, i, codepage, 0x7FFF);
                if (!cp) return out;
                std::string& bytes = *cp;
                out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(head), p.begin() + static_cast<std::ptrdiff_t>(head + 2));
                put16(out, static_cast<std::uint16_t>(bytes.size()));
                out.push_back(static_cast<std::uint8_t>(codepage));
                out.insert(out.end(), bytes.begin(), bytes.end());
            } else {
                if (!need(3)) return out;
                std::size_t len = le16(&p[i]);
                i += 3;
                if (!need(len)) return out;
                text = cp_to_utf8(std::string_view(reinterpret_cast<const char*>(&p[i]), len), codepage);
                i += len;
                out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(head), p.begin() + static_cast<std::ptrdiff_t>(head + 2));
                put_utf16(out, text);
            }
            continue;
        }
        if (in(code, 10, 18) || in(code, 1010, 1013) || in(code, 110, 112) || code == 210) size = 24;
        else if (in(code, 19, 59) || in(code, 113, 149) || in(code, 211, 239) || in(code, 460, 469) || in(code, 1014, 1059)) size = 8;
        else if (in(code, 60, 79) || in(code, 170, 179) || in(code, 270, 279) || in(code, 370, 389) || in(code, 400, 409) ||
                 in(code, 1060, 1070))
            size = 2;
        else if (in(code, 280, 299)) size = 1;
        else if (in(code, 90, 99) || in(code, 420, 429) || in(code, 440, 449) || code == 1071) size = 4;
        else if (in(code, 160, 169) || in(code, 450, 459) || in(code, 320, 369) || in(code, 390, 399) ||
                 in(code, 480, 481) || code == 105 || code == 5 || code == 1005)
            size = 8;
        else if (in(code, 310, 319) || code == 1004) {
            if (!need(1)) return out;
            size = 1 + p[i];
        } else {
            return out;
        }
        if (!need(size)) return out;
        i += size;
        out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(head), p.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

}  // namespace brivok_dwg::internal
