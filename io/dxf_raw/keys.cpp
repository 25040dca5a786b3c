#include "io/dxf_raw/keys.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "doc/drawing.hpp"
#include "doc/handle.hpp"
#include "io/dxf_raw/merge.hpp"

namespace brivok_io::dxf_raw {

namespace {

constexpr char kSep = '\x1f';  // a control character that names do not hold
constexpr std::size_t kMaxDepth = 64;

std::string named_key(const Identity& id) {
    std::string k = "N";
    k += kSep;
    k += id.first;
    k += kSep;
    k += id.second;
    return k;
}

std::string stable_key(std::uint64_t handle) {
    std::string k = "H";
    k += kSep;
    k += hex(handle);
    return k;
}

// One record that may get a key.
struct Node {
    std::string_view type;
    std::uint64_t handle = 0;
    std::optional<std::uint64_t> owner;
    std::optional<Identity> identity;
    std::vector<std::size_t> children;  // in file order
};

// Keys the children of a keyed record, depth first: each by its parent's key, its type and its
// number among the parent's children of that type.
void key_children(std::vector<Node>& nodes, std::vector<std::string>& keys, const std::vector<std::size_t>& children,
                  const std::string& parent, std::size_t depth) {
    if (depth > kMaxDepth) return;
    std::unordered_map<std::string_view, std::size_t> count;
    for (std::size_t c : children) {
        Node& n = nodes[c];
        if (n.identity) continue;  // keyed by name already
        std::string k = "O";
        k += kSep;
        k += parent;
        k += kSep;
        k += n.type;
        k += kSep;
        k += std::to_string(count[n.type]++);
        keys[c] = std::move(k);
        if (!n.children.empty()) key_children(nodes, keys, n.children, keys[c], depth + 1);
    }
}

}  // namespace

std::vector<KeyedHandle> record_keys(const SectionRecords& records, const Identities& ids,
                                     const std::function<bool(std::uint64_t)>& stable) {
    std::vector<Node> nodes;
    std::unordered_map<std::uint64_t, std::size_t> by_handle;
    for (std::span<const Record> section : {records.tables, records.blocks, records.entities, records.objects}) {
        for (const Record& r : section) {
            // Most records are entities that keep their handles: tell them apart before the
            // whole head is read.
            const auto v = head_handle_value(r.body);
            if (!v || stable(*v)) continue;
            const auto id = ids.find(*v);
            const Head h = head(r.body);
            Node n{r.type, *v, h.owner ? usable(*h.owner) : std::nullopt, std::nullopt, {}};
            if (id != ids.end()) n.identity = id->second;
            if (by_handle.try_emplace(*v, nodes.size()).second) nodes.push_back(std::move(n));
        }
    }

    // Parents: a record of the list, else a stable owner standing for itself.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> under_stable;
    std::vector<std::uint64_t> stable_order;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.identity || !n.owner) continue;
        if (auto p = by_handle.find(*n.owner); p != by_handle.end()) {
            if (p->second != i) nodes[p->second].children.push_back(i);
        } else if (stable(*n.owner)) {
            auto [it, fresh] = under_stable.try_emplace(*n.owner);
            if (fresh) stable_order.push_back(*n.owner);
            it->second.push_back(i);
        }
    }

    std::vector<std::string> keys(nodes.size());
    // Records of one identity (viewport entries named *Active, layers named alike but for case)
    // are told apart by their number among them.
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].identity) continue;
        keys[i] = named_key(*nodes[i].identity);
        if (const std::size_t n = seen[keys[i]]++; n > 0) {
            keys[i] += kSep;
            keys[i] += std::to_string(n);
        }
        key_children(nodes, keys, nodes[i].children, keys[i], 1);
    }
    for (std::uint64_t owner : stable_order) key_children(nodes, keys, under_stable[owner], stable_key(owner), 1);

    std::vector<KeyedHandle> out;
    out.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (!keys[i].empty()) out.emplace_back(std::move(keys[i]), nodes[i].handle);
    return out;
}

