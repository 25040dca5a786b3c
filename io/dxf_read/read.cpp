// The reader's driver: tokenizing, the walk over the sections, and the steps after it.
#include "io/dxf_read/read.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <unordered_set>

#include "base/parallel.hpp"
#include "doc/anno_scale.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/number.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_read/blocks.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/layouts.hpp"
#include "io/dxf_read/names.hpp"
#include "io/dxf_read/sequence.hpp"
#include "io/dxf_read/state.hpp"
#include "io/dxf_read/tables.hpp"
#include "io/dxf_raw/scan.hpp"

namespace brivok_io::dxf_read {

using brivok_doc::Drawing;
using brivok_doc::entity::Entity;
using brivok_doc::store::EntityStore;
using brivok_dxf::Section;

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
    }

    // Places every item (step 9 of the read).
    void place(const Placement& place, NameIndex<std::vector<brivok_doc::tables::Layer>>& layers) {
        ensure_layers(layers_used(), layers);
        if (rx_.block_record_changes != changes_) {
            for (std::size_t id = 1; id < owners_.size(); ++id) owners_[id] = resolve(owner_keys_[id - 1]);
        }
        // Model space first, then paper space, each in file order.
        std::vector<std::shared_ptr<const Entity>> model;
        std::vector<std::size_t> paper;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (in_paper(tags_[i])) paper.push_back(i);
            else model.push_back(std::move(items_[i]));
        }
        append(d_.model, model);
        place_paper(place, paper);
        items_ = {};
        tags_ = {};
    }

private:
    struct Owner {
        std::string block;  // the block record's name in ASCII upper case; empty when unknown
        bool known = false;
        bool paper = false;
    };

    bool in_paper(std::uint32_t tag) const { return (tag & 1) != 0 || owners_[tag >> 1].paper; }

    // The layers of the items in order of first use, found by parts side by side.
    std::vector<std::string> layers_used() const {
        const std::size_t parts = std::clamp<std::size_t>(items_.size() >> 16, 1, brivok_base::hardware_threads());
        std::vector<std::vector<std::string>> found(parts);
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            StrSet seen;
            const std::string* last = nullptr;
            for (std::size_t i = items_.size() * k / parts; i < items_.size() * (k + 1) / parts; ++i) {
                const std::string& layer = items_[i]->common.layer;
                if ((last == nullptr || *last != layer) && seen.insert(layer).second) found[k].push_back(layer);
                last = &layer;
            }
        });
        std::vector<std::string> out;
        StrSet seen;
        for (auto& part : found)
            for (std::string& layer : part)
                if (seen.insert(layer).second) out.push_back(std::move(layer));
        return out;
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

    std::uint32_t owner_id(std::string_view text) {
        // Runs of entities share their owner: the last one is remembered by its text as written
        // (and by the view it came in, which the reader gives again for the same text).
        if (last_owner_id_ != 0 && text.data() == last_owner_view_.data() && text.size() == last_owner_view_.size())
            return last_owner_id_;
        last_owner_view_ = text;
        if (last_owner_id_ != 0 && text == last_owner_text_) return last_owner_id_;
        last_owner_text_.assign(text);
        last_owner_id_ = owner_id_of(handle_key(text));
        return last_owner_id_;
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
            if (EntityStore* s = place.layout_store(d_.layouts, layout_of(tags_[i], place))) push_entity(*s, std::move(items_[i]), d_, rx_);
    }

    Rx& rx_;
    Drawing& d_;
    std::uint64_t changes_;
    std::vector<Owner> owners_;
    std::vector<std::string> owner_keys_;
    StrMap<std::uint32_t> owner_ids_;
    std::vector<std::shared_ptr<Entity>> items_;
    std::vector<std::uint32_t> tags_;  // owner id << 1 | paper-space flag, one per item
    std::string last_owner_text_;
    std::string_view last_owner_view_;
    std::uint32_t last_owner_id_ = 0;
};

