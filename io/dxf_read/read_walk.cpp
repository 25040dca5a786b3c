// The walk over the sections in file order, and the steps after it: the layouts built, the
// block contents and the entities placed, the objects applied, the records looked at again
// (modeler data, images, multilines) and the round trip captured.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/anno_scale.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_kinds/text.hpp"
#include "io/dxf_read/blocks.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/layouts.hpp"
#include "io/dxf_read/modeler_data.hpp"
#include "io/dxf_read/names.hpp"
#include "io/dxf_read/read_steps.hpp"
#include "io/dxf_read/sequence.hpp"
#include "io/dxf_read/state.hpp"
#include "io/dxf_read/tables.hpp"
#include "render/dim/dimension.hpp"
#include "render/dim/text.hpp"

namespace brivok_io::dxf_read::internal {

namespace gc = brivok_dxf::gc;

using brivok_doc::Drawing;
using brivok_doc::entity::describe;
using brivok_doc::entity::Entity;
using Type = brivok_doc::entity::EntityKind::Type;
using brivok_doc::store::EntityStore;

namespace {


// The items of the ENTITIES section, kept in file order as they are read, each with its owner
// and its paper-space flag, and placed once the layouts exist: into model space, or into the
// layout of its owner. Owners are resolved through the block records known while the section is
// read; should the block records change afterwards (a TABLES section after ENTITIES), placing
// resolves every item again.
class SectionItems final : public ItemSink {
public:
    SectionItems(Rx& rx, Drawing& d) : rx_(rx), d_(d), changes_(rx.block_record_changes) {
        owners_.push_back(Owner{});  // id 0: no owner
    }

    void add(std::optional<std::string_view> owner, bool paper, std::shared_ptr<Entity> e) override {
        const std::uint32_t id = owner ? owner_id(*owner) : 0;
        tags_.push_back(id << 1 | (paper ? 1u : 0u));
        items_.push_back(std::move(e));
        if (paper) paper_flagged_.store(true, std::memory_order_relaxed);
    }
    void expect(std::size_t n) override {
        tags_.reserve(tags_.size() + n);
        items_.reserve(items_.size() + n);
        // Filled on one thread (`open`, `add`): the pages made ready side by side first.
        populate_room(tags_);
        populate_room(items_);
    }
    bool open(std::size_t n) override {
        open_at_ = items_.size();
        // The room's fresh pages are made present side by side first: its million places are
        // filled in before any item goes in, and page by page on one thread that takes longer
        // than giving the items their handles, which waits for it.
        if (n >= kRoomSideBySide) {
            constexpr std::size_t pieces = 4;
            brivok_base::parallel_tasks(pieces, [&](std::size_t k) {
                populate_piece(tags_, n, k, pieces);
                populate_piece(items_, n, k, pieces);
            });
        }
        tags_.resize(open_at_ + n);
        items_.resize(open_at_ + n);
        return true;
    }
    std::unique_ptr<Putter> putter() override { return std::make_unique<Put>(*this); }
    void close(std::size_t m) override {
        tags_.resize(open_at_ + m);
        items_.resize(open_at_ + m);
    }

