#include "io/dxf_raw/scan.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/foreign.hpp"
#include "doc/handle.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_raw/keys.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

std::string text_of(const Tag& t) {
    if (t.value.is_text() || t.value.is_binary()) return std::string(t.text());
    return t.str();
}

std::string up(std::string_view s) { return brivok_doc::identity_name(s); }

std::optional<std::uint64_t> usable(std::string_view text) {
    auto h = brivok_doc::Handle::parse_hex(text);
    if (!h) return std::nullopt;
    return usable(h->value());
}

std::string hex(std::uint64_t v) { return brivok_doc::Handle(v).hex(); }

std::optional<std::string> val(std::span<const Tag> tags, std::int32_t code) {
    for (const Tag& t : tags) {
        if (t.code >= gc::kXdataString) break;
        if (t.code == code) return text_of(t);
    }
    return std::nullopt;
}

std::vector<Record> split(std::span<const Tag> tags) {
    // A long list in parts side by side, each beginning at a group 0 (where records begin): each
    // part counts its records, then fills its share of the list made once.
    const std::size_t parts = std::clamp<std::size_t>(tags.size() >> 16, 1, brivok_base::hardware_threads());
    const std::vector<std::size_t> at = brivok_dxf::record_cuts(tags, parts);
    std::vector<std::size_t> first(parts + 1, 0);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        first[k + 1] = static_cast<std::size_t>(
            std::count_if(tags.begin() + static_cast<std::ptrdiff_t>(at[k]), tags.begin() + static_cast<std::ptrdiff_t>(at[k + 1]),
                          [](const Tag& t) { return t.code == gc::kType; }));
    });
    for (std::size_t k = 0; k < parts; ++k) first[k + 1] += first[k];
    std::vector<Record> out(first[parts]);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        std::size_t r = first[k];
        const std::size_t end = at[k + 1];
        std::size_t i = at[k];
        while (i < end && tags[i].code != gc::kType) ++i;  // groups before the first record belong to none
        while (i < end) {
            std::size_t j = i + 1;
            while (j < end && tags[j].code != gc::kType) ++j;
            out[r++] = Record{text_of(tags[i]), i, tags.subspan(i + 1, j - i - 1)};
            i = j;
        }
    });
    return out;
}

namespace {

std::string_view value_view(const Tag& t, std::string& scratch) {
    if (t.value.is_text() || t.value.is_binary()) return t.text();
    scratch = t.str();
    return scratch;
}
std::string_view value_view(const RawTag& t, std::string&) { return t.value; }

template <class T>
Head head_of(std::span<const T> body) {
    Head h;
    std::string scratch;
    enum { None, Reactors, XDict, Other } group = None;
    bool xdict_taken = false;
    for (const T& t : body) {
        if (t.code >= gc::kXdataString) break;
        if (t.code == gc::kAppGroup) {
            std::string_view v = brivok_dxf::trim(value_view(t, scratch));
            if (!v.empty() && v.front() == '{') {
                std::string_view name = v.substr(1);
                if (name == "ACAD_REACTORS") {
                    group = Reactors;
                    h.has_reactors = true;
                } else if (name == "ACAD_XDICTIONARY") {
                    group = XDict;
                    xdict_taken = false;
                } else {
                    group = Other;
                }
            } else {
                group = None;
            }
            continue;
        }
        switch (group) {
        case None:
            if ((t.code == gc::kHandle || t.code == gc::kStyleHandle) && !h.handle) h.handle = norm(value_view(t, scratch));
            else if (t.code == gc::kOwner && !h.owner) h.owner = norm(value_view(t, scratch));
            break;
        case Reactors: h.reactors.push_back(norm(value_view(t, scratch))); break;
        case XDict:
            if (!xdict_taken && !h.xdict) h.xdict = norm(value_view(t, scratch));
            xdict_taken = true;
            break;
        case Other: break;
        }
    }
    return h;
}

}  // namespace

Head head(std::span<const Tag> body) { return head_of(body); }
Head head(std::span<const RawTag> body) { return head_of(body); }