// The release a file names in $ACADVER, when it is one outside AC1015 to AC1032: "AC" and a
// release number (other values are left to the lenient reading).
std::optional<std::string> unsupported_release(const std::vector<Section>& sections) {
    std::string buf;
    for (const Section& s : sections) {
        if (s.name != "HEADER") continue;
        for (std::size_t i = 0; i + 1 < s.tags.size(); ++i) {
            if (s.tags[i].code != 9 || text_view(s.tags[i], buf) != "$ACADVER") continue;
            const std::string_view v = brivok_dxf::trim(text_view(s.tags[i + 1], buf));
            if (v.size() < 3 || v.size() > 12 || (v[0] != 'A' && v[0] != 'a') || (v[1] != 'C' && v[1] != 'c')) return std::nullopt;
            std::uint64_t n = 0;
            for (char c : v.substr(2)) {
                if (c < '0' || c > '9') return std::nullopt;
                n = n * 10 + static_cast<std::uint64_t>(c - '0');
            }
            if (n >= 1015 && n <= 1032) return std::nullopt;
            return std::string(v);
        }
    }
    return std::nullopt;
}

// Raises the counter past every record handle of the file (the HEADER section holds none, only
// the seed), so that handles given to records without one never take a handle that a later
// record carries; and tells the handle book the largest of them.
void note_file_handles(const std::vector<Section>& sections, brivok_doc::HandleCounter& counter, HandleBook& book) {
    std::string buf;
    std::uint64_t max = 0;
    std::size_t groups = 0;
    for (const Section& s : sections) {
        groups += s.tags.size();
        if (s.name == "HEADER") continue;
        for (const brivok_dxf::Tag& t : s.tags) {
            if (t.code != 5 && t.code != 105) continue;
            auto h = parse_handle(text_view(t, buf));
            if (!h || !brivok_doc::Handle::from_file(h->value())) continue;
            HandleBook::note(counter, h->value());
            max = std::max(max, h->value());
        }
    }
    book.prepare(max, groups);
}

// " and "-joined list of names: "A", "A and B", "A, B and C".
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// The repairs of the file's structure that `brivok_dxf::sections` made, and a file that ends
// before its 0 EOF.
void structure_warnings(std::span<const brivok_dxf::Tag> tags, const std::vector<Section>& sections, Warnings& w) {
    std::vector<std::pair<std::string, std::size_t>> seen, stray;  // name and count, in order of first meeting
    auto count = [](std::vector<std::pair<std::string, std::size_t>>& list, const std::string& name) {
        for (auto& [n, c] : list)
            if (n == name) return ++c;
        list.emplace_back(name, 1);
        return std::size_t{1};
    };
    for (const Section& s : sections) {
        if (s.resumed) count(stray, s.name);
        else count(seen, s.name);
        if (s.end == brivok_dxf::SectionEnd::NextSection || s.end == brivok_dxf::SectionEnd::Eof)
            w.add(Warnings::no_endsec(s.name, s.end == brivok_dxf::SectionEnd::Eof));
    }
    for (const auto& [name, n] : stray) w.add(Warnings::stray_endsec(name, n));
    for (const auto& [name, n] : seen)
        if (n > 1) w.add(Warnings::repeated_section(name, n));

    if (tags.empty() || tags.back().is(0, "EOF")) return;
    const bool inside = sections.back().end == brivok_dxf::SectionEnd::EndOfList;
    std::vector<std::string> read;
    for (const auto& [name, n] : seen) read.push_back(Warnings::listed(name));
    if (inside) {
        const std::string& last = sections.back().name;
        // The section the file ends in counts as read in part, unless an earlier one of that name is whole.
        auto whole = std::count_if(sections.begin(), sections.end(), [&](const Section& s) { return s.name == last; }) > 1;
        if (!whole) {
            std::erase(read, Warnings::listed(last));
            read.push_back("part of " + Warnings::listed(last));
        }
    }
    w.add(Warnings::ends_early(sections.back().name, inside, joined(read)));
}

