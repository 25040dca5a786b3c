#include "doc/drawing.hpp"

#include "doc/anno_scale.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/unicode.hpp"
#include "doc/cow.hpp"
#include "doc/entity/entity.hpp"
#include "doc/foreign.hpp"
#include "doc/tables/name.hpp"

namespace brivok_doc {

namespace {

constexpr std::uint32_t kAnonymousMax = 1'000'001;

// A viewport's id names it among all the sheets' viewports: a copy of one (or one brought from
// elsewhere) whose id another already holds takes the next free one, the largest held plus 1.
void give_free_viewport_id(const std::vector<tables::Layout>& layouts, entity::EntityKind& kind) {
    auto* vp = kind.get_if<entity::EntityKind::Type::Viewport>();
    if (vp == nullptr) return;
    std::uint32_t largest = 1;
    bool taken = false;
    for (const auto& l : layouts) {
        for (const auto& e : l.entities) {
            if (const auto* other = e->kind.get_if<entity::EntityKind::Type::Viewport>()) {
                largest = std::max(largest, other->id);
                taken = taken || other->id == vp->id;
            }
        }
    }
    if (taken) vp->id = largest == std::numeric_limits<std::uint32_t>::max() ? largest : largest + 1;
}

}  // namespace

// ---- Space ----

const std::string& Space::layout() const {
    static const std::string kNone;
    return paper_ ? *paper_ : kNone;
}

std::string Space::debug() const {
    if (!paper_) return "Model";
    std::string out = "Paper(\"";
    for (unsigned char c : *paper_) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[12];
                std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += "\")";
    return out;
}

// ---- Constructors ----

Drawing Drawing::bare() {
    Drawing d;
    d.layers.emplace_back();
    tables::Layer defpoints("Defpoints");
    defpoints.plot = false;
    d.layers.push_back(std::move(defpoints));
    d.linetypes.push_back(tables::Linetype{"ByBlock", "", {}});
    d.linetypes.push_back(tables::Linetype{"ByLayer", "", {}});
    d.linetypes.push_back(tables::Linetype::continuous());
    d.text_styles.emplace_back();
    d.dim_styles.emplace_back();
    d.mleader_styles.emplace_back();
    d.table_styles.emplace_back();
    d.mline_styles.emplace_back();
    d.layouts.emplace_back("Layout1", 1);
    d.layouts.emplace_back("Layout2", 2);
    d.anno_scales = anno::imperial_scales();
    return d;
}

Drawing Drawing::new_metric() {
    Drawing d = bare();
    d.header = header::Header::metric();
    const tables::DimStyle iso = tables::DimStyle::iso25();
    d.dim_styles.push_back(iso);
    d.header.set_str("DIMSTYLE", "ISO-25");
    d.anno_scales = anno::metric_scales();
    // The leaders and tables of a millimetre drawing are sized as its dimensions are, as the
    // inch defaults follow the inch dimension style: at 0.18 they came out too small to see.
    for (auto& m : d.mleader_styles) {
        m.arrowSize = iso.arrowSize;
        m.textHeight = iso.textHeight;
        m.landingGap = iso.textGap;
        m.dogleg = 2 * iso.arrowSize;
    }
    for (auto& t : d.table_styles) {
        t.textHeight = iso.textHeight;
        t.margin = iso.textGap;
    }
    return d;
}

Drawing Drawing::new_imperial() {
    Drawing d = bare();
    d.header = header::Header::imperial();
    return d;
}

// ---- Lookups ----

const tables::Layer* Drawing::layer(std::string_view name) const { return tables::find_named(layers, name); }
tables::Layer* Drawing::layer(std::string_view name) { return tables::find_named(layers, name); }
const tables::Linetype* Drawing::linetype(std::string_view name) const { return tables::find_named(linetypes, name); }
const tables::TextStyle* Drawing::text_style(std::string_view name) const {
    return tables::find_named(text_styles, name);
}
const tables::DimStyle* Drawing::dim_style(std::string_view name) const {
    return tables::find_named(dim_styles, name);
}
const tables::Layout* Drawing::layout(std::string_view name) const { return tables::find_named(layouts, name); }
tables::Layout* Drawing::layout(std::string_view name) { return tables::find_named(layouts, name); }

const entity::mline::MLineStyle* Drawing::mline_style(std::string_view name) const {
    return tables::find_named(mline_styles, brivok_base::unicode::trim(name));
}

entity::mline::MLineStyle Drawing::current_mline_style() const {
    const header::HVal* wanted = header.get("CMLSTYLE");
    const std::string* text = wanted != nullptr ? wanted->if_text() : nullptr;
    if (const auto* s = mline_style(text != nullptr ? std::string_view(*text) : "STANDARD")) return *s;
    if (const auto* s = mline_style("STANDARD")) return *s;
    return entity::mline::MLineStyle();
}

namespace {

template <class Map>
auto find_block(Map& blocks, std::string_view name) {
    auto it = blocks.find(name);
    if (it != blocks.end()) return it;
    for (it = blocks.begin(); it != blocks.end(); ++it) {
        if (tables::same_name(it->first, name)) return it;
    }
    return it;
}

}  // namespace

std::shared_ptr<const tables::Block> Drawing::block(std::string_view name) const {
    const auto it = find_block(blocks, name);
    return it == blocks.end() ? nullptr : it->second;
}

tables::Block* Drawing::block_mut(std::string_view name) {
    const auto it = find_block(blocks, name);
    return it == blocks.end() ? nullptr : cow::make_mut(it->second);
}

// ---- Spaces and entities ----

const store::EntityStore* Drawing::space(const Space& s) const {
    if (s.is_model()) return &model;
    for (const auto& l : layouts) {
        if (l.name == s.layout()) return &l.entities;
    }
    return nullptr;
}

store::EntityStore* Drawing::space_mut(const Space& s) {
    return const_cast<store::EntityStore*>(std::as_const(*this).space(s));
}

std::optional<Space> Drawing::space_of(Handle h) const {
    if (model.contains(h)) return Space::model();
    for (const auto& l : layouts) {
        if (l.entities.contains(h)) return Space::paper(l.name);
    }
    return std::nullopt;
}

store::EntityStore* Drawing::store_holding(Handle h) {
    if (model.contains(h)) return &model;
    for (auto& l : layouts) {
        if (l.entities.contains(h)) return &l.entities;
    }
    return nullptr;
}

store::EntityPtr Drawing::entity(Handle h) const {
    if (auto e = model.get(h)) return e;
    for (const auto& l : layouts) {
        if (auto e = l.entities.get(h)) return e;
    }
    return nullptr;
}

std::vector<Handle> Drawing::in_draw_order(std::span<const Handle> handles) const {
    std::vector<Handle> out = model.in_order(handles);
    for (const auto& l : layouts) {
        if (out.size() == handles.size()) break;
        const std::vector<Handle> more = l.entities.in_order(handles);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::uint64_t Drawing::entity_count() const {
    std::uint64_t n = model.len();
    for (const auto& l : layouts) n += l.entities.len();
    return n;
}

std::expected<Handle, DocError> Drawing::add(Space space, entity::Common common, entity::EntityKind kind) {
    return append(space, std::move(common), std::move(kind), true);
}

std::expected<Handle, DocError> Drawing::add_as_is(Space space, entity::Common common, entity::EntityKind kind) {
    return append(space, std::move(common), std::move(kind), false);
}

void Drawing::free_viewport_id(entity::EntityKind& kind) const { give_free_viewport_id(layouts, kind); }

std::expected<Handle, DocError> Drawing::append(const Space& space, entity::Common common, entity::EntityKind kind,
                                                bool make_layer) {
    auto h = next_handle.take();
    if (!h) return std::unexpected(std::move(h.error()));
    if (make_layer) ensure_layer(common.layer);
    store::EntityStore* target = space_mut(space);
    if (target == nullptr) return std::unexpected(DocError::no_such_space(space.debug()));
    free_viewport_id(kind);
    // The counter only runs behind stored handles when a store was filled from elsewhere without
    // raising it; never give such a handle to a second entity. The target store refuses one it
    // holds itself (leaving the entity to us); the other spaces are asked here.
    entity::Entity e{*h, std::move(common), std::move(kind)};
    auto held_elsewhere = [&](Handle handle) {
        if (&model != target && model.contains(handle)) return true;
        for (const auto& l : layouts) {
            if (&l.entities != target && l.entities.contains(handle)) return true;
        }
        return false;
    };
    while (held_elsewhere(e.handle) || !target->push(std::move(e))) {
        h = next_handle.take();
        if (!h) return std::unexpected(std::move(h.error()));
        e.handle = *h;
    }
    return *h;
}

store::EntityPtr Drawing::remove_entity(Handle h) {
    store::EntityStore* s = store_holding(h);
    return s == nullptr ? nullptr : s->remove(h);
}

void Drawing::replace_by_heirs(std::span<const Heirs> all) {
    if (!groups.empty()) {
        std::unordered_map<Handle, std::span<const Handle>> heirs_of;
        for (const Heirs& h : all) heirs_of.emplace(h.was, h.heirs);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto& members = std::as_const(groups)[g].members;
            if (std::none_of(members.begin(), members.end(), [&](Handle m) { return heirs_of.contains(m); })) continue;
            std::vector<Handle> next;
            for (Handle m : members) {
                const auto it = heirs_of.find(m);
                if (it == heirs_of.end()) {
                    next.push_back(m);
                } else {
                    next.insert(next.end(), it->second.begin(), it->second.end());
                }
            }
            groups[g].members = std::move(next);
        }
    }
    // Moving an heir costs some twenty times what building the store again costs an entity:
    // a few, or few for the store, are moved.
    constexpr std::size_t kMovesAtMost = 64;
    constexpr std::size_t kEntitiesAMove = 16;
    std::unordered_map<store::EntityStore*, std::vector<const Heirs*>> by_store;
    for (const Heirs& h : all) {
        if (store::EntityStore* s = store_holding(h.was)) by_store[s].push_back(&h);
    }
    for (auto& [store, list] : by_store) {
        auto move_each = [&, store = store, &list = list] {
            for (const Heirs* h : list) {
                for (Handle heir : h->heirs) (void)store->move_next_to(heir, h->was, false);
                (void)store->remove(h->was);
            }
        };
        std::size_t moves = 0;
        for (const Heirs* h : list) moves += h->heirs.size();
        if (moves <= kMovesAtMost || moves * kEntitiesAMove < store->len()) {
            move_each();
            continue;
        }
        // Heirs just made stand at the end in the order listed (else they are moved one by one):
        // where each one's heirs start there.
        std::vector<store::EntityPtr> now(store->begin(), store->end());
        bool at_end = now.size() >= moves;
        const std::size_t tail = at_end ? now.size() - moves : 0;
        std::vector<std::size_t> first(list.size());
        for (std::size_t k = 0, at = tail; k < list.size(); ++k) {
            first[k] = at;
            for (Handle heir : list[k]->heirs) at_end = at_end && now[at++]->handle == heir;
        }
        if (!at_end) {
            move_each();
            continue;
        }
        // Which listed object stands at each place: one walk when the list follows the store (a
        // selection of everything does), else each looked up.
        std::size_t matched = 0;
        for (std::size_t i = 0; i < tail && matched < list.size(); ++i) matched += now[i]->handle == list[matched]->was;
        std::unordered_map<Handle, std::size_t> listed;
        if (matched < list.size()) {
            for (std::size_t k = 0; k < list.size(); ++k) listed.emplace(list[k]->was, k);
        }
        std::vector<store::EntityPtr> next;
        next.reserve(now.size());
        for (std::size_t i = 0, seen = 0; i < tail; ++i) {
            std::optional<std::size_t> k;
            if (listed.empty()) {
                if (seen < list.size() && now[i]->handle == list[seen]->was) k = seen++;
            } else if (const auto it = listed.find(now[i]->handle); it != listed.end()) {
                k = it->second;
            }
            if (!k) {
                next.push_back(std::move(now[i]));
                continue;
            }
            for (std::size_t h = 0; h < list[*k]->heirs.size(); ++h) next.push_back(std::move(now[first[*k] + h]));
        }
        now = {};
        if (auto built = store::EntityStore::of(next)) {
            *store = std::move(*built);
        } else {
            move_each();
        }
    }
}

std::size_t Drawing::remove_entities(std::span<const Handle> handles) {
    // Model space first, then the layouts in order, each asked only for what the ones before it
    // did not hold: where store_holding finds each handle.
    std::vector<Handle> rest;
    std::size_t removed = model.remove_many(handles, &rest);
    for (auto& l : layouts) {
        if (rest.empty()) break;
        std::vector<Handle> still;
        removed += l.entities.remove_many(rest, &still);
        rest = std::move(still);
    }
    return removed;
}

bool Drawing::is_visible(const entity::Entity& e) const {
    if (!e.common.visible) return false;
    if (const tables::Layer* l = layer(e.common.layer); l != nullptr && (!l->on || l->frozen)) return false;
    return !hidden_objects.contains(e.handle);
}

bool Drawing::on_locked_layer(const entity::Entity& e) const {
    const tables::Layer* l = layer(e.common.layer);
    return l != nullptr && l->locked;
}

// ---- Other operations ----

bool Drawing::ensure_layer(std::string_view name) {
    if (layer(name) != nullptr) return false;
    layers.emplace_back(std::string(name));
    return true;
}

std::optional<std::string> Drawing::anonymous_block_name(std::string_view prefix) const {
    // A candidate prefix + n is found by block() exactly when some key is a case variant of the
    // prefix followed by the same digits; collect those numbers in one pass over the keys
    // instead of looking every candidate up.
    std::vector<std::uint32_t> taken;
    for (const auto& [key, _] : blocks) {
        if (key.size() <= prefix.size() || !tables::same_name(std::string_view(key).substr(0, prefix.size()), prefix)) {
            continue;
        }
        const std::string_view digits = std::string_view(key).substr(prefix.size());
        if (digits.size() > 7 || digits.front() == '0') continue;  // no candidate has those
        std::uint32_t n = 0;
        bool all_digits = true;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                all_digits = false;
                break;
            }
            n = n * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (all_digits && n <= kAnonymousMax) taken.push_back(n);
    }
    std::sort(taken.begin(), taken.end());
    std::uint32_t n = 1;
    for (std::uint32_t t : taken) {
        if (t > n) break;
        if (t == n) ++n;
    }
    if (n > kAnonymousMax) return std::nullopt;
    return std::string(prefix) + std::to_string(n);
}

std::optional<ArrayParams> Drawing::array_params(const entity::Entity& e) const {
    const auto* ref = e.kind.as<entity::Insert>();
    if (ref == nullptr) return std::nullopt;
    const auto b = block(ref->block);
    if (!b || !b->array) return std::nullopt;
    ArrayParams params = *b->array;
    if (!params.sync_names(b->entities)) return std::nullopt;
    return params;
}

namespace {

// The record types a file names each kind of record in.
std::span<const std::string_view> record_tables(Drawing::Named kind) {
    using N = Drawing::Named;
    static constexpr std::string_view layer[] = {"LAYER"}, linetype[] = {"LTYPE"}, style[] = {"STYLE"},
                                      dimstyle[] = {"DIMSTYLE"}, block[] = {"BLOCK_RECORD", "BLOCK", "ENDBLK"},
                                      ucs[] = {"UCS"}, view[] = {"VIEW"}, mleader[] = {"NOD/ACAD_MLEADERSTYLE"},
                                      table[] = {"NOD/ACAD_TABLESTYLE"}, mline[] = {"NOD/ACAD_MLINESTYLE"},
                                      group[] = {"NOD/ACAD_GROUP"}, layout[] = {"NOD/ACAD_LAYOUT"},
                                      vports[] = {"VPORT"};
    switch (kind) {
    case N::Layer: return layer;
    case N::Linetype: return linetype;
    case N::TextStyle: return style;
    case N::DimStyle: return dimstyle;
    case N::Block: return block;
    case N::Ucs: return ucs;
    case N::View: return view;
    case N::MLeaderStyle: return mleader;
    case N::TableStyle: return table;
    case N::MLineStyle: return mline;
    case N::Group: return group;
    case N::Layout: return layout;
    case N::VportConfig: return vports;
    }
    return {};
}

}  // namespace

void Drawing::carry_kept(const KeptData& from, std::span<const std::pair<Handle, Handle>> made) {
    const bool none = (!from.file || from.file->by_handle.empty()) && (!from.copies || from.copies->empty());
    if (none) return;
    // What a copy takes: all that goes with any copy of the object.
    auto carried = [](const ForeignExtra& x) {
        ForeignExtra c;
        c.xdata = x.xdata;
        c.color_book = x.color_book;
        c.groups = x.groups;
        return c;
    };
    std::shared_ptr<KeptCopies> next;
    for (const auto& [source, to] : made) {
        if (source == to && from.copies == kept_copies && from.file == foreign) continue;
        std::shared_ptr<const ForeignExtra> take;
        if (from.copies) {
            if (auto it = from.copies->find(source); it != from.copies->end()) take = it->second;
        }
        if (!take && from.file) {
            if (auto it = from.file->by_handle.find(source); it != from.file->by_handle.end()) {
                ForeignExtra c = carried(it->second);
                if (!c.empty()) take = std::make_shared<const ForeignExtra>(std::move(c));
            }
        }
        if (!take) continue;
        if (!next) next = kept_copies ? std::make_shared<KeptCopies>(*kept_copies) : std::make_shared<KeptCopies>();
        next->insert_or_assign(to, std::move(take));
    }
    if (next) kept_copies = std::move(next);
}

void Drawing::carry_kept_records(const KeptData& from, std::span<const BroughtRecord> records) {
    if (!from.file || from.file->by_name.empty() || records.empty()) return;
    std::shared_ptr<Foreign> next;
    for (const BroughtRecord& r : records) {
        for (std::string_view table : record_tables(r.kind)) {
            const auto it = from.file->by_name.find(Identity{std::string(table), identity_name(r.from)});
            if (it == from.file->by_name.end()) continue;
            ForeignExtra carried;
            carried.xdata = it->second.xdata;
            carried.color_book = it->second.color_book;
            carried.groups = it->second.groups;
            if (carried.empty()) continue;
            Identity to{std::string(table), identity_name(r.to)};
            // What this drawing keeps of a record of that name stays its own.
            const Foreign* have = next ? next.get() : foreign.get();
            if (have != nullptr && have->by_name.contains(to)) continue;
            // Shared with the drawings undo keeps: changed in a copy of its own.
            if (!next) next = foreign ? std::make_shared<Foreign>(*foreign) : std::make_shared<Foreign>();
            next->by_name.emplace(std::move(to), std::move(carried));
        }
    }
    if (next) foreign = std::move(next);
}

namespace {

// Whether what was kept of an object names other objects by their handles.
bool kept_names_handles(const ForeignExtra& x) { return xdata_names_handles(x.xdata) || groups_name_handles(x.groups); }

// The handles of application data brought from another file, turned into what they named there.
class BroughtHandles {
public:
    BroughtHandles(Drawing& target, const KeptData& from, std::span<const Drawing::BroughtRecord> records,
                   std::span<const std::pair<Handle, Handle>> made)
        : target_(target), from_(from), made_pairs_(made) {
        for (const Drawing::BroughtRecord& r : records) {
            if (r.kind == Drawing::Named::Block && r.from != r.to) blocks_as_.emplace(identity_name(r.from), identity_name(r.to));
        }
    }