    // Places every item, once the layouts exist. True when it put model space's store together
    // of them and saw no entity of an unknown kind and no image among them.
    bool place(const Placement& place, NameIndex<std::vector<brivok_doc::tables::Layer>>& layers) {
        bool model_known = false;
        if (rx_.block_record_changes != changes_) {
            for (std::size_t id = 1; id < owners_.size(); ++id) owners_[id] = resolve(owner_keys_[id - 1]);
        }
        // Model space first, then paper space, each in file order. With no item flagged as in
        // paper space and no owner a paper-space block, no item is in paper space: the items are
        // not gone through, on one thread, on the way to the model's store.
        std::vector<std::size_t> paper;
        const bool paper_owners = std::any_of(owners_.begin(), owners_.end(), [](const Owner& o) { return o.paper; });
        if (paper_owners || paper_flagged_.load(std::memory_order_relaxed)) {
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (in_paper(tags_[i])) paper.push_back(i);
        }
        std::vector<std::string> used;
        std::optional<EntityStore> built;
        std::vector<std::shared_ptr<const Entity>> model;
        std::vector<std::shared_ptr<const Entity>>& to_model = paper.empty() ? items_ : model;
        if (paper.empty() && d_.model.empty() && !items_.empty()) {
            // The usual case, every item into an empty model space: the layers the items use are
            // read in the store's own pass over the entities, which lie all over memory.
            LayersUsed look;
            // The list's million moved-from entries go on a thread beside the rest of the read.
            std::vector<std::shared_ptr<const Entity>> spent;
            built = EntityStore::of(items_, &look, &spent);
            if (!spent.empty())
                rx_.letting_go_items = brivok_base::let_go_beside(std::make_shared<std::vector<std::shared_ptr<const Entity>>>(std::move(spent)));
            model_known = built && !look.odd_kinds();
            used = built ? look.take() : layers_used(std::span<const std::shared_ptr<const Entity>>(items_));
        } else {
            // The layers are found while model space's store is built of its items. The store
            // either takes every entity or none (the list stays whole when the memory runs out),
            // so none is freed while the layers are read. Their room is not cleared first: the
            // parts write it side by side, page faults and all.
            const std::size_t count = items_.size();
            std::unique_ptr<const Entity*[]> room(new const Entity*[count]);
            const std::span<const Entity* const> entities(room.get(), count);
            const std::size_t parts = std::clamp<std::size_t>(count >> 16, 1, brivok_base::hardware_threads());
            brivok_base::parallel_tasks(parts, [&](std::size_t k) {
                for (std::size_t i = count * k / parts; i < count * (k + 1) / parts; ++i) room[i] = items_[i].get();
            });
            if (!paper.empty()) {
                model.reserve(items_.size() - paper.size());
                for (std::size_t i = 0, p = 0; i < items_.size(); ++i) {
                    if (p < paper.size() && paper[p] == i) ++p;
                    else model.push_back(std::move(items_[i]));
                }
            }
            brivok_base::parallel_tasks(2, [&](std::size_t t) {
                if (t == 1) used = layers_used(entities);
                else if (d_.model.empty() && !to_model.empty()) built = EntityStore::of(to_model);
            });
        }
        ensure_layers(used, layers);
        if (built) d_.model = std::move(*built);
        else push_each(d_.model, to_model);
        place_paper(place, paper);
        items_ = {};
        tags_ = {};
        return model_known;
    }

private:
    template <class T>
    static void populate_room(std::vector<T>& v) {
        if (v.capacity() > v.size()) brivok_base::populate_pages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
    }
    // Piece k of `pieces` of the room for `n` more values past the end of `v` (reserved before).
    template <class T>
    static void populate_piece(std::vector<T>& v, std::size_t n, std::size_t k, std::size_t pieces) {
        n = std::min(n, v.capacity() - v.size());
        brivok_base::populate_pages_here(v.data() + v.size() + n * k / pieces, (n * (k + 1) / pieces - n * k / pieces) * sizeof(T));
    }
    static constexpr std::size_t kRoomSideBySide = std::size_t{1} << 16;

    struct Owner {
        std::string block;  // the block record's name in ASCII upper case; empty when unknown
        bool known = false;
        bool paper = false;
    };

    bool in_paper(std::uint32_t tag) const { return (tag & 1) != 0 || owners_[tag >> 1].paper; }

    // The layers of a list's entities in order of first use: each part's in its order, the parts
    // looked at side by side, then joined in list order.
    class LayersUsed final : public EntityStore::EntityLook {
    public:
        void parts(std::size_t n) override { parts_.assign(n, Part{}); }
        void entity(std::size_t k, const Entity& e) override {
            parts_[k].see(e.common.layer);
            const auto type = e.kind.type();
            parts_[k].odd = parts_[k].odd || type == Type::Unknown || type == Type::Image;
        }
        // Some entity looked at is of an unknown kind or an image.
        bool odd_kinds() const {
            return std::any_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.odd; });
        }
        std::vector<std::string> take() {
            std::vector<std::string> out;
            StrSet seen;
            for (Part& part : parts_)
                for (std::string& layer : part.names)
                    if (seen.insert(layer).second) out.push_back(std::move(layer));
            parts_.clear();
            return out;
        }