// Records that share a handle with an earlier record of the file (entities, block and table
// records, objects alike) get fresh handles above every handle of the file, so that each handle
// keeps one holder, the first, and references to it keep pointing there. The repaired list, or
// none when every record's handle is its own.
std::optional<brivok_dxf::TagList> unshare_handles(std::span<const brivok_dxf::Tag> tags,
                                                   const std::vector<Section>& sections, Warnings& w) {
    struct Own {
        std::uint64_t value;
        std::size_t at;       // of the handle group in `tags`
        std::size_t section;  // in `sections`
    };
    std::vector<Own> owns;
    std::vector<std::uint64_t> values;
    std::string buf;
    for (std::size_t si = 0; si < sections.size(); ++si) {
        if (sections[si].name == "HEADER") continue;  // its group 5 is the seed, not a record's
        for (const auto& r : brivok_dxf::records(sections[si].tags)) {
            const brivok_dxf::Tag* g = dxf_raw::head_handle_group(r.tags);
            if (g == nullptr) continue;
            auto h = parse_handle(text_view(*g, buf));
            if (!h || h->value() == 0 || !brivok_doc::Handle::from_file(h->value())) continue;
            owns.push_back(Own{h->value(), static_cast<std::size_t>(g - tags.data()), si});
            values.push_back(h->value());
        }
    }
    if (!brivok_doc::repeated_handle(values)) return std::nullopt;
    std::uint64_t next = *std::max_element(values.begin(), values.end()) + 1;
    values = {};
    brivok_dxf::TagList out(tags.begin(), tags.end());
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(owns.size());
    std::vector<std::pair<std::string, std::size_t>> renamed;  // section name and count, in file order
    for (const Own& o : owns) {
        if (seen.insert(o.value).second) continue;
        out[o.at] = brivok_dxf::Tag::text(out[o.at].code, brivok_doc::Handle(next++).hex());
        const std::string& name = sections[o.section].name;
        if (renamed.empty() || renamed.back().first != name) renamed.emplace_back(name, 0);
        ++renamed.back().second;
    }
    for (const auto& [name, n] : renamed) w.add(Warnings::shared_handles(n, name));
    return out;
}

std::expected<Drawing, ReadError> read_sections(const std::vector<Section>& sections) {
    Drawing d = Drawing::new_imperial();
    d.layouts.clear();
    Rx rx;
    note_file_handles(sections, d.next_handle, rx.handles);
    Objects objects;
    std::vector<BlockEntry> blocks;
    std::vector<LayoutEntry> layout_entries;
    std::unique_ptr<SectionItems> items;
    for (const Section& s : sections)
        if (s.name == "OBJECTS") {
            ext::plot_style_names(s.tags, rx);
            break;
        }

    for (const Section& s : sections) {
        if (s.name == "HEADER") {
            header_section(s.tags, d);
        } else if (s.name == "TABLES") {
            tables(s.tags, d, rx);
        } else if (s.name == "BLOCKS") {
            blocks_section(s.tags, d, rx, blocks);
        } else if (s.name == "ENTITIES") {
            // Every ENTITIES section of a damaged file adds its entities, in file order.
            if (!items) items = std::make_unique<SectionItems>(rx, d);
            parse_entities(s.tags, d, rx, *items);
        } else if (s.name == "OBJECTS") {
            for (RecordCursor cur(s.tags); !cur.done(); cur.advance()) {
                const RecordView& r = cur.current();
                if (r.type == "LAYOUT") layout_object(r.tags, layout_entries, objects);
                else ext::collect_object(r.type, r.tags, objects);
            }
        }
    }

    const std::optional<std::uint64_t> seed = ext::handle_seed(objects);
    const Placement place = build_layouts(layout_entries, d, rx);
    {
        NameIndex layers(d.layers);
        place_blocks(blocks, d, rx, place, layers);
        blocks.clear();
        if (items) {
            items->place(place, layers);
            items.reset();
        }
    }
    ext::apply_sort_tables(d, objects, rx, place);

    ext::apply_table_styles_and_constraints(d, objects, rx);
    if (!objects.scales.empty()) {
        d.anno_scales = objects.scales;
    } else if (const auto* m = d.header.get("MEASUREMENT"); m != nullptr && m->as_i64() == 1) {
        d.anno_scales = brivok_doc::anno::metric_scales();
    }
    ext::apply_annotation_to_mleaders(d, objects, rx);
    apply_layout_views(d, objects);
    ext::apply_groups_and_associations(d, objects, rx);
    objects = Objects();

    ext::resolve_images(sections, d);
    ext::resolve_mlines(sections, d);

    std::optional<std::uint64_t> s = seed;
    if (!s) {
        if (const auto* hs = d.header.get("HANDSEED"); hs != nullptr && hs->if_text() != nullptr)
            if (auto h = brivok_doc::Handle::parse_hex(*hs->if_text())) s = h->value();
    }
    if (s) d.next_handle.raise_to(*s);

    bool has_zero = false;
    for (const auto& l : d.layers)
        if (l.name == "0") {
            has_zero = true;
            break;
        }
    if (!has_zero) d.layers.insert(d.layers.begin(), brivok_doc::tables::Layer());

    ext::capture_round_trip(sections, d);
    if (rx.handles.exhausted()) return std::unexpected(ReadError::handles());
    return d;
}

