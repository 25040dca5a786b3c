#include "io/dxf_raw/capture.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_raw/as_read.hpp"
#include "io/dxf_raw/keys.hpp"
#include "io/dxf_raw/scan.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

namespace {

using brivok_doc::Handle;
using brivok_dxf::Section;
using brivok_doc::entity::Entity;
using KindType = brivok_doc::entity::EntityKind::Type;
using brivok_doc::entity::describe;

// Root dictionary entries the writer makes itself. The scale list is written from the model's
// scales every time; kept, it would only come back as foreign data on the next read. The image
// dictionaries are made only for images the model holds: without one, images are kept as
// unknown entities and their definitions must stay with them.
bool program_root_entry(std::string_view upped, bool images_modelled) {
    static constexpr std::array<std::string_view, 6> kOwned = {"ACAD_GROUP",        "ACAD_LAYOUT",
                                                                "ACAD_TABLESTYLE",   "ACAD_MLEADERSTYLE",
                                                                "ACAD_PLOTSTYLENAME", "ACAD_SCALELIST"};
    if (upped == "ACAD_IMAGE_DICT" || upped == "ACAD_IMAGE_VARS") return images_modelled;
    return upped.starts_with("BRIVOK") || std::find(kOwned.begin(), kOwned.end(), upped) != kOwned.end();
}

// A handle text as a number: its value when it is a hexadecimal number, else the number of its
// normal form among the other texts met. Two texts give the same key exactly when their normal
// forms are equal, so the capture compares handles without keeping their texts.
struct Key {
    std::uint64_t v = 0;
    enum : std::uint8_t { None, Number, Text } kind = None;

    explicit operator bool() const { return kind != None; }
    friend bool operator==(const Key&, const Key&) = default;
    // The value of a hexadecimal text, whatever its size.
    std::optional<std::uint64_t> any() const { return kind == Number ? std::optional(v) : std::nullopt; }
    // The value when it is a usable handle (1 to 2^48).
    std::optional<std::uint64_t> usable() const {
        return kind == Number ? dxf_raw::usable(v) : std::nullopt;
    }
};

struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept { return std::hash<std::uint64_t>{}(k.v) ^ k.kind; }
};

class KeyBook {
public:
    Key of(std::string_view text) {
        if (auto h = Handle::parse_hex(text)) return Key{h->value(), Key::Number};
        auto [it, fresh] = texts_.try_emplace(norm(text), texts_.size());
        return Key{it->second, Key::Text};
    }
    Key of(const std::optional<std::string>& text) { return text ? of(std::string_view(*text)) : Key{}; }

private:
    std::unordered_map<std::string, std::uint64_t> texts_;
};

// The head of a record with its handles as keys; reactors in a list shared by all heads.
struct KeyHead {
    Key handle, owner, xdict;
    std::uint32_t reactors_at = 0, reactors = 0;
};

struct Heads {
    std::vector<KeyHead> heads;
    std::vector<Key> reactors;

    std::span<const Key> reactors_of(const KeyHead& h) const { return std::span(reactors).subspan(h.reactors_at, h.reactors); }
};

KeyHead key_head(const Head& h, KeyBook& book, std::vector<Key>& reactors) {
    KeyHead k{book.of(h.handle), book.of(h.owner), book.of(h.xdict), static_cast<std::uint32_t>(reactors.size()),
              static_cast<std::uint32_t>(h.reactors.size())};
    for (const std::string& r : h.reactors) reactors.push_back(book.of(std::string_view(r)));
    return k;
}

// The records of every section of that name, in file order (a damaged file may repeat one).
std::vector<Record> records_of(std::span<const Section> sections, std::string_view name) {
    std::vector<Record> out;
    for (const Section& s : sections) {
        if (s.name != name) continue;
        std::vector<Record> part = split(s.tags);
        if (out.empty()) out = std::move(part);
        else out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
}

// The heads read side by side; those with a handle text that is not a number then keyed again
// in order through the book, as reading one head after another keys them.
Heads heads_of(std::span<const Record> records, KeyBook& book) {
    Heads out;
    const std::size_t n = records.size();
    // Its pages on every core: the blocks of many dimensions are hundreds of thousands of records.
    brivok_base::resize_populated(out.heads, n);
    struct Part {
        std::vector<Key> reactors;
        std::vector<std::size_t> texts;  // the heads to key through the book
    };
    const std::size_t parts = std::clamp<std::size_t>(n >> 14, 1, brivok_base::hardware_threads());
    std::vector<Part> found(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        Part& f = found[k];
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) {
            const Head h = head(records[i].body);
            bool text = false;
            auto key = [&](const std::optional<std::string>& t) -> Key {
                if (!t) return {};
                if (auto v = Handle::parse_hex(*t)) return Key{v->value(), Key::Number};
                text = true;
                return {};
            };
            KeyHead& kh = out.heads[i];
            kh.handle = key(h.handle);
            kh.owner = key(h.owner);
            kh.xdict = key(h.xdict);
            kh.reactors_at = static_cast<std::uint32_t>(f.reactors.size());
            kh.reactors = static_cast<std::uint32_t>(h.reactors.size());
            for (const std::string& r : h.reactors) f.reactors.push_back(key(r));
            if (text) f.texts.push_back(i);
        }
    });
    std::size_t total = 0;
    for (const Part& f : found) total += f.reactors.size();
    out.reactors.reserve(total);
    for (std::size_t k = 0; k < parts; ++k) {
        const auto base = static_cast<std::uint32_t>(out.reactors.size());
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) out.heads[i].reactors_at += base;
        out.reactors.insert(out.reactors.end(), found[k].reactors.begin(), found[k].reactors.end());
    }
    for (const Part& f : found)
        for (std::size_t i : f.texts) {
            const Head h = head(records[i].body);
            KeyHead& kh = out.heads[i];
            kh.handle = book.of(h.handle);
            kh.owner = book.of(h.owner);
            kh.xdict = book.of(h.xdict);
            for (std::size_t j = 0; j < h.reactors.size(); ++j) out.reactors[kh.reactors_at + j] = book.of(std::string_view(h.reactors[j]));
        }
    return out;
}