    private:
        // Lines of its own each: `recent` changes with every entity.
        struct alignas(64) Part {
            StrSet seen;
            std::vector<std::string> names;
            // The names met lately, in the set, by a cheap hash of their text: a drawing's
            // entities take turns among a few layers, and a look here is cheaper than the set's.
            static constexpr std::size_t kRecent = 128;
            std::array<const std::string*, kRecent> recent{};
            bool odd = false;
            void see(const std::string& layer) {
                std::size_t h = layer.size();
                for (std::size_t i = layer.size() < 4 ? 0 : layer.size() - 4; i < layer.size(); ++i)
                    h = h * 31 + static_cast<unsigned char>(layer[i]);
                const std::string*& slot = recent[h % kRecent];
                if (slot != nullptr && *slot == layer) return;
                const auto [at, fresh] = seen.insert(layer);
                if (fresh) names.push_back(layer);
                slot = &*at;
            }
        };
        std::vector<Part> parts_;
    };

    // The same for a list on its own, by parts side by side.
    template <class Ptr>
    static std::vector<std::string> layers_used(std::span<const Ptr> items) {
        const std::size_t parts = std::clamp<std::size_t>(items.size() >> 16, 1, brivok_base::hardware_threads());
        LayersUsed look;
        look.parts(parts);
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            for (std::size_t i = items.size() * k / parts; i < items.size() * (k + 1) / parts; ++i) look.entity(k, *items[i]);
        });
        return look.take();
    }

    // The entities at the end of a store: a store built of them all when it is empty (the usual
    // case), else one by one.
    void append(EntityStore& dst, std::vector<std::shared_ptr<const Entity>>& list) {
        if (list.empty()) return;
        if (dst.empty()) {
            if (auto built = EntityStore::of(list)) {
                dst = std::move(*built);
                return;
            }
        }
        push_each(dst, list);
    }
    void push_each(EntityStore& dst, std::vector<std::shared_ptr<const Entity>>& list) {
        // Made here as changeable entities, and held by nobody else.
        for (auto& e : list) push_entity(dst, std::const_pointer_cast<Entity>(std::move(e)), d_, rx_);
        list = {};
    }

    Owner resolve(std::string_view key) const {
        Owner o;
        auto it = rx_.block_records_by_handle.find(key);
        if (it == rx_.block_records_by_handle.end()) return o;
        o.block = upper(it->second);
        o.known = true;
        o.paper = is_paper_block(o.block);
        return o;
    }

    // Runs of entities share their owner: the last one is remembered by its text as written
    // (and by the view it came in, which the reader gives again for the same text).
    struct LastOwner {
        std::string text;
        std::string_view view;
        std::uint32_t id = 0;
        // The id of the owner written as `t`, from `lookup(t)` when it is not the last one.
        template <class Lookup>
        std::uint32_t of(std::string_view t, Lookup&& lookup) {
            if (id != 0 && t.data() == view.data() && t.size() == view.size()) return id;
            view = t;
            if (id != 0 && t == text) return id;
            text.assign(t);
            id = lookup(t);
            return id;
        }
    };

    std::uint32_t owner_id(std::string_view text) {
        return last_owner_.of(text, [this](std::string_view t) { return owner_id_of(handle_key(t)); });
    }

    std::uint32_t owner_id_of(std::string key) {
        auto it = owner_ids_.find(key);
        if (it != owner_ids_.end()) return it->second;
        const auto id = static_cast<std::uint32_t>(owners_.size());
        owners_.push_back(resolve(key));
        owner_keys_.push_back(key);
        owner_ids_.emplace(std::move(key), id);
        return id;
    }

    // The layout an item of paper space goes to.
    const std::string& layout_of(std::uint32_t tag, const Placement& place) const {
        const Owner& o = owners_[tag >> 1];
        return o.known ? place.layout_for(o.block) : place.default_layout;
    }

    void place_paper(const Placement& place, const std::vector<std::size_t>& paper) {
        if (paper.empty()) return;
        const std::string& first = layout_of(tags_[paper.front()], place);
        const bool one = std::all_of(paper.begin(), paper.end(), [&](std::size_t i) { return layout_of(tags_[i], place) == first; });
        if (one) {
            EntityStore* s = place.layout_store(d_.layouts, first);
            if (s == nullptr) return;
            std::vector<std::shared_ptr<const Entity>> list;
            list.reserve(paper.size());
            for (std::size_t i : paper) list.push_back(std::move(items_[i]));
            append(*s, list);
            return;
        }
        for (std::size_t i : paper)
            if (EntityStore* s = place.layout_store(d_.layouts, layout_of(tags_[i], place)))
                push_entity(*s, std::const_pointer_cast<Entity>(std::move(items_[i])), d_, rx_);
    }

    // Puts items into the places opened for them; of the owners as `owner_id` does, the ids of
    // new ones given under the lock.
    class Put final : public Putter {
    public:
        explicit Put(SectionItems& s) : s_(s) {}
        void put(std::size_t i, std::optional<std::string_view> owner, bool paper, std::shared_ptr<Entity> e) override {
            const std::uint32_t id = owner ? owner_id(*owner) : 0;
            s_.tags_[s_.open_at_ + i] = id << 1 | (paper ? 1u : 0u);
            s_.items_[s_.open_at_ + i] = std::move(e);
            // Told once a putter: the flag is every putter's line.
            if (paper && !flagged_) {
                flagged_ = true;
                s_.paper_flagged_.store(true, std::memory_order_relaxed);
            }
        }

    private:
        std::uint32_t owner_id(std::string_view text) {
            return last_.of(text, [this](std::string_view t) {
                const std::lock_guard lock(s_.owners_lock_);
                return s_.owner_id_of(handle_key(t));
            });
        }
        SectionItems& s_;
        LastOwner last_;
        bool flagged_ = false;
    };

    Rx& rx_;
    Drawing& d_;
    std::uint64_t changes_;
    std::vector<Owner> owners_;
    std::vector<std::string> owner_keys_;
    StrMap<std::uint32_t> owner_ids_;
    std::vector<std::shared_ptr<const Entity>> items_;  // made here as changeable entities
    std::vector<std::uint32_t> tags_;  // owner id << 1 | paper-space flag, one per item
    std::atomic<bool> paper_flagged_{false};  // some item was given with the paper-space flag
    LastOwner last_owner_;
    std::size_t open_at_ = 0;  // where the places the last `open` made begin
    std::mutex owners_lock_;
};