namespace {

// The first group of the head outside 102 groups that `wanted` takes, as `head` reads them; the
// groups after it are not read.
template <typename Wanted>
const Tag* first_in_head(std::span<const Tag> body, std::string& scratch, Wanted wanted) {
    bool in_group = false;
    for (const Tag& t : body) {
        if (t.code >= gc::kXdataString) break;
        if (t.code == gc::kAppGroup) {
            std::string_view v = brivok_dxf::trim(value_view(t, scratch));
            in_group = !v.empty() && v.front() == '{';
        } else if (!in_group && wanted(t.code)) {
            return &t;
        }
    }
    return nullptr;
}

// Plain hexadecimal digits, as handles are written, read without the general reading's trimming:
// the value that reading gives too.
std::optional<std::uint64_t> plain_hex(const Tag& t) {
    return t.value.is_text() ? hex_number(t.text()) : std::nullopt;
}

}  // namespace

const Tag* head_handle_group(std::span<const Tag> body) {
    // Most records give their handle first, which no 102 group can hold.
    if (!body.empty() && (body.front().code == gc::kHandle || body.front().code == gc::kStyleHandle)) return &body.front();
    std::string scratch;
    return first_in_head(body, scratch, [](auto code) { return code == gc::kHandle || code == gc::kStyleHandle; });
}

std::optional<std::uint64_t> head_owner_value(std::span<const Tag> body) {
    std::string scratch;
    const Tag* t = first_in_head(body, scratch, [](auto code) { return code == gc::kOwner; });
    if (t == nullptr) return std::nullopt;
    if (const auto v = plain_hex(*t)) return usable(*v);
    return usable(norm(value_view(*t, scratch)));
}

std::optional<std::uint64_t> head_handle_number(std::span<const Tag> body) {
    const Tag* t = head_handle_group(body);
    if (t == nullptr) return std::nullopt;
    return head_handle_number(*t);
}

std::optional<std::uint64_t> head_handle_number(const Tag& head) {
    if (const auto v = plain_hex(head)) return v;
    std::string scratch;
    if (auto h = brivok_doc::Handle::parse_hex(value_view(head, scratch))) return h->value();
    return std::nullopt;
}

std::optional<std::uint64_t> head_handle_value(std::span<const Tag> body) {
    const Tag* t = head_handle_group(body);
    if (t == nullptr) return std::nullopt;
    return head_handle_value(*t);
}

std::optional<std::uint64_t> head_handle_value(const Tag& head) {
    if (const auto v = plain_hex(head)) return usable(*v);
    std::string scratch;
    return usable(value_view(head, scratch));
}

std::optional<std::string> head_handle(std::span<const Tag> body) {
    const Tag* t = head_handle_group(body);
    if (t == nullptr) return std::nullopt;
    std::string scratch;
    return norm(value_view(*t, scratch));
}

namespace {

// Calls `f(name, handle)` for each entry `entries` lists, without building the list.
template <class F>
void each_entry(std::span<const Tag> body, F&& f) {
    std::optional<std::string> pending;
    for (const Tag& t : body) {
        if (t.code >= gc::kXdataString) break;
        if (t.code == gc::kEntryName) {
            pending = text_of(t);
        } else if ((t.code == gc::kEntry || t.code == gc::kHardOwner) && pending) {
            f(std::move(*pending), norm(text_of(t)));
            pending.reset();
        }
    }
}

// The scales of the scale list are named by their own names (group 300), not by their entries:
// a written list names its entries by place, and data that refers to a scale (annotation scale
// data, viewports) must find the same scale again, also when the list lost or gained one. An
// entry whose object has no name keeps its entry's name.
template <class Table>
void scale_identities(std::span<const Tag> list, std::span<const Record> objects, const std::string& table, Table& out) {
    std::unordered_map<std::uint64_t, std::string> entry_of;
    each_entry(list, [&](const std::string& entry, const std::string& sh) {
        if (auto h = brivok_doc::Handle::parse_hex(sh)) entry_of.try_emplace(h->value(), up(entry));
    });
    for (const Record& o : objects) {
        if (entry_of.empty()) break;
        auto h = head_handle_number(o.body);
        auto it = h ? entry_of.find(*h) : entry_of.end();
        if (it == entry_of.end()) continue;
        const std::string name = o.type == "SCALE" ? up(val(o.body, 300).value_or("")) : std::string();
        out.add(it->first, table, name.empty() ? it->second : brivok_doc::listed_scale_identity(name).second);
        entry_of.erase(it);
    }
    for (auto& [h, entry] : entry_of) out.add(h, table, std::move(entry));
}

// As up(val(body, 2)), without the text in between.
std::string name_of(const Record& r) {
    for (const Tag& t : r.body) {
        if (t.code >= gc::kXdataString) break;
        if (t.code == gc::kName) return t.value.is_text() || t.value.is_binary() ? up(t.text()) : up(t.str());
    }
    return std::string();
}

}  // namespace