// The handles of the kept objects, sorted: one number each rather than a node of a hash set.
class KeptSet {
public:
    KeptSet() = default;
    explicit KeptSet(std::vector<std::uint64_t> handles) : v_(std::move(handles)) { std::sort(v_.begin(), v_.end()); }
    bool contains(std::uint64_t h) const { return std::binary_search(v_.begin(), v_.end(), h); }

private:
    std::vector<std::uint64_t> v_;
};

// One application group of xdata is kept only when it is well formed: nothing but extended
// data after its 1001, braces of 1002 never closing more than they opened and ending balanced.
bool well_formed(std::span<const Tag> app) {
    long depth = 0;
    for (std::size_t i = 1; i < app.size(); ++i) {
        if (app[i].code < gc::kXdataString) return false;
        if (app[i].code != gc::kXdataControl) continue;
        std::string v = text_of(app[i]);
        std::string_view t = brivok_dxf::trim(v);
        if (t == "{") ++depth;
        else if (t == "}" && --depth < 0) return false;
    }
    return depth == 0;
}

ForeignExtra extra_with(std::string_view type, std::span<const Tag> body, bool entity, bool unknown,
                        const KeptSet& kept, Key xdict, std::span<const Key> reactors) {
    ForeignExtra out;
    auto kept_handle = [&](Key k) -> std::optional<Handle> {
        auto v = k.usable();
        if (v && kept.contains(*v)) return Handle(*v);
        return std::nullopt;
    };
    if (xdict) out.xdict = kept_handle(xdict);
    for (Key r : reactors)
        if (auto k = kept_handle(r)) out.reactors.push_back(*k);

    std::size_t x = 0;
    while (x < body.size() && body[x].code != gc::kXdataApp) ++x;
    // These kinds' ACAD data is written from the model (a block record's holds its units), so a
    // kept copy would bring back what was since changed.
    const bool acad_own =
        type == "DIMSTYLE" || type == "BLOCK_RECORD" || type == describe(KindType::Dimension).dxf_name;
    // Styles write their own annotative mark; an entity's goes back with its annotation scale data.
    const bool annotative_own = !entity || type == "BLOCK";
    while (x < body.size()) {
        std::size_t end = x + 1;
        while (end < body.size() && body[end].code != gc::kXdataApp) ++end;
        std::span<const Tag> app = body.subspan(x, end - x);
        x = end;
        const std::string name = up(text_of(app.front()));
        if (name.empty() || name == "BRIVOK" || (annotative_own && name == "ACADANNOTATIVE") || name == "ACCMTRANSPARENCY" ||
            name == "ACAECLAYERSTANDARD" || (acad_own && name == "ACAD"))
            continue;
        if (!well_formed(app)) continue;
        if (out.xdata.size() + app.size() > kMaxXdataGroups) continue;
        for (const Tag& t : app) out.xdata.push_back(raw(t));
    }
    if (unknown) return out;

    std::span<const Tag> common;
    std::size_t stop = 0;
    while (stop < body.size() && body[stop].code < gc::kXdataString) ++stop;
    if (entity) {
        std::size_t i = 0;
        while (i < stop && !(body[i].code == gc::kSubclass && brivok_dxf::trim(text_of(body[i])) == "AcDbEntity")) ++i;
        if (i < stop) {
            std::size_t e = i + 1;
            while (e < stop && body[e].code != gc::kSubclass) ++e;
            common = body.subspan(i + 1, e - i - 1);
        }
    } else if (type == "LAYER") {
        common = body.first(stop);
    } else {
        return out;
    }
    const Tag* c420 = nullptr;
    const Tag* c430 = nullptr;
    for (const Tag& t : common) {
        if (t.code == 420 && c420 == nullptr) c420 = &t;
        if (t.code == 430 && c430 == nullptr) c430 = &t;
        if (t.code == 284 || t.code == 347) out.groups.push_back(raw(t));
    }
    if (c420 != nullptr && c430 != nullptr) {
        std::string name = text_of(*c430);
        if (!brivok_dxf::trim(name).empty()) out.color_book.emplace(text_of(*c420), std::move(name));
    }
    return out;
}