// The layers viewports name by handle (group 331) first, then those their extended data names,
// each once with ASCII case ignored; a handle that names no layer is passed over. Done once the
// viewports are placed, so that a layer table after the entities still counts.
void apply_viewport_frozen_layers(Drawing& d, Rx& rx) {
    for (auto& [viewport, handles] : rx.viewport_frozen_refs) {
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;
        for (const std::string& h : handles) {
            const auto it = rx.layers_by_handle.find(h);
            if (it != rx.layers_by_handle.end() && seen.insert(brivok_base::ascii::lower(it->second)).second)
                names.push_back(it->second);
        }
        if (names.empty()) continue;
        (void)d.modify_entity(viewport, [&](Entity& e) {
            auto* v = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>();
            if (v == nullptr) return;
            for (std::string& n : v->frozenLayers)
                if (seen.insert(brivok_base::ascii::lower(n)).second) names.push_back(std::move(n));
            v->frozenLayers = std::move(names);
        });
    }
    rx.viewport_frozen_refs.clear();
}

// A dimension read without its measurement holds the bare measure of its points; files store the
// value its text shows, by its style's length factor, which is known only once the styles and its
// overrides are read.
void measure_bare_dimensions(Drawing& d, Rx& rx) {
    const auto by_style = [&d](Entity& e) {
        auto* dim = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>();
        if (dim == nullptr) return;
        const double m = brivok_render::dim::shown_value(dim->measurement, *dim, brivok_render::effective_dim_style(d, *dim));
        if (std::isfinite(m)) dim->measurement = m;
    };
    std::unordered_set<Handle> in_blocks;
    for (const Handle h : rx.bare_dimensions)
        if (!d.modify_entity(h, by_style)) in_blocks.insert(h);
    rx.bare_dimensions.clear();
    if (in_blocks.empty()) return;
    for (const auto& [name, block] : d.blocks) {
        std::vector<Handle> held;
        for (const Handle h : in_blocks)
            if (block->entities.contains(h)) held.push_back(h);
        if (held.empty()) continue;
        brivok_doc::tables::Block* own = d.block_mut(name);
        for (const Handle h : held) {
            (void)own->entities.modify(h, by_style);
            in_blocks.erase(h);
        }
        if (in_blocks.empty()) return;
    }
}