    // The handles of extended data (1005) and of the kept common groups (the material, 347).
    // False when no group changed.
    bool apply(ForeignExtra& x) {
        const bool in_xdata = xdata_names_handles(x.xdata) && apply(x.xdata, kXdataHandleCode);
        const bool in_groups = groups_name_handles(x.groups) && apply(x.groups, kMaterialHandleCode);
        return in_xdata || in_groups;
    }
    bool apply(std::vector<entity::RawTag>& tags, std::int32_t code) {
        bool changed = false;
        for (entity::RawTag& t : tags) {
            if (t.code != code) continue;
            std::string now = mapped(t.value);
            if (now == t.value) continue;
            t.value = std::move(now);
            changed = true;
        }
        return changed;
    }
    // Records named by handles this drawing has given out for them, for its file record.
    const std::map<Handle, Identity>& named() const { return named_; }
    void name_in(Foreign& f) const {
        for (const auto& [h, id] : named_) f.refs.insert_or_assign(h, id);
    }

private:
    std::string mapped(const std::string& text) {
        const auto h = Handle::parse_hex(brivok_base::unicode::trim(text));
        if (!h || h->value() == 0) return text;
        if (auto to = made_for(*h)) return to->hex();
        if (auto id = record_of(*h)) {
            if (auto here = handle_for(renamed(*id))) return here->hex();
        }
        return "0";
    }
    // The copy brought of the object of that handle there. Looked up only once a group names a
    // handle: most objects brought keep none, and a paste brings them by the hundred thousand.
    std::optional<Handle> made_for(Handle h) {
        if (!made_) {
            made_.emplace();
            made_->reserve(made_pairs_.size());
            for (const auto& [source, to] : made_pairs_) made_->emplace(source.value(), to);
        }
        if (auto it = made_->find(h.value()); it != made_->end()) return it->second;
        return std::nullopt;
    }
    // The named record of the other file that the handle names: one its kept data names, or one
    // read with that handle (a block's record).
    std::optional<Identity> record_of(Handle h) {
        if (!from_.file) return std::nullopt;
        if (auto r = from_.file->refs.find(h); r != from_.file->refs.end()) return r->second;
        if (!records_read_) {
            records_read_.emplace();
            for (const auto& [key, handle] : from_.file->handles) {
                if (auto id = named_identity(key)) records_read_->emplace(handle.value(), std::move(*id));
            }
        }
        if (auto it = records_read_->find(h.value()); it != records_read_->end()) return it->second;
        return std::nullopt;
    }
    // A block brought under another name is named by that one here.
    Identity renamed(Identity id) const {
        const auto tables = record_tables(Drawing::Named::Block);
        if (std::find(tables.begin(), tables.end(), id.first) == tables.end()) return id;
        if (auto it = blocks_as_.find(id.second); it != blocks_as_.end()) id.second = it->second;
        return id;
    }
    // A handle of its own that the writer follows to the record of that name; one per record.
    std::optional<Handle> handle_for(const Identity& id) {
        if (auto it = by_id_.find(id); it != by_id_.end()) return it->second;
        auto h = target_.next_handle.take();
        while (h && target_.space_of(*h)) h = target_.next_handle.take();
        if (!h) return std::nullopt;
        by_id_.emplace(id, *h);
        named_.emplace(*h, id);
        return *h;
    }