// The entities of the drawing by handle, and whether each is of a kind the model does not know;
// of entities that share a handle the first counts (model space, the layouts in order, the
// blocks in name order). Model space and the layouts are asked through their own handle indexes,
// so a drawing of a million entities needs no second index of them.
class Kinds {
public:
    // `model_known`: model space holds no entity of an unknown kind and no image; only its
    // handles are read then, not its entities, which lie all over memory.
    Kinds(const brivok_doc::Drawing& d, bool model_known) : d_(d) {
        // Unknown entities and images, and the span of the handles, of model space in pieces of
        // chunks that the threads take as each gets free: the capture runs beside the model's
        // measure, which keeps every core busy, and a thread the system starts late then holds
        // the step up by a piece at most.
        const auto chunks = d.model.chunk_slices();
        const std::size_t pieces = (chunks.size() + kChunksAPiece - 1) / kChunksAPiece;
        struct Seen {
            std::vector<const Entity*> unknowns;
            bool images = false;
            std::uint64_t lo = UINT64_MAX, hi = 0;
        };
        std::vector<Seen> seen(pieces);
        auto look = [&](std::size_t k) {
            Seen& f = seen[k];
            for (std::size_t c = k * kChunksAPiece; c < std::min(chunks.size(), (k + 1) * kChunksAPiece); ++c) {
                if (!model_known)
                    for (const auto& e : chunks[c]->entities) {
                        if (e->kind.type() == Type::Unknown) f.unknowns.push_back(e.get());
                        if (e->kind.type() == Type::Image) f.images = true;
                    }
                for (const Handle x : chunks[c]->handles) {
                    f.lo = std::min(f.lo, x.value());
                    f.hi = std::max(f.hi, x.value());
                }
            }
        };
        // The handles alone lie together, a pass on this thread quicker than waiting for threads
        // beside the measure.
        if (model_known) {
            for (std::size_t k = 0; k < pieces; ++k) look(k);
        } else {
            brivok_base::parallel_each(pieces, look);
        }
        std::uint64_t model_lo = UINT64_MAX, model_hi = 0;
        for (Seen& f : seen) {
            unknowns_.insert(unknowns_.end(), f.unknowns.begin(), f.unknowns.end());
            images_ = images_ || f.images;
            model_lo = std::min(model_lo, f.lo);
            model_hi = std::max(model_hi, f.hi);
        }
        auto note = [this](const brivok_doc::store::EntityStore& store) {
            for (const auto& e : store) {
                if (e->kind.type() == Type::Unknown) unknowns_.push_back(e.get());
                images_ = images_ || e->kind.type() == Type::Image;
            }
        };
        for (const auto& l : d.layouts) note(l.entities);
        // The blocks, in name order, by parts side by side: their entities' handles and kinds,
        // and their unknown entities and images.
        std::vector<const brivok_doc::store::EntityStore*> stores;
        stores.reserve(d.blocks.size());
        for (const auto& [name, b] : d.blocks) stores.push_back(&b->entities);
        auto by_handle = [](const std::pair<std::uint64_t, bool>& a, const std::pair<std::uint64_t, bool>& b) { return a.first < b.first; };
        struct InBlocks {
            std::vector<std::pair<std::uint64_t, bool>> handles;
            std::vector<const Entity*> unknowns;
            bool images = false;
        };
        const std::size_t block_parts = std::clamp<std::size_t>(stores.size() / 64, 1, brivok_base::hardware_threads());
        std::vector<InBlocks> in_blocks(block_parts);
        brivok_base::parallel_tasks(block_parts, [&](std::size_t k) {
            InBlocks& f = in_blocks[k];
            for (std::size_t s = stores.size() * k / block_parts; s < stores.size() * (k + 1) / block_parts; ++s)
                for (const auto& e : *stores[s]) {
                    const bool unknown = e->kind.type() == Type::Unknown;
                    f.handles.emplace_back(e->handle.value(), unknown);
                    if (unknown) f.unknowns.push_back(e.get());
                    f.images = f.images || e->kind.type() == Type::Image;
                }
            // Sorted by handle, each part on its own thread; the parts are merged below.
            std::stable_sort(f.handles.begin(), f.handles.end(), by_handle);
        });
        std::vector<std::size_t> bound{0};
        for (InBlocks& f : in_blocks) {
            blocks_.insert(blocks_.end(), f.handles.begin(), f.handles.end());
            unknowns_.insert(unknowns_.end(), f.unknowns.begin(), f.unknowns.end());
            images_ = images_ || f.images;
            bound.push_back(blocks_.size());
        }
        // Sorted by handle; of entities that share one the first (in block order) counts, as the
        // merge keeps the earlier part's entries first.
        brivok_base::merge_sorted_parts(blocks_.begin(), bound, by_handle);
        blocks_.erase(std::unique(blocks_.begin(), blocks_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                      blocks_.end());
        mark_all(chunks, model_lo, model_hi);
    }

    // Whether the entity of the handle is of an unknown kind; none when no entity has it.
    std::optional<bool> unknown(std::uint64_t v) const {
        // With no entity of an unknown kind, only whether some entity has the handle is asked.
        if (!marked_.empty() && unknowns_.empty()) {
            if (!contains(v)) return std::nullopt;
            return false;
        }
        const Handle h(v);
        if (auto e = d_.model.get(h)) return e->kind.type() == Type::Unknown;
        for (const auto& l : d_.layouts)
            if (auto e = l.entities.get(h)) return e->kind.type() == Type::Unknown;
        const auto* b = in_block(v);
        if (b == nullptr) return std::nullopt;
        return b->second;
    }
    bool contains(std::uint64_t v) const {
        if (!marked_.empty()) {
            if (v < lo_ || v - lo_ >= marked_.size() * 64) return false;
            const std::uint64_t at = v - lo_;
            return (marked_[static_cast<std::size_t>(at >> 6)] >> (at & 63) & 1) != 0;
        }
        const Handle h(v);
        if (d_.model.contains(h)) return true;
        for (const auto& l : d_.layouts)
            if (l.entities.contains(h)) return true;
        return in_block(v) != nullptr;
    }
    // Some entity is an image.
    bool images() const { return images_; }
    // The entities of unknown kinds, in the order of `all_entities`.
    const std::vector<const Entity*>& unknowns() const { return unknowns_; }

private:
    using Type = brivok_doc::entity::EntityKind::Type;
    const std::pair<std::uint64_t, bool>* in_block(std::uint64_t v) const {
        auto it = std::lower_bound(blocks_.begin(), blocks_.end(), v, [](const auto& e, std::uint64_t x) { return e.first < x; });
        return it != blocks_.end() && it->first == v ? &*it : nullptr;
    }

    // Every entity's handle as one bit, when the handles lie close enough together for that
    // (as a file's do): the test most records of a large file are put to, asked of the stores'
    // indexes and the blocks' list in turn, costs a few cache misses each time.
    // `lo` and `hi`: the smallest and largest handle of model space's chunks.
    void mark_all(std::span<const brivok_doc::store::ChunkPtr> chunks, std::uint64_t lo, std::uint64_t hi) {
        std::size_t count = blocks_.size();
        if (!blocks_.empty()) {
            lo = std::min(lo, blocks_.front().first);
            hi = std::max(hi, blocks_.back().first);
        }
        count += static_cast<std::size_t>(d_.model.len());
        for (const auto& l : d_.layouts) {
            count += static_cast<std::size_t>(l.entities.len());
            for (const auto& e : l.entities) {
                lo = std::min(lo, e->handle.value());
                hi = std::max(hi, e->handle.value());
            }
        }
        // At most four bytes an entity.
        if (count == 0 || hi - lo >= 32 * static_cast<std::uint64_t>(count) + 4096) return;
        std::vector<std::uint64_t> words(static_cast<std::size_t>((hi - lo) / 64 + 1), 0);
        auto mark = [&](std::uint64_t v) {
            const std::uint64_t at = v - lo;
            words[static_cast<std::size_t>(at >> 6)] |= std::uint64_t{1} << (at & 63);
        };
        // On this thread: the handles lie together and mostly ascend, a pass quicker than waiting
        // for threads beside the measure.
        for (const auto& chunk : chunks)
            for (const Handle x : chunk->handles) mark(x.value());
        for (const auto& [v, unknown] : blocks_) mark(v);
        for (const auto& l : d_.layouts)
            for (const auto& e : l.entities) mark(e->handle.value());
        lo_ = lo;
        marked_ = std::move(words);
    }

    // The pieces the walks over the entities are cut in.
    static constexpr std::size_t kChunksAPiece = 32;

    const brivok_doc::Drawing& d_;
    std::uint64_t lo_ = 0;
    std::vector<std::uint64_t> marked_;  // bit v - lo_: some entity has handle v; empty when not made
    std::vector<std::pair<std::uint64_t, bool>> blocks_;  // the blocks' entities: handle, unknown kind
    std::vector<const Entity*> unknowns_;
    bool images_ = false;
};

// The records of the ENTITIES sections that the capture looks at beyond their handles, in file
// order: those that may keep something (reactors or an extension dictionary, extended data,
// shadow or material groups, a colour-book name), and those whose handle no entity of the drawing
// has (which may get keys). Every other record is one that an entity keeps its handle for and that
// keeps nothing; found by parts of the sections side by side.
struct EntityRecords {
    std::vector<Record> keeping;
    std::vector<Record> unclaimed;
    std::vector<Record> tables;  // ACAD_TABLE records, whose blocks are noted
    std::vector<Record> leaders;  // LEADER records, whose ties to their annotations are noted
};

// The most parts a walk of the capture's lists is cut in, which the threads take as each gets free.
constexpr std::size_t kMostParts = 256;

EntityRecords entity_records(std::span<const Section> sections, const Kinds& kinds) {
    EntityRecords out;
    for (const Section& s : sections) {
        if (s.name != "ENTITIES") continue;
        const std::span<const Tag> tags = s.tags;
        std::size_t first = 0;
        while (first < tags.size() && tags[first].code != gc::kType) ++first;
        // Parts begin at records; many of them, taken as threads get free (see `Kinds`).
        const std::size_t parts = std::clamp<std::size_t>((tags.size() - first) >> 14, 1, kMostParts);
        const std::vector<std::size_t> at = brivok_dxf::record_cuts(tags.subspan(first), parts);
        std::vector<EntityRecords> found(parts);
        brivok_base::parallel_each(parts, [&](std::size_t k) {
            const std::size_t end = first + at[k + 1];
            for (std::size_t i = first + at[k]; i < end;) {
                std::size_t j = i + 1;
                bool keeping = false;
                for (; j < end && tags[j].code != gc::kType; ++j) {
                    const std::int32_t c = tags[j].code;
                    keeping = keeping || c == gc::kAppGroup || c == gc::kXdataApp || c == 284 || c == 347 || c == 430;
                }
                const std::span<const Tag> body = tags.subspan(i + 1, j - i - 1);
                const auto v = head_handle_value(body);
                const bool unclaimed = v && !kinds.contains(*v);
                if (keeping) found[k].keeping.push_back(Record{text_of(tags[i]), i, body});
                if (unclaimed) found[k].unclaimed.push_back(Record{text_of(tags[i]), i, body});
                if (tags[i].is(gc::kType, describe(KindType::Table).dxf_name)) found[k].tables.push_back(Record{text_of(tags[i]), i, body});
                if (tags[i].is(gc::kType, describe(KindType::Leader).dxf_name)) found[k].leaders.push_back(Record{text_of(tags[i]), i, body});
                i = j;
            }
        });
        for (EntityRecords& part : found) {
            auto move_all = [](std::vector<Record>& to, std::vector<Record>& from) {
                to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
            };
            move_all(out.keeping, part.keeping);
            move_all(out.unclaimed, part.unclaimed);
            move_all(out.tables, part.tables);
            move_all(out.leaders, part.leaders);
        }
    }
    return out;
}

}  // namespace