// Raises the counter past every record handle of the file (the HEADER section holds none, only
// the seed), so that handles given to records without one never take a handle that a later
// record carries; and tells the handle book the largest of them.
void note_file_handles(const std::vector<Section>& sections, brivok_doc::HandleCounter& counter, HandleBook& book,
                       const OutOfLine* body) {
    HandleNotes notes;
    const bool noted = body != nullptr && body->rest_handles;
    for (const Section& s : sections) {
        notes.groups += s.tags.size();
        if (s.name == "HEADER" || noted) continue;
        // A long section in parts side by side: what the parts note does not depend on the order.
        const std::span<const brivok_dxf::Tag> tags = s.tags;
        const std::size_t parts = std::clamp<std::size_t>(tags.size() >> 17, 1, brivok_base::hardware_threads());
        std::vector<HandleNotes> found(parts);
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            std::string buf;
            for (std::size_t i = tags.size() * k / parts; i < tags.size() * (k + 1) / parts; ++i) {
                const brivok_dxf::Tag& t = tags[i];
                if (t.code != gc::kHandle && t.code != gc::kStyleHandle) continue;
                if (auto v = file_handle_of(t, buf)) found[k].note(*v);
            }
        });
        for (const HandleNotes& f : found) notes.add(f);
    }
    if (noted) notes.add(*body->rest_handles);
    if (body != nullptr) notes.add(body->handles);
    // Noting each handle raises the counter past the largest one noted.
    if (notes.raise) HandleBook::note(counter, *notes.raise);
    book.prepare(notes.max, notes.groups);
}

// The sections as the image and multiline steps take them. Of BLOCKS and ENTITIES those steps
// look at the IMAGE and MLINE records alone: a long such section that holds none (found side by
// side) is given to them empty rather than walked record by record on one thread. `mlines`: some
// such section holds an MLINE record. The section `plain` (when given) is known to hold none.
std::vector<Section> for_images_and_mlines(const std::vector<Section>& sections, bool& mlines, const Section* plain = nullptr) {
    std::vector<Section> out = sections;
    mlines = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        Section& s = out[i];
        if (s.name != "BLOCKS" && s.name != "ENTITIES") continue;
        const std::span<const brivok_dxf::Tag> tags = s.tags;
        if (&sections[i] == plain) {
            if (tags.size() >= (std::size_t{1} << 16)) s.tags = {};
            continue;
        }
        const std::size_t parts = std::clamp<std::size_t>(tags.size() >> 16, 1, brivok_base::hardware_threads());
        std::atomic<bool> image{false}, mline{false};
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            for (std::size_t i = tags.size() * k / parts; i < tags.size() * (k + 1) / parts; ++i) {
                // As those steps tell a record's type: by the stored text of its group 0.
                if (tags[i].code != gc::kType) continue;
                const std::string_view type = tags[i].value.text();
                if (type == describe(Type::Image).dxf_name) image.store(true, std::memory_order_relaxed);
                else if (type == describe(Type::MLine).dxf_name) mline.store(true, std::memory_order_relaxed);
                else continue;
                if (image.load(std::memory_order_relaxed) && mline.load(std::memory_order_relaxed)) return;
            }
        });
        mlines = mlines || mline.load();
        if (!image.load() && !mline.load() && tags.size() >= (std::size_t{1} << 16)) s.tags = {};
    }
    return out;
}


// What the walk gathers for the steps after it.
struct Walked {
    Objects objects;
    std::vector<BlockEntry> blocks;
    std::vector<LayoutEntry> layout_entries;
    std::unique_ptr<SectionItems> items;
};