    Drawing& target_;
    const KeptData& from_;
    std::unordered_map<std::string, std::string> blocks_as_;  // identity names, there -> here
    std::span<const std::pair<Handle, Handle>> made_pairs_;
    std::optional<std::unordered_map<std::uint64_t, Handle>> made_;
    std::optional<std::unordered_map<std::uint64_t, Identity>> records_read_;
    std::map<Identity, Handle> by_id_;
    std::map<Handle, Identity> named_;
};

}  // namespace

void Drawing::bring_kept(const KeptData& from, std::span<const std::pair<Handle, Handle>> made,
                         std::span<const BroughtRecord> records) {
    // Only the records this call brings are turned: a record of that name kept here stays as it is.
    std::vector<Identity> brought_ids;
    for (const BroughtRecord& r : records) {
        for (std::string_view table : record_tables(r.kind)) {
            Identity id{std::string(table), identity_name(r.to)};
            if (!foreign || !foreign->by_name.contains(id)) brought_ids.push_back(std::move(id));
        }
    }
    carry_kept(from, made);
    carry_kept_records(from, records);
    // One for objects and records: a record named by both is given one handle here.
    BroughtHandles brought(*this, from, records, made);
    if (kept_copies) {
        std::shared_ptr<KeptCopies> next;
        for (const auto& [source, to] : made) {
            const auto it = kept_copies->find(to);
            if (it == kept_copies->end() || !kept_names_handles(*it->second)) continue;
            auto edited = std::make_shared<ForeignExtra>(*it->second);
            if (!brought.apply(*edited)) continue;
            if (!next) next = std::make_shared<KeptCopies>(*kept_copies);
            next->insert_or_assign(to, std::move(edited));
        }
        if (next) kept_copies = std::move(next);
    }
    std::shared_ptr<Foreign> next;
    if (foreign) {
        for (const Identity& id : brought_ids) {
            const auto it = foreign->by_name.find(id);
            if (it == foreign->by_name.end() || !kept_names_handles(it->second)) continue;
            ForeignExtra edited = it->second;
            if (!brought.apply(edited)) continue;
            // Shared with the drawings undo keeps: changed in a copy of its own.
            if (!next) next = std::make_shared<Foreign>(*foreign);
            next->by_name.insert_or_assign(id, std::move(edited));
        }
    }
    if (brought.named().empty() && !next) return;
    if (!next) next = foreign ? std::make_shared<Foreign>(*foreign) : std::make_shared<Foreign>();
    brought.name_in(*next);
    foreign = std::move(next);
}

std::shared_ptr<Foreign> Drawing::foreign_to_write() const {
    if (!kept_copies || kept_copies->empty()) return foreign;
    auto out = foreign ? std::make_shared<Foreign>(*foreign) : std::make_shared<Foreign>();
    for (const auto& [h, x] : *kept_copies) out->by_handle.insert_or_assign(h, *x);
    return out;
}

std::optional<std::string> Drawing::kept_table_block(const entity::Entity& table) const {
    if (!foreign || foreign->table_blocks.empty()) return std::nullopt;
    const auto it = foreign->table_blocks.find(table.handle);
    if (it == foreign->table_blocks.end() || !foreign->unchanged(table)) return std::nullopt;
    if (text_styles != foreign->text_styles_as_read || table_styles != foreign->table_styles_as_read) return std::nullopt;
    const auto kept = block(it->second);
    if (!kept) return std::nullopt;
    return kept->name;
}

void Drawing::rename_kept_layer_refs(std::string_view from, std::string_view to) {
    if (identity_name(from) == identity_name(to)) return;
    if (kept_copies) {
        std::shared_ptr<KeptCopies> next;
        for (const auto& [h, x] : *kept_copies) {
            if (!xdata_names_layer(x->xdata, from)) continue;
            auto edited = std::make_shared<ForeignExtra>(*x);
            rename_xdata_layer(edited->xdata, from, to);
            if (!next) next = std::make_shared<KeptCopies>(*kept_copies);
            next->insert_or_assign(h, std::move(edited));
        }
        if (next) kept_copies = std::move(next);
    }
    if (!foreign || !foreign->names_layer(from)) return;
    // Shared with the drawings undo keeps: changed in a copy of its own.
    auto kept = std::make_shared<Foreign>(*foreign);
    kept->rename_layer_refs(from, to);
    foreign = std::move(kept);
}

void Drawing::carry_kept(const KeptData& from, std::span<const std::pair<Handle, Handle>> made,
                         const brivok_geom::Mat3& placed) {
    const bool here = from.copies == kept_copies && from.file == foreign;
    carry_kept(from, made);
    if (placed == brivok_geom::Mat3::identity() || !kept_copies) return;
    std::vector<Handle> to;
    to.reserve(made.size());
    for (const auto& pair : made) {
        // Only what was carried: an object kept under its own handle is where it was read.
        if ((!here || pair.first != pair.second) && kept_copies->contains(pair.second)) to.push_back(pair.second);
    }
    transform_kept(to, placed);
}

void Drawing::transform_kept(std::span<const Handle> moved, const brivok_geom::Mat3& m) {
    if (moved.empty() || m == brivok_geom::Mat3::identity()) return;
    if (kept_copies) {
        std::shared_ptr<KeptCopies> next;
        for (Handle h : moved) {
            const auto it = kept_copies->find(h);
            if (it == kept_copies->end() || !xdata_follows_transform(it->second->xdata)) continue;
            auto edited = std::make_shared<ForeignExtra>(*it->second);
            transform_xdata(edited->xdata, m);
            if (!next) next = std::make_shared<KeptCopies>(*kept_copies);
            next->insert_or_assign(h, std::move(edited));
        }
        if (next) kept_copies = std::move(next);
    }
    if (!foreign) return;
    const auto follows = [&](Handle h) {
        const auto it = foreign->by_handle.find(h);
        return it != foreign->by_handle.end() && xdata_follows_transform(it->second.xdata);
    };
    if (std::none_of(moved.begin(), moved.end(), follows)) return;
    // Shared with the drawings undo keeps: changed in a copy of its own.
    auto kept = std::make_shared<Foreign>(*foreign);
    for (Handle h : moved)
        if (auto it = kept->by_handle.find(h); it != kept->by_handle.end()) transform_xdata(it->second.xdata, m);
    foreign = std::move(kept);
}

void Drawing::rename_kept(Named kind, std::string_view from, std::string_view to) {
    if (identity_name(from) == identity_name(to)) return;
    if (kind == Named::Layer) rename_kept_layer_refs(from, to);
    if (!foreign) return;
    const auto tables = record_tables(kind);
    const bool active = kind == Named::Layout && foreign->active_layout && tables::same_name(*foreign->active_layout, from);
    if (!active && std::none_of(tables.begin(), tables.end(), [&](std::string_view t) { return foreign->keeps(t, from); }))
        return;
    // Shared with the drawings undo keeps: changed in a copy of its own.
    auto kept = std::make_shared<Foreign>(*foreign);
    for (std::string_view t : tables) kept->rename(t, from, to);
    if (active) kept->active_layout = std::string(to);
    foreign = std::move(kept);
}

void Drawing::forget_kept(Named kind, std::string_view name) {
    if (!foreign) return;
    const auto tables = record_tables(kind);
    const bool active = kind == Named::Layout && foreign->active_layout && tables::same_name(*foreign->active_layout, name);
    if (!active && std::none_of(tables.begin(), tables.end(), [&](std::string_view t) { return foreign->keeps(t, name); }))
        return;
    // Shared with the drawings undo keeps: changed in a copy of its own.
    auto kept = std::make_shared<Foreign>(*foreign);
    for (std::string_view t : tables) kept->forget(t, name);
    if (active) kept->active_layout.reset();
    foreign = std::move(kept);
}

namespace {

// The identities of the records of one kind that `before` holds and `now` does not, added to
// `gone`.
template <class Rows, class NameOf>
void gone_of(Drawing::Named kind, const Rows& before, const Rows& now, NameOf name_of, std::vector<Identity>& gone) {
    if (before.empty()) return;
    // Most commands leave a table as it was: no names to gather then.
    if (std::equal(before.begin(), before.end(), now.begin(), now.end(),
                   [&](const auto& a, const auto& b) { return name_of(a) == name_of(b); }))
        return;
    std::unordered_set<std::string> held;
    for (const auto& r : now) held.insert(identity_name(name_of(r)));
    for (const auto& r : before) {
        std::string id = identity_name(name_of(r));
        if (held.contains(id)) continue;
        for (std::string_view t : record_tables(kind)) gone.emplace_back(std::string(t), id);
    }
}

}  // namespace

void Drawing::forget_kept_app(Named kind, std::string_view name, std::string_view app) {
    if (!foreign) return;
    const auto tables = record_tables(kind);
    if (std::none_of(tables.begin(), tables.end(), [&](std::string_view t) { return foreign->keeps_app(t, name, app); }))
        return;
    // Shared with the drawings undo keeps: changed in a copy of its own.
    auto kept = std::make_shared<Foreign>(*foreign);
    for (std::string_view t : tables) kept->forget_app(t, name, app);
    foreign = std::move(kept);
}

bool Drawing::forget_kept_of_gone(const Drawing& before) {
    auto kept = kept_without_gone(before);
    if (!kept) return false;
    foreign = std::move(kept);
    return true;
}

std::shared_ptr<Foreign> Drawing::kept_without_gone(const Drawing& before) const {
    if (!foreign || (foreign->by_name.empty() && foreign->refs.empty() && foreign->handles.empty() && !foreign->active_layout))
        return nullptr;
    using N = Named;
    std::vector<Identity> gone;
    auto name = [](const auto& r) -> std::string_view { return r.name; };
    gone_of(N::Layer, before.layers, layers, name, gone);
    gone_of(N::Linetype, before.linetypes, linetypes, name, gone);
    gone_of(N::TextStyle, before.text_styles, text_styles, name, gone);
    gone_of(N::DimStyle, before.dim_styles, dim_styles, name, gone);
    gone_of(N::MLeaderStyle, before.mleader_styles, mleader_styles, name, gone);
    gone_of(N::TableStyle, before.table_styles, table_styles, name, gone);
    gone_of(N::MLineStyle, before.mline_styles, mline_styles, name, gone);
    gone_of(N::Block, before.blocks, blocks, [](const auto& b) -> std::string_view { return b.first; }, gone);
    gone_of(N::Layout, before.layouts, layouts, name, gone);
    gone_of(N::View, before.views, views, name, gone);
    gone_of(N::Ucs, before.ucss, ucss, name, gone);
    gone_of(N::Group, before.groups, groups, name, gone);
    gone_of(N::VportConfig, before.vport_configs, vport_configs, name, gone);
    // The tiling in use is written whether or not the drawing holds it.
    std::erase_if(gone, [](const Identity& id) { return id.first == "VPORT" && id.second == "*ACTIVE"; });
    const Identity active_id{"NOD/ACAD_LAYOUT", foreign->active_layout ? identity_name(*foreign->active_layout) : ""};
    const bool active = foreign->active_layout && std::ranges::find(gone, active_id) != gone.end();
    if (!active && !foreign->keeps_any(gone)) return nullptr;
    // Shared with the drawings undo keeps: changed in a copy of its own.
    auto kept = std::make_shared<Foreign>(*foreign);
    kept->forget(gone);
    if (active) kept->active_layout.reset();
    return kept;
}

}  // namespace brivok_doc