std::optional<Identity> table_identity(const Record& r) {
    std::string name = name_of(r);
    if (name.empty() && r.type != "TABLE") return std::nullopt;
    return Identity(r.type, std::move(name));
}

namespace {

// The identities of the named records handed to `out` in the order they are taken, the first of
// a handle keeping it: the table records, then the BLOCKs and ENDBLKs, by parts side by side
// into parts of `out` joined in order; then the root dictionary, its entries and those of the
// dictionaries it lists.
template <class Table>
void find_identities(std::span<const Record> tables, std::span<const Record> blocks, std::span<const Record> objects, Table& out) {
    auto value = [](const std::optional<std::string>& text) -> std::optional<std::uint64_t> {
        if (!text) return std::nullopt;
        if (auto h = brivok_doc::Handle::parse_hex(*text)) return h->value();
        return std::nullopt;
    };
    // The number the normal form of the head handle parses to (head_handle), read without it.
    auto handle_of = [](const Record& r) { return head_handle_number(r.body); };
    // Of the blocks' records only the BLOCKs and ENDBLKs name anything; most of a large drawing's
    // are the entities of its blocks. The map finds them side by side first, to size its parts by
    // them; the others look at each record in their own walk. Types are compared as views: against
    // a literal a string's compare measures the literal first.
    auto names_block = [](const Record& r) { return std::string_view(r.type) == "BLOCK" || std::string_view(r.type) == "ENDBLK"; };
    constexpr bool every = Table::kEveryBlockRecord;
    std::vector<std::size_t> ends;
    if constexpr (!every)
        ends = brivok_base::parallel_indexes(blocks.size(), std::size_t{1} << 14, [&](std::size_t i) { return names_block(blocks[i]); });
    auto block_at = [&](std::size_t j) -> const Record& { return every ? blocks[j] : blocks[ends[j]]; };
    const std::size_t total = tables.size() + (every ? blocks.size() : ends.size());
    const std::size_t parts = out.parts_for(total);
    std::vector<typename Table::Part> of_part(parts);
    auto walk = [&](std::size_t k) {
        const std::size_t from = total * k / parts, to = total * (k + 1) / parts;
        // Filled here and handed over once: the parts' lists share cache lines.
        typename Table::Part mine;
        if constexpr (!every) out.reserve(mine, to - from);
        // An ENDBLK is named by the BLOCK before it, which may lie in an earlier part: looked for
        // back from the part's first ENDBLK when no BLOCK comes before it in the part.
        std::string block;
        bool block_known = false;
        for (std::size_t i = from; i < to; ++i) {
            if (i < tables.size()) {
                const Record& r = tables[i];
                std::optional<Identity> id = table_identity(r);
                if (!id) continue;
                if (auto h = handle_of(r)) out.add(mine, *h, r.type, std::move(id->second));
                continue;
            }
            const std::size_t at = i - tables.size();
            const Record& r = block_at(at);
            if (every && !names_block(r)) continue;
            const bool begins = std::string_view(r.type) == "BLOCK";
            if (begins) {
                block = name_of(r);
                block_known = true;
            } else if (!block_known) {
                for (std::size_t j = at; j-- > 0;)
                    if (std::string_view(block_at(j).type) == "BLOCK") {
                        block = name_of(block_at(j));
                        break;
                    }
                block_known = true;
            }
            if (auto h = handle_of(r)) out.add(mine, *h, begins ? "BLOCK" : "ENDBLK", block);
        }
        of_part[k] = std::move(mine);
    };
    // Looking at every record, parts differ much in how many they name (the table records all
    // do): many parts, taken as threads get free.
    if constexpr (every) brivok_base::parallel_each(parts, walk);
    else brivok_base::parallel_tasks(parts, walk);
    out.join(of_part);
    if (objects.empty() || !is_dictionary(objects.front().type)) return;
    if (auto h = handle_of(objects.front())) out.add(*h, "NOD", "");
    auto root = entries(objects.front().body);
    if (root.empty()) return;
    // Only the objects the root lists are looked up, so only their handles are indexed.
    std::unordered_map<std::uint64_t, std::size_t> listed;
    for (const auto& [name, h] : root)
        if (auto v = value(h)) listed.try_emplace(*v, objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        auto h = handle_of(objects[i]);
        if (!h) continue;
        auto it = listed.find(*h);
        if (it != listed.end() && it->second == objects.size()) it->second = i;
    }
    for (const auto& [name, h] : root) {
        auto v = value(h);
        if (!v) continue;
        const std::string parent = up(name);
        out.add(*v, "NOD", parent);
        std::size_t at = listed[*v];
        if (at == objects.size() || !is_dictionary(objects[at].type)) continue;
        const std::span<const Tag> sub = objects[at].body;
        out.reserve_more(static_cast<std::size_t>(std::count_if(sub.begin(), sub.end(), [](const Tag& t) {
            return t.code == gc::kEntry || t.code == gc::kHardOwner;
        })));
        const std::string table = "NOD/" + parent;
        if (parent == "ACAD_SCALELIST") {
            scale_identities(sub, objects, table, out);
            continue;
        }
        each_entry(sub, [&](const std::string& entry, const std::string& sh) {
            if (auto sv = value(sh)) out.add(*sv, table, up(entry));
        });
    }
}

// The identities in a map, filled by parts of their own joined in order.
struct IdentityMap {
    using Part = Identities;
    static constexpr bool kEveryBlockRecord = false;
    Identities all;
    // Joining the maps is work of its own, paid back only where several cores fill them.
    static std::size_t parts_for(std::size_t total) {
        const std::size_t threads = brivok_base::hardware_threads();
        return threads < 4 ? 1 : std::clamp<std::size_t>(total >> 12, 1, threads);
    }
    static void reserve(Part& part, std::size_t n) { part.reserve(n); }
    static void add(Part& part, std::uint64_t h, std::string_view table, std::string name) { part.try_emplace(h, table, std::move(name)); }
    void join(std::vector<Part>& parts) {
        all = std::move(parts.front());
        std::size_t named = all.size();
        for (std::size_t k = 1; k < parts.size(); ++k) named += parts[k].size();
        all.reserve(named);
        for (std::size_t k = 1; k < parts.size(); ++k) all.merge(parts[k]);
    }
    void add(std::uint64_t h, std::string_view table, std::string name) { all.try_emplace(h, table, std::move(name)); }
    void reserve_more(std::size_t n) { all.reserve(all.size() + n); }
};

}  // namespace