// The sections in file order; false when the body read from its text failed (the read is then
// taken the usual way).
bool walk(const std::vector<Section>& sections, Drawing& d, Rx& rx, Walked& walked, OutOfLine* body) {
    for (const Section& s : sections)
        if (s.name == "OBJECTS") {
            ext::plot_style_names(s.tags, rx);
            break;
        }

    bool body_read = false;
    for (const Section& s : sections) {
        if (body != nullptr && !body_read && (s.name == "BLOCKS" || s.name == "ENTITIES")) {
            body_read = true;
            if (!read_body_runs(*body, rx)) {
                body->failed = true;
                return false;
            }
            note_file_handles(sections, d.next_handle, rx.handles, body);
        }
        if (s.name == "HEADER") {
            header_section(s.tags, d);
        } else if (s.name == "TABLES") {
            tables(s.tags, d, rx);
        } else if (s.name == "BLOCKS") {
            // A read out of line reads every block section side by side, so that reading both ways
            // compares the two.
            blocks_section(s.tags, d, rx, walked.blocks, body != nullptr ? 1 : kManyBlocks);
        } else if (s.name == "ENTITIES") {
            // Every ENTITIES section of a damaged file adds its entities, in file order.
            if (!walked.items) walked.items = std::make_unique<SectionItems>(rx, d);
            if (body != nullptr && &s == body->section) {
                body->broken = hand_entity_runs(std::move(body->runs), d, rx, *walked.items, body->kept);
            } else {
                parse_entities(s.tags, d, rx, *walked.items);
            }
        } else if (s.name == "OBJECTS") {
            for (RecordCursor cur(s.tags); !cur.done(); cur.advance()) {
                const RecordView& r = cur.current();
                if (r.type == "LAYOUT") layout_object(r.tags, walked.layout_entries, walked.objects);
                else ext::collect_object(r.type, r.tags, walked.objects);
            }
        }
    }
    return true;
}

// Block entries from this many on are let go beside the rest of the read (see place_entities).
constexpr std::size_t kManyBlocks = 1024;

// The block contents and the entities placed into the layouts `place` gives.
// True when model space is known to hold no entity of an unknown kind and no image (see
// `SectionItems::place`).
bool place_entities(Walked& walked, Drawing& d, Rx& rx, const Placement& place) {
    NameIndex layers(d.layers);
    place_blocks(walked.blocks, d, rx, place, layers);
    // What the walk read, once placed, goes on a thread of its own where it is much: a large
    // drawing's tens of thousands of block entries, freed one by one, held this thread up alone.
    if (walked.blocks.size() >= kManyBlocks) brivok_base::let_go_value_left_running(std::move(walked.blocks));
    walked.blocks.clear();
    bool model_known = false;
    if (walked.items) {
        model_known = walked.items->place(place, layers);
        walked.items.reset();
    }
    return model_known;
}

// What the objects give the placed entities and the drawing.
void apply_objects(Objects& objects, Drawing& d, Rx& rx, const Placement& place) {
    ext::apply_sort_tables(d, objects, rx, place);
    apply_viewport_frozen_layers(d, rx);

    ext::apply_table_styles_and_constraints(d, objects, rx);
    if (!objects.scales.empty()) {
        d.anno_scales = objects.scales;
    } else if (d.header.is_metric()) {
        d.anno_scales = brivok_doc::anno::metric_scales();
    }
    ext::apply_current_anno_scale(d, objects);
    ext::apply_annotation_to_mleaders(d, objects, rx);
    apply_layout_views(d, objects);
    ext::apply_groups_and_associations(d, objects, rx);
    ext::apply_wipeout_frame(d, objects);
    ext::apply_dimension_variables(d, objects);
    measure_bare_dimensions(d, rx);
    objects = Objects();
}

// The handle counter past the seed the objects give, else past $HANDSEED.
void raise_to_seed(Drawing& d, std::optional<std::uint64_t> seed) {
    if (!seed) {
        if (const auto* hs = d.header.get("HANDSEED"); hs != nullptr && hs->if_text() != nullptr)
            if (auto h = brivok_doc::Handle::parse_hex(*hs->if_text())) seed = h->value();
    }
    if (seed) d.next_handle.raise_to(*seed);
}

// Layer 0, which every drawing holds, made when the file has none.
void ensure_layer_zero(Drawing& d) {
    bool has_zero = false;
    for (const auto& l : d.layers)
        if (l.name == "0") {
            has_zero = true;
            break;
        }
    if (!has_zero) d.layers.insert(d.layers.begin(), brivok_doc::tables::Layer());
}