// Binary DXF of release AC1009 and older gives group codes one byte where later releases give
// two: its first group, 0 SECTION, is the byte 0 and then the text. Its release: the $ACADVER
// text when the file has a plausible one near its start.
std::optional<std::string> one_byte_binary_release(std::string_view bytes) {
    const std::size_t body = brivok_dxf::binary_sentinel.size();
    if (!brivok_dxf::is_binary(bytes) || bytes.substr(body).substr(0, 9) != std::string_view("\0SECTION\0", 9)) return std::nullopt;
    const std::string_view head = bytes.substr(0, 65536);
    const std::size_t at = head.find(std::string_view("$ACADVER\0", 9));
    if (at != std::string_view::npos && at + 10 < head.size()) {
        const std::string_view rest = head.substr(at + 10);  // after the name and the one-byte code
        const std::string_view v = rest.substr(0, rest.find('\0'));
        const bool plain = !v.empty() && v.size() <= 12 && std::all_of(v.begin(), v.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        if (plain && v.size() < rest.size()) return std::string(v);
    }
    return std::string("AC1009 or older");
}

}  // namespace

std::expected<Drawing, ReadError> read_tags(std::span<const brivok_dxf::Tag> tags, Warnings& warnings) {
    std::vector<Section> sections = brivok_dxf::sections(tags);
    if (sections.empty()) return std::unexpected(ReadError::no_sections());
    if (auto release = unsupported_release(sections)) return std::unexpected(ReadError::unsupported_release(std::move(*release)));
    try {
        Warnings found;
        structure_warnings(tags, sections, found);
        const std::optional<brivok_dxf::TagList> repaired = unshare_handles(tags, sections, found);
        if (repaired) sections = brivok_dxf::sections(*repaired);
        auto d = read_sections(sections);
        if (d) warnings = std::move(found);
        return d;
    } catch (const std::bad_alloc&) {
        return std::unexpected(ReadError::memory());
    } catch (const std::length_error&) {
        return std::unexpected(ReadError::memory());
    }
}

std::expected<Drawing, ReadError> read_tags(std::span<const brivok_dxf::Tag> tags) {
    Warnings ignored;
    return read_tags(tags, ignored);
}

std::expected<Drawing, ReadError> read(std::string_view bytes) {
    Warnings ignored;
    return read(bytes, ignored);
}

std::expected<Drawing, ReadError> read(std::string_view bytes, Warnings& warnings) {
    if (auto release = one_byte_binary_release(bytes)) return std::unexpected(ReadError::unsupported_release(std::move(*release)));
    std::expected<brivok_dxf::TagList, brivok_dxf::DxfError> tags;
    try {
        tags = brivok_dxf::parse_with_limit(bytes, kGroupLimit);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ReadError::memory());
    }
    if (!tags) return std::unexpected(ReadError::tokenize(std::move(tags.error())));
    return read_tags(*tags, warnings);
}

}  // namespace brivok_io::dxf_read