ForeignExtra extra(std::string_view type, std::span<const Tag> body, bool entity, bool unknown,
                   const std::unordered_set<std::uint64_t>& kept) {
    KeyBook book;
    Heads h;
    h.heads.push_back(key_head(head(body), book, h.reactors));
    return extra_with(type, body, entity, unknown, KeptSet(std::vector<std::uint64_t>(kept.begin(), kept.end())),
                      h.heads[0].xdict, h.reactors_of(h.heads[0]));
}

namespace {

// Records from this many on make a capture whose lists are let go beside the rest of the read.
constexpr std::size_t kManyRecords = std::size_t{1} << 14;

// The capture's steps, each a function, with what one step leaves the next. Steps 1 and 2 run
// side by side, then 3 beside 4 (each is spread over the cores itself, in parts of uneven
// length).
class Capture {
public:
    Capture(std::span<const Section> sections, brivok_doc::Drawing& d, bool model_known)
        : sections_(sections), d_(d), model_known_(model_known) {}
    // Moved, never copied, when its lists are let go beside the read.
    Capture(const Capture&) = delete;
    Capture(Capture&&) = default;
    Capture& operator=(const Capture&) = delete;

    void run(std::vector<const Entity*>* unknowns) {
        records_and_kinds();
        if (unknowns != nullptr) *unknowns = kinds_->unknowns();
        identities_and_heads();
        note_attached();
        note_extension_dictionaries();
        index_objects();
        root_dictionary();
        owner_walk();
        keep_objects();
        entity_extras();
        named_extras();
        as_read_only();
        classes();
        references();
        writer_handles();
        // 14. Installed only when something is kept.
        if (!f_.empty()) d_.foreign = std::move(store_);
    }