std::vector<std::pair<std::string, brivok_doc::Handle>> kept_handles(std::vector<KeyedHandle> keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const KeyedHandle& a, const KeyedHandle& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, brivok_doc::Handle>> out;
    out.reserve(keys.size());
    for (auto& [k, h] : keys)
        if (out.empty() || out.back().first != k) out.emplace_back(std::move(k), brivok_doc::Handle(h));
    return out;
}

std::optional<std::uint64_t> read_handle(const Foreign& f, const Identity& identity) {
    const std::string key = named_key(identity);
    auto it = std::lower_bound(f.handles.begin(), f.handles.end(), key,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    if (it == f.handles.end() || it->first != key) return std::nullopt;
    return it->second.value();
}

std::optional<std::uint64_t> keep_read_handles(brivok_dxf::TagList& tags, const brivok_doc::Drawing& d,
                                               std::uint64_t first, std::uint64_t end, std::uint64_t fallback) {
    if (!d.foreign || d.foreign->handles.empty() || end <= first) return std::nullopt;
    const auto& kept = d.foreign->handles;
    auto fresh = [&](std::uint64_t v) { return v >= first && v < end; };

    const std::vector<Rec> recs = written_records(tags);
    auto list = [&](std::string_view section) {
        std::vector<Record> out;
        for (const Rec& r : recs)
            if (r.section == section && r.type != "SECTION" && r.type != "ENDSEC")
                out.push_back(Record{r.type, r.start, body_of(tags, r)});
        return out;
    };
    const std::vector<Record> tables = list("TABLES"), blocks = list("BLOCKS"), entities = list("ENTITIES"),
                              objects = list("OBJECTS");
    const std::vector<KeyedHandle> keys = record_keys({tables, blocks, entities, objects},
                                                      identities(tables, blocks, objects),
                                                      [&](std::uint64_t v) { return !fresh(v); });

    // The read handle of each keyed new record; a read handle that a record keeping its own
    // handle holds in this list (an entity, when the file had one handle twice) is not taken.
    std::unordered_map<std::uint64_t, std::uint64_t> wanted;  // new -> read
    std::unordered_set<std::uint64_t> claimed;
    for (const auto& [key, v] : keys) {
        auto it = std::lower_bound(kept.begin(), kept.end(), key,
                                   [](const auto& e, const std::string& k) { return e.first < k; });
        if (it == kept.end() || it->first != key) continue;
        const std::uint64_t read = it->second.value();
        if (fresh(read) || !claimed.insert(read).second) continue;
        wanted.emplace(v, read);
    }
    if (!wanted.empty()) {
        std::unordered_set<std::uint64_t> held;
        for (const Rec& r : recs)
            if (auto v = head_handle_number(body_of(tags, r)); v && !fresh(*v) && claimed.contains(*v)) held.insert(*v);
        if (!held.empty()) std::erase_if(wanted, [&](const auto& e) { return held.contains(e.second); });
    }

    // New values: the read handle, else the next of a gapless run from `first`.
    std::vector<std::uint64_t> new_of(static_cast<std::size_t>(end - first));
    std::uint64_t next = first;
    for (std::uint64_t v = first; v < end; ++v) {
        auto it = wanted.find(v);
        new_of[static_cast<std::size_t>(v - first)] = it != wanted.end() ? it->second : next++;
    }

    for (std::size_t i = 0; i < tags.size(); ++i) {
        Tag& t = tags[i];
        if (t.code != 5 && t.code != 105 && !is_handle_code(t.code)) continue;
        if (!t.value.is_text()) continue;
        auto v = brivok_doc::Handle::parse_hex(t.text());
        if (!v || !fresh(v->value())) continue;
        // The $HANDSEED value is no handle of a record.
        if (t.code == 5 && i > 0 && tags[i - 1].code == 9) continue;
        t.value.set_text(hex(new_of[static_cast<std::size_t>(v->value() - first)]));
    }
    return next == first ? fallback : next;
}

}  // namespace brivok_io::dxf_raw