// The identities of NamedRecords: the parts list their handles in order, each with the identity
// when it is kept, and are joined into the one table.
struct IdentityFilter {
    struct Part {
        std::vector<std::pair<std::uint64_t, std::size_t>> named;  // handle, place in `kept` or left out
        std::vector<Identity> kept;
    };
    static constexpr bool kEveryBlockRecord = true;
    NamedRecords& out;
    const std::function<bool(const Identity&)>& keep;
    // Joining is one pass over the handles: parts of a few thousand records, on every core.
    static std::size_t parts_for(std::size_t total) { return std::max<std::size_t>(total >> 12, 1); }
    void add(Part& part, std::uint64_t h, std::string_view table, std::string name) const {
        Identity id(table, std::move(name));
        if (!keep(id)) {
            part.named.emplace_back(h, NamedRecords::kLeftOut);
            return;
        }
        part.named.emplace_back(h, part.kept.size());
        part.kept.push_back(std::move(id));
    }
    void join(std::vector<Part>& parts) {
        std::size_t named = 0;
        std::uint64_t lo = UINT64_MAX, hi = 0;
        for (const Part& p : parts)
            for (const auto& [h, at] : p.named) {
                ++named;
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        if (named > 0 && hi - lo < 4 * static_cast<std::uint64_t>(named) + 1024 && named < UINT32_MAX - 2) {
            out.lo_ = lo;
            out.dense_.assign(static_cast<std::size_t>(hi - lo + 1), 0);
        } else {
            out.open_.reserve(named);
        }
        for (Part& p : parts) {
            const std::size_t base = out.kept_.size();
            for (const auto& [h, at] : p.named) out.insert(h, at == NamedRecords::kLeftOut ? at : base + at);
            std::move(p.kept.begin(), p.kept.end(), std::back_inserter(out.kept_));
            Part().named.swap(p.named);
        }
    }
    void add(std::uint64_t h, std::string_view table, std::string name) {
        Identity id(table, std::move(name));
        if (!keep(id)) {
            out.insert(h, NamedRecords::kLeftOut);
        } else if (out.insert(h, out.kept_.size())) {
            out.kept_.push_back(std::move(id));
        }
    }
    void reserve_more(std::size_t n) { out.open_.reserve(out.open_.size() + n); }
};

std::vector<std::pair<std::string, std::string>> entries(std::span<const Tag> body) {
    std::vector<std::pair<std::string, std::string>> out;
    each_entry(body, [&](std::string name, std::string handle) { out.emplace_back(std::move(name), std::move(handle)); });
    return out;
}

bool is_dictionary(std::string_view type) { return type == "DICTIONARY" || type == "ACDBDICTIONARYWDFLT"; }

Identities identities(std::span<const Record> tables, std::span<const Record> blocks, std::span<const Record> objects) {
    IdentityMap out;
    find_identities(tables, blocks, objects, out);
    return std::move(out.all);
}

const Identity NamedRecords::left_out{};

bool NamedRecords::insert(std::uint64_t handle, std::size_t at) {
    if (handle - lo_ < dense_.size()) {
        std::uint32_t& d = dense_[static_cast<std::size_t>(handle - lo_)];
        if (d != 0) return false;
        d = at == kLeftOut ? 1 : static_cast<std::uint32_t>(at + 2);
        return true;
    }
    return open_.add(handle, at);
}

NamedRecords identities(std::span<const Record> tables, std::span<const Record> blocks, std::span<const Record> objects,
                        const std::function<bool(const Identity&)>& keep) {
    NamedRecords out;
    IdentityFilter filter{out, keep};
    find_identities(tables, blocks, objects, filter);
    return out;
}

const Identity* identity_of(const Identities& ids, std::string_view handle_text) {
    auto h = brivok_doc::Handle::parse_hex(handle_text);
    if (!h) return nullptr;
    auto it = ids.find(h->value());
    return it == ids.end() ? nullptr : &it->second;
}

std::vector<const brivok_doc::entity::Entity*> all_entities(const brivok_doc::Drawing& d) {
    std::vector<const brivok_doc::entity::Entity*> out;
    std::size_t n = d.model.len();
    for (const auto& l : d.layouts) n += l.entities.len();
    for (const auto& [name, b] : d.blocks) n += b->entities.len();
    out.reserve(n);
    for (const auto& e : d.model) out.push_back(e.get());
    for (const auto& l : d.layouts)
        for (const auto& e : l.entities) out.push_back(e.get());
    for (const auto& [name, b] : d.blocks)
        for (const auto& e : b->entities) out.push_back(e.get());
    return out;
}

}  // namespace brivok_io::dxf_raw