    // Whether its records are enough that letting them go takes a while.
    bool large() const { return classes_.size() + tables_.size() + blocks_.size() + objs_.size() >= kManyRecords; }

private:
    // 1. Records, as views into the sections; 2. entity handle -> whether it is of a kind the
    // model does not know.
    void records_and_kinds() {
        brivok_base::parallel_tasks(2, [&](std::size_t t) {
            if (t == 1) {
                kinds_.emplace(d_, model_known_);
                return;
            }
            classes_ = records_of(sections_, "CLASSES");
            tables_ = records_of(sections_, "TABLES");
            blocks_ = records_of(sections_, "BLOCKS");
            objs_ = records_of(sections_, "OBJECTS");
        });
        images_modelled_ = kinds_->images();
    }

    // 3. Identities of named records; 4. record handle -> its extension dictionary. Of the
    // ENTITIES records, only those that may keep something or whose handle is not an entity's
    // are looked at: what the others would give is nothing.
    void identities_and_heads() {
        brivok_base::parallel_tasks(2, [&](std::size_t t) {
            if (t == 1) {
                ids_ = identities(tables_, blocks_, objs_);
                return;
            }
            ent_records_ = entity_records(sections_, *kinds_);
            // In this order: the book keys handle texts as it first meets them.
            table_heads_ = heads_of(tables_, book_);
            block_heads_ = heads_of(blocks_, book_);
            ent_heads_ = heads_of(ent_records_.keeping, book_);
            obj_heads_all_ = heads_of(objs_, book_);
        });
    }

    // Attributes of block references (the model holds them inside the reference, without a
    // handle of their own): attribute handle -> the reference's. Written again in their place,
    // they take back the handles they were read with, so what they keep goes with them too.
    // The records are looked at side by side (reading a head and two lookups among the
    // entities' handles each), the pairs noted in file order after.
    void note_attached() {
        using Pair = std::pair<std::uint64_t, std::uint64_t>;
        auto note = [&](const Record& r, std::vector<Pair>& out) {
            if (r.type != "ATTRIB") return;
            auto v = head_handle_value(r.body);
            auto owner = head_owner_value(r.body);
            if (v && owner && kinds_->unknown(*owner) == false && !kinds_->contains(*v)) out.emplace_back(*v, *owner);
        };
        const std::span<const Record> ents = ent_records_.unclaimed;
        const std::size_t parts = std::clamp<std::size_t>(ents.size() >> 11, 1, kMostParts);
        std::vector<std::vector<Pair>> found(parts + 1);
        brivok_base::parallel_each(parts, [&](std::size_t k) {
            // Filled here and handed over once: the parts' lists share cache lines.
            std::vector<Pair> mine;
            for (std::size_t i = ents.size() * k / parts; i < ents.size() * (k + 1) / parts; ++i) note(ents[i], mine);
            found[k] = std::move(mine);
        });
        for (const Record& r : blocks_) note(r, found[parts]);
        std::size_t total = 0;
        for (const auto& f : found) total += f.size();
        attached_.reserve(total);
        for (const auto& f : found)
            for (const auto& [v, owner] : f) attached_.try_emplace(v, owner);
    }

    // Whether an entity's handle is of a kind the model does not know; none for a handle that
    // is no entity's.
    std::optional<bool> entity_of(Key k) const {
        auto v = k.any();
        if (!v) return std::nullopt;
        if (auto u = kinds_->unknown(*v)) return u;
        if (attached_.contains(*v)) return false;
        return std::nullopt;
    }

    void note_xdict(const KeyHead& h) {
        if (h.handle && h.xdict) xdicts_.try_emplace(h.handle, h.xdict);
    }

    const Identity* identity_at(Key k) const {
        auto v = k.any();
        if (!v) return nullptr;
        auto it = ids_.find(*v);
        return it == ids_.end() ? nullptr : &it->second;
    }

    // An object the writer makes itself (one its own root dictionaries list: layouts, table
    // styles, groups...).
    bool program_object(Key handle) const {
        const Identity* id = identity_at(handle);
        return id != nullptr && id->first.starts_with("NOD/") &&
               program_root_entry(std::string_view(id->first).substr(4), images_modelled_);
    }