// The steps that look at the records again after the walk: the modeler data, the images and
// the multilines, and the round-trip capture. A body read from its text is seen through the
// records kept of it; last the damage kept is noted. With `measure`, the model space is measured
// beside the capture: the capture sets only the drawing's kept store (at its end), which
// measuring never looks at, and nothing after it changes what measuring looks at.
void look_again(const std::vector<Section>& sections, Drawing& d, const OutOfLine* body, std::optional<std::uint64_t> seed,
                Warnings& w, std::optional<brivok_doc::extents::StoreMeasure>* measure, bool model_known) {
    std::vector<Section> later;
    const Section* plain = nullptr;  // the body's kept groups, where its runs met no image or multiline
    if (body != nullptr) {
        later = sections;
        const auto at = static_cast<std::size_t>(body->section - sections.data());
        later[at].tags = body->kept;
        if (!body->images_or_mlines) plain = &later[at];
    }
    const std::vector<Section>& after = body != nullptr ? later : sections;
    take_modeler_data(after, d);
    bool mlines = false;
    const std::vector<Section> looked = for_images_and_mlines(after, mlines, plain);
    ext::resolve_images(looked, d);
    // With no multiline in the file, the multiline step changes nothing but the drawing's
    // multiline styles, which neither the capture nor measuring looks at: they then run side by side.
    if (mlines) ext::resolve_mlines(looked, d);

    raise_to_seed(d, seed);
    ensure_layer_zero(d);

    // The capture, which finds the entities of unknown kinds that the look for damage then goes
    // through, and beside it the multiline step where that changes only styles, and measuring.
    std::size_t damaged = 0;
    const bool mlines_beside = !mlines;
    const std::size_t tasks = 1 + (mlines_beside ? 1 : 0) + (measure != nullptr ? 1 : 0);
    brivok_base::parallel_tasks(tasks, [&](std::size_t t) {
        if (t == 0) {
            std::vector<const brivok_doc::entity::Entity*> unknowns;
            ext::capture_round_trip(after, d, &unknowns, model_known);
            damaged = kept_damage_of_foreign(d) + kept_damage_of_entities(unknowns);
        } else if (t == 1 && mlines_beside) {
            ext::resolve_mlines(looked, d, false);
        } else {
            // The counts come with the measure's walk; the summary of an opened drawing takes them.
            brivok_doc::extents::StoreMeasure m;
            m.counts.assign(brivok_doc::entity::EntityKind::kCount, 0);
            m.box = brivok_doc::extents::store_extents(d, d.model, m.counts, &m.but_dimensions);
            *measure = std::move(m);
        }
    });
    note_kept_damage(damaged, w);
}

}  // namespace

// The file handle a group 5 or 105 gives, when it is one.
std::optional<std::uint64_t> file_handle_of(const brivok_dxf::Tag& t, std::string& buf) {
    auto h = parse_handle(text_view(t, buf));
    if (!h || !brivok_doc::Handle::from_file(h->value())) return std::nullopt;
    return h->value();
}


std::expected<Drawing, ReadError> read_sections(const std::vector<Section>& sections, Warnings& w, OutOfLine* body,
                                                std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    if (measure != nullptr) measure->reset();
    Drawing d = Drawing::new_imperial();
    d.layouts.clear();
    Rx rx;
    if (body == nullptr) note_file_handles(sections, d.next_handle, rx.handles, nullptr);
    Walked walked;
    if (!walk(sections, d, rx, walked, body)) return d;
    current_plot_style(d.header, rx);
    header_domains(d.header, w);

    const std::optional<std::uint64_t> seed = ext::handle_seed(walked.objects);
    const Placement place = build_layouts(walked.layout_entries, d, rx);
    const bool model_known = place_entities(walked, d, rx, place);
    dxf_kinds::settle_attrib_layers(d);
    apply_objects(walked.objects, d, rx, place);
    header_arrows(d);
    // The steps from here to the capture change entities' values, never their kinds, and add none
    // to model space.
    look_again(sections, d, body, seed, w, measure, model_known);
    if (rx.handles.exhausted()) return std::unexpected(ReadError::handles());
    return d;
}

}  // namespace brivok_io::dxf_read::internal