    // The extension dictionaries of tables, blocks and entities; objects the writer makes itself
    // keep theirs as named records do.
    void note_extension_dictionaries() {
        for (const KeyHead& h : table_heads_.heads) note_xdict(h);
        // The blocks' records looked through side by side (the blocks of many dimensions are
        // hundreds of thousands), the few with a dictionary noted in order.
        const std::vector<std::size_t> with = brivok_base::parallel_indexes(blocks_.size(), 1 << 14, [&](std::size_t i) {
            const KeyHead& h = block_heads_.heads[i];
            return h.handle && h.xdict && blocks_[i].type != "ENDBLK";
        });
        for (const std::size_t i : with) note_xdict(block_heads_.heads[i]);
        for (const KeyHead& h : ent_heads_.heads) note_xdict(h);
        for (const KeyHead& h : obj_heads_all_.heads)
            if (program_object(h.handle)) note_xdict(h);
    }

    // 5. Object handle -> position.
    void index_objects() {
        const std::vector<KeyHead>& obj_heads = obj_heads_all_.heads;
        index_.reserve(objs_.size());
        for (std::size_t i = 0; i < objs_.size(); ++i) {
            auto v = obj_heads[i].handle.usable();
            if (v && !kinds_->contains(*v)) index_.try_emplace(*v, i);
        }
    }

    std::optional<std::size_t> object_at(Key k) const {
        auto v = k.usable();
        if (!v) return std::nullopt;
        auto it = index_.find(*v);
        if (it == index_.end()) return std::nullopt;
        return it->second;
    }

    // 6. The root dictionary.
    void root_dictionary() {
        if (!objs_.empty() && is_dictionary(objs_.front().type)) {
            root_ = obj_heads_all_.heads.front().handle;
            root_entries_ = entries(objs_.front().body);
        }
        root_names_.reserve(root_entries_.size());
        for (const auto& [name, h] : root_entries_) root_names_.try_emplace(book_.of(std::string_view(h)), &name);
    }

    // The first entry name of the root dictionary that lists a handle.
    const std::string* root_entry_of(Key handle) const {
        auto it = root_names_.find(handle);
        return it == root_names_.end() ? nullptr : it->second;
    }

    // The extension dictionary of a record the model owns.
    bool xdict_test(std::size_t p) const {
        if (p >= objs_.size()) return false;
        const KeyHead& h = obj_heads_all_.heads[p];
        if (!h.handle || !h.owner || (object_at(h.owner) && !program_object(h.owner))) return false;
        auto it = xdicts_.find(h.owner);
        if (it == xdicts_.end() || it->second != h.handle) return false;
        return entity_of(h.owner).has_value() || identity_at(h.owner) != nullptr;
    }

    // 7. The owner walk, each decision shared by every object on the walked chain.
    void owner_walk() {
        const std::vector<KeyHead>& obj_heads = obj_heads_all_.heads;
        decision_.assign(objs_.size(), -1);
        std::vector<std::size_t> path;
        for (std::size_t start = 0; start < objs_.size(); ++start) {
            path.clear();
            std::size_t cur = start;
            bool keep = false;
            while (true) {
                if (decision_[cur] >= 0) {
                    keep = decision_[cur] == 1;
                    break;
                }
                if (std::find(path.begin(), path.end(), cur) != path.end() || path.size() >= kMaxOwnerChain) {
                    keep = false;
                    break;
                }
                path.push_back(cur);
                const KeyHead& h = obj_heads[cur];
                auto own = h.handle.usable();
                if (!h.handle || !h.owner || !own || index_.find(*own) == index_.end() || index_[*own] != cur) {
                    keep = false;
                    break;
                }
                if (root_ && h.owner == root_) {
                    const std::string* name = root_entry_of(h.handle);
                    keep = name != nullptr && !program_root_entry(up(*name), images_modelled_);
                    break;
                }
                const bool xdict = xdict_test(cur);
                if (auto p = object_at(h.owner); p && !xdict) {
                    cur = *p;
                    continue;
                }
                // The extension dictionary of a record the model owns, with all it lists: what is
                // written back of its dimension association and annotation scale data follows the
                // record (as_read.hpp).
                if (xdict) {
                    keep = true;
                    break;
                }
                keep = entity_of(h.owner).value_or(false);
                break;
            }
            for (std::size_t p : path) decision_[p] = keep ? 1 : 0;
        }
    }

    // 8. The kept objects.
    void keep_objects() {
        const std::vector<KeyHead>& obj_heads = obj_heads_all_.heads;
        std::vector<std::uint64_t> kept_list;
        const auto keeping = static_cast<std::size_t>(std::count(decision_.begin(), decision_.end(), std::int8_t{1}));
        f_.objects.reserve(std::min(keeping, kMaxKeptObjects));
        kept_list.reserve(std::min(keeping, kMaxKeptObjects));
        for (std::size_t i = 0; i < objs_.size(); ++i) {
            if (decision_[i] != 1 || f_.objects.size() >= kMaxKeptObjects) continue;
            auto v = obj_heads[i].handle.usable();
            if (!v) continue;
            std::vector<RawTag> body;
            body.reserve(objs_[i].body.size());
            for (const Tag& t : objs_[i].body) body.push_back(raw(t));
            if (root_ && obj_heads[i].owner == root_) {
                if (const std::string* name = root_entry_of(obj_heads[i].handle)) f_.root_entries.emplace_back(*name, Handle(*v));
            }
            kept_list.push_back(*v);
            f_.objects.push_back(brivok_doc::ForeignObject{objs_[i].type, std::move(body), Handle(*v)});
        }
        kept_ = KeptSet(std::move(kept_list));
        // The walk's tables go before the extras and references take their memory.
        decision_ = {};
        index_ = {};
        xdicts_ = {};
    }

    // 9. Extras of entities: those inside blocks, then those of ENTITIES. Found side by side;
    // of records that share a handle the first with an extra gives it.
    void entity_extras() {
        const std::vector<Record>& ents = ent_records_.keeping;
        const std::size_t n = blocks_.size() + ents.size();
        const std::size_t parts = std::clamp<std::size_t>(n >> 14, 1, brivok_base::hardware_threads());
        std::vector<std::vector<std::pair<std::uint64_t, ForeignExtra>>> found(parts);
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            for (std::size_t j = n * k / parts; j < n * (k + 1) / parts; ++j) {
                const bool in_block = j < blocks_.size();
                const std::size_t i = in_block ? j : j - blocks_.size();
                const Record& r = in_block ? blocks_[i] : ents[i];
                if (in_block && (r.type == "BLOCK" || r.type == "ENDBLK")) continue;
                const Heads& heads = in_block ? block_heads_ : ent_heads_;
                const KeyHead& h = heads.heads[i];
                const std::optional<bool> unknown = entity_of(h.handle);
                if (!unknown) continue;
                auto v = h.handle.usable();
                if (!v) continue;
                ForeignExtra x = extra_with(r.type, r.body, true, *unknown, kept_, h.xdict, heads.reactors_of(h));
                if (!x.empty()) found[k].emplace_back(*v, std::move(x));
            }
        });
        for (auto& part : found)
            for (auto& [v, x] : part) f_.by_handle.try_emplace(Handle(v), std::move(x));
    }

    // 10. Extras of table records and block definitions. Found side by side, then taken in
    // order: of records of one identity the first with an extra gives it.
    void named_extras() {
        // The records looked at, listed small: with room for each one's extras, the list was
        // large enough that growing it was most of this step.
        struct Named {
            const Record* r;
            const Heads* heads;
            std::size_t i;
            bool entity;
        };
        std::vector<Named> named;
        for (std::size_t i = 0; i < tables_.size(); ++i) named.push_back({&tables_[i], &table_heads_, i, false});
        for (std::size_t i = 0; i < blocks_.size(); ++i)
            if (blocks_[i].type == "BLOCK") named.push_back({&blocks_[i], &block_heads_, i, true});
        for (std::size_t i = 0; i < objs_.size(); ++i)
            if (program_object(obj_heads_all_.heads[i].handle)) named.push_back({&objs_[i], &obj_heads_all_, i, false});
        const std::size_t parts = std::clamp<std::size_t>(named.size() >> 12, 1, brivok_base::hardware_threads());
        // Of each part, in order, the records that keep something, with what they keep.
        std::vector<std::vector<std::pair<Identity, ForeignExtra>>> found(parts);
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            std::vector<std::pair<Identity, ForeignExtra>> mine;
            for (std::size_t j = named.size() * k / parts; j < named.size() * (k + 1) / parts; ++j) {
                const Named& c = named[j];
                const KeyHead& h = c.heads->heads[c.i];
                // A table record or block with no handle at all, as older files write them, is
                // named by itself: the identities by handle never list it.
                std::optional<Identity> own;
                const Identity* id = identity_at(h.handle);
                if (id == nullptr && !h.handle && c.heads != &obj_heads_all_) own = table_identity(*c.r);
                if (own) id = &*own;
                if (id == nullptr) continue;
                ForeignExtra x = extra_with(c.r->type, c.r->body, c.entity, false, kept_, h.xdict, c.heads->reactors_of(h));
                if (!x.empty()) mine.emplace_back(*id, std::move(x));
            }
            found[k] = std::move(mine);
        });
        for (auto& part : found)
            for (auto& [id, x] : part)
                if (!f_.by_name.contains(id)) f_.by_name.emplace(std::move(id), std::move(x));
    }

    // What goes back only with records no command changed.
    void as_read_only() {
        std::vector<Record> table_records = std::move(ent_records_.tables);
        std::vector<Record> leaders = std::move(ent_records_.leaders);
        for (const Record& r : blocks_) {
            if (r.type == describe(KindType::Table).dxf_name) table_records.push_back(r);
            if (r.type == describe(KindType::Leader).dxf_name) leaders.push_back(r);
        }
        note_as_read(tables_, objs_, table_records, leaders, attached_, d_, f_);
    }

    // 11. The classes that kept objects and unknown entities need, and those that kept proxies
    // name by number (the number counts the file's CLASS records from 500).
    void classes() {
        std::unordered_set<std::string> needed;
        for (const auto& o : f_.objects) needed.insert(up(o.dxf_type));
        for (const auto* e : kinds_->unknowns()) needed.insert(up(e->kind.get_if<brivok_doc::entity::EntityKind::Type::Unknown>()->dxf_type));
        std::vector<std::string> class_names;
        for (const Record& r : classes_)
            if (r.type == "CLASS" && !r.body.empty()) class_names.push_back(up(val(r.body, 1).value_or("")));
        // A proxy: a record of a proxy type, or one under its class's name holding a proxy's groups
        // (their subclass marker comes before the class number).
        auto note_proxy = [&](std::string_view type, std::span<const RawTag> groups) {
            bool proxy = up(type) == "ACAD_PROXY_ENTITY" || up(type) == "ACAD_PROXY_OBJECT";
            for (const RawTag& g : groups) {
                if (g.code >= gc::kXdataString) break;
                if (g.code == gc::kSubclass && (g.value == "AcDbProxyEntity" || g.value == "AcDbProxyObject")) proxy = true;
                if (g.code != 91 || !proxy) continue;
                auto n = tag(g).i64();
                if (n >= 500 && static_cast<std::size_t>(n - 500) < class_names.size() && !class_names[n - 500].empty()) {
                    f_.proxy_classes.emplace(n, class_names[static_cast<std::size_t>(n - 500)]);
                    needed.insert(class_names[static_cast<std::size_t>(n - 500)]);
                }
                break;
            }
        };
        for (const auto& o : f_.objects) note_proxy(o.dxf_type, o.tags);
        for (const auto* e : kinds_->unknowns()) {
            const auto* u = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Unknown>();
            note_proxy(u->dxf_type, u->tags);
        }
        for (const Record& r : classes_) {
            if (r.type != "CLASS" || r.body.empty()) continue;
            auto name = val(r.body, 1);
            if (!name || !needed.contains(up(*name)) || f_.classes.size() >= kMaxKeptClasses) continue;
            std::vector<RawTag> body;
            body.reserve(r.body.size());
            for (const Tag& t : r.body) body.push_back(raw(t));
            f_.classes.push_back(std::move(body));
        }
    }

    // 12. Handles in kept data that name a record (kept objects too: a reference to one that gives
    // way to a record the writer makes itself then follows that record). Collected first and
    // sorted, so that the map is built in order rather than searched per group (a kept
    // dictionary can list a million records).
    void references() {
        std::vector<std::pair<std::uint64_t, const Identity*>> refs;
        auto note_refs = [&](std::span<const RawTag> groups) {
            for (const RawTag& g : groups) {
                if (!is_handle_code(g.code)) continue;
                auto v = usable(g.value);
                if (!v) continue;
                auto id = ids_.find(*v);
                // Runs of one handle (kept records naming their common owner) are noted once.
                if (id != ids_.end() && (refs.empty() || refs.back().first != *v)) refs.emplace_back(*v, &id->second);
            }
        };
        for (const auto& o : f_.objects) note_refs(o.tags);
        for (const auto& [h, x] : f_.by_handle) {
            note_refs(x.xdata);
            note_refs(x.groups);
        }
        for (const auto& [id, x] : f_.by_name) {
            note_refs(x.xdata);
            note_refs(x.groups);
        }
        for (const auto* e : kinds_->unknowns()) note_refs(e->kind.get_if<brivok_doc::entity::EntityKind::Type::Unknown>()->tags);
        std::sort(refs.begin(), refs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [v, id] : refs)
            if (f_.refs.empty() || std::prev(f_.refs.end())->first.value() != v) f_.refs.emplace_hint(f_.refs.end(), Handle(v), *id);
    }

    // 13. The handles of the records the writer makes again (all but entities and kept objects,
    // whose handles stay theirs anyway), so that writing the drawing again keeps them. A kept
    // object under a name the writer gives its own record (a dictionary it makes again, an entry
    // of one) gives way to that record on writing: its handle goes to the record.
    void writer_handles() {
        auto writers_name = [&](std::uint64_t v) {
            auto id = ids_.find(v);
            if (id == ids_.end()) return false;
            const auto& [table, name] = id->second;
            if (table == "NOD") return true;
            return table.starts_with("NOD/") && (program_root_entry(std::string_view(table).substr(4), true) ||
                                                 table == "NOD/ACAD_MLINESTYLE");
        };
        f_.handles = kept_handles(record_keys({tables_, blocks_, ent_records_.unclaimed, objs_}, ids_, [&](std::uint64_t v) {
            return kinds_->contains(v) || (kept_.contains(v) && !writers_name(v));
        }));
    }

    std::span<const Section> sections_;
    brivok_doc::Drawing& d_;
    bool model_known_ = false;
    std::vector<Record> classes_, tables_, blocks_, objs_;
    std::optional<Kinds> kinds_;
    bool images_modelled_ = false;
    std::unordered_map<std::uint64_t, std::uint64_t> attached_;
    Identities ids_;
    EntityRecords ent_records_;
    KeyBook book_;
    Heads table_heads_, block_heads_, ent_heads_, obj_heads_all_;
    std::unordered_map<Key, Key, KeyHash> xdicts_;
    std::unordered_map<std::uint64_t, std::size_t> index_;
    Key root_;
    std::vector<std::pair<std::string, std::string>> root_entries_;
    std::unordered_map<Key, const std::string*, KeyHash> root_names_;  // handle -> its first entry name
    std::vector<std::int8_t> decision_;
    std::shared_ptr<brivok_doc::Foreign> store_ = std::make_shared<brivok_doc::Foreign>();
    brivok_doc::Foreign& f_ = *store_;
    KeptSet kept_;
};

}  // namespace

void read(std::span<const Section> sections, brivok_doc::Drawing& d, std::vector<const brivok_doc::entity::Entity*>* unknowns,
          bool model_known) {
    Capture capture(sections, d, model_known);
    capture.run(unknowns);
    // The capture's lists and maps, done with, go on a thread of their own where they are many:
    // freed one by one, those of a large drawing held this thread up alone at the read's end.
    if (capture.large()) brivok_base::let_go_value_left_running(std::move(capture));
}

}  // namespace brivok_io::dxf_raw

namespace brivok_io::dxf_read::ext {

void capture_round_trip(Sections sections, brivok_doc::Drawing& d, std::vector<const brivok_doc::entity::Entity*>* unknowns,
                        bool model_known) {
    dxf_raw::read(sections, d, unknowns, model_known);
}

}  // namespace brivok_io::dxf_read::ext
