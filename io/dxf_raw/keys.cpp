#include "io/dxf_raw/keys.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/crew.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "doc/handle.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_raw/merge.hpp"
#include "io/open_places.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

namespace {

constexpr char kSep = brivok_doc::kKeySep;
constexpr std::size_t kMaxDepth = 64;
// Between an attribute record's type and its tag in the type it is keyed by.
constexpr char kAttribTagSep = '\x1e';

using brivok_doc::put_named_key;

std::string named_key(const Identity& id) {
    std::string k;
    // Made in room of its own size: appended piece by piece it would move once or twice.
    k.reserve(3 + id.first.size() + id.second.size());
    put_named_key(k, id);
    return k;
}

std::string stable_key(std::uint64_t handle) {
    std::string k = "H";
    k += kSep;
    k += hex(handle);
    return k;
}

// Whether some wanted key could lie below a record whose key begins with `key`, at one of the
// `levels` below it: a key j levels below begins with "O" and a separator j times, then `key`
// and a separator.
bool wanted_under(const KeyFilter& wanted, std::size_t levels, std::string_view key, std::string& prefix) {
    for (std::size_t j = 1; j <= levels; ++j) {
        prefix.clear();
        for (std::size_t k = 0; k < j; ++k) {
            prefix += 'O';
            prefix += kSep;
        }
        prefix += key;
        prefix += kSep;
        if (wanted(prefix)) return true;
    }
    return false;
}

bool wanted_under(const KeyFilter& wanted, std::size_t levels, std::string_view key) {
    std::string prefix;
    return wanted_under(wanted, levels, key, prefix);
}

// Whether a wanted key could be a named record's own (its name's key, perhaps with the number of
// a repeat after it) or lie below it, at one of `levels`. The same for every record of a name, so
// leaving out those it denies changes no repeat's number; and one it denies is one below which
// no wanted key lies. `key` and `prefix` are room for the texts asked about.
bool wanted_named(const KeyFilter& wanted, std::size_t levels, const Identity& id, std::string& key, std::string& prefix) {
    key.clear();
    put_named_key(key, id);
    return wanted(key) || wanted_under(wanted, levels, key, prefix);
}

// One record that may get a key.
struct Node {
    std::string_view type;
    std::uint64_t handle = 0;
    std::optional<std::uint64_t> owner;
    const Identity* identity = nullptr;  // in the identities given
    std::vector<std::size_t> children;   // in file order
};

class Keyer {
public:
    Keyer(std::vector<Node>& nodes, std::vector<std::string>& keys, const KeyFilter* wanted)
        : nodes_(nodes), keys_(keys), wanted_(wanted) {}

    // How many children of each type a list holds up to some place: its records' numbers.
    using Counts = std::vector<std::pair<std::string_view, std::size_t>>;

    // Keys the children of a keyed record, depth first: each by its parent's key, its type and
    // its number among the parent's children of that type.
    void children(std::span<const std::size_t> list, const std::string& parent, std::size_t depth) {
        if (!keyed_below(list, parent, depth)) return;
        Counts count;
        key_range(list, 0, list.size(), parent, depth, count);
    }

    // Whether the children of a list are keyed at all.
    bool keyed_below(std::span<const std::size_t> list, const std::string& parent, std::size_t depth) {
        return depth <= kMaxDepth && (wanted_ == nullptr || wanted_below(list, parent, depth));
    }

    // The types of children [from, to) of a list counted into `count`.
    static void count_range(const std::vector<Node>& nodes, std::span<const std::size_t> list, std::size_t from,
                            std::size_t to, Counts& count) {
        for (std::size_t i = from; i < to; ++i) {
            const Node& n = nodes[list[i]];
            if (n.identity != nullptr) continue;
            auto it = std::find_if(count.begin(), count.end(), [&](const auto& e) { return e.first == n.type; });
            if (it == count.end()) count.emplace_back(n.type, 1);
            else ++it->second;
        }
    }

    // Keys children [from, to) of a list whose children before `from` `count` holds.
    void key_range(std::span<const std::size_t> list, std::size_t from, std::size_t to, const std::string& parent,
                   std::size_t depth, Counts& count) {
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t c = list[i];
            Node& n = nodes_[c];
            if (n.identity != nullptr) continue;  // keyed by name already
            auto it = std::find_if(count.begin(), count.end(), [&](const auto& e) { return e.first == n.type; });
            if (it == count.end()) it = count.insert(count.end(), {n.type, 0});
            char number[24];
            const auto digits = static_cast<std::size_t>(std::to_chars(number, number + sizeof number, it->second++).ptr - number);
            std::string k;
            k.reserve(4 + parent.size() + n.type.size() + digits);
            k += 'O';
            k += kSep;
            k += parent;
            k += kSep;
            k += n.type;
            k += kSep;
            k.append(number, digits);
            keys_[c] = std::move(k);
            if (!n.children.empty()) children(n.children, keys_[c], depth + 1);
        }
    }

private:
    // The levels of keyed records below a list of children (1 for children without any).
    std::size_t levels(std::span<const std::size_t> list, std::size_t depth) {
        std::size_t out = 0;
        if (depth > kMaxDepth) return out;
        for (std::size_t c : list) {
            if (nodes_[c].identity != nullptr) continue;
            if (levels_.size() < nodes_.size()) levels_.assign(nodes_.size(), 0);
            if (levels_[c] == 0) levels_[c] = 1 + levels(nodes_[c].children, depth + 1);
            out = std::max(out, levels_[c]);
        }
        return out;
    }

    // Whether a key wanted could be that of a record below `parent`.
    bool wanted_below(std::span<const std::size_t> list, const std::string& parent, std::size_t depth) {
        return wanted_under(*wanted_, levels(list, depth), parent);
    }

    std::vector<Node>& nodes_;
    std::vector<std::string>& keys_;
    const KeyFilter* wanted_;
    std::vector<std::size_t> levels_;  // 0: not yet known
};

// Below this many records the nodes are made by one thread.
constexpr std::size_t kParallelRecords = std::size_t{1} << 15;
// About this many records make one part of the drafting.
constexpr std::size_t kDraftRecords = std::size_t{1} << 13;
// Below this many roots their records are keyed by one thread.
constexpr std::size_t kParallelRoots = 4096;
// From this many children a root's are keyed in parts side by side.
constexpr std::size_t kLongList = std::size_t{1} << 14;
// Keys sorted in parts of at least this many.
constexpr std::size_t kSortPart = std::size_t{1} << 12;

// The levels below a root at which some wanted key could lie: a key j levels below one begins
// with "O" and a separator j times.
std::size_t wanted_levels(const KeyFilter& wanted) {
    std::string prefix;
    std::size_t j = 0;
    while (j < kMaxDepth) {
        prefix += 'O';
        prefix += kSep;
        if (!wanted(prefix)) break;
        ++j;
    }
    return j;
}

// The type a record is keyed by: its own, or for an attribute its type and its tag (ASCII upper
// case, as tags are compared), kept in `texts`.
std::string_view node_type(const Record& r, std::deque<std::string>& texts) {
    if (r.type != "ATTRIB") return r.type;
    std::string& t = texts.emplace_back(r.type);
    t += kAttribTagSep;
    t += brivok_base::ascii::upper(val(r.body, 2).value_or(""));
    return t;
}

// The records one part of a list drafts, in order: the handle of each, and whether it is a node.
// A record that can get no key, nor any record below it, is no node: it only holds its handle
// against later records of the same.
struct Draft {
    std::vector<Node> nodes;
    std::vector<std::uint64_t> handles;
    std::vector<char> is_node;
};

// The node of each handle, the first one drafted of it: a table of places over the handles' range
// when they lie close together (a write's new handles run from one counter), an open hash table
// of fixed room otherwise (a read's records: its tables' handles low, the writer's of its last
// save far above). Either is filled side by side through `slot`.
class NodeIndex {
public:
    static constexpr std::size_t none = FirstPlaceOf::kNone;
    // A handle held by a record that is no node (see Draft).
    static constexpr std::size_t held = SIZE_MAX - 1;

    explicit NodeIndex(const std::vector<Draft>& drafts) : places_(0) {
        std::size_t count = 0;
        std::uint64_t lo = UINT64_MAX, hi = 0;
        for (const Draft& part : drafts)
            for (const std::uint64_t h : part.handles) {
                ++count;
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        if (count > 0 && hi - lo < 4 * static_cast<std::uint64_t>(count) + 1024) {
            lo_ = lo;
            const auto size = static_cast<std::size_t>(hi - lo + 1);
            dense_.reserve(size);
            brivok_base::populate_pages(dense_.data(), size * sizeof(std::size_t));
            dense_.assign(size, none);
        } else if (count > 0) {
            // A node-based map would spend most of its time allocating one entry per handle.
            places_ = OpenPlaces(count);
            open_.reserve(places_.size);
            brivok_base::populate_pages(open_.data(), places_.size * sizeof(Slot));
            open_.assign(places_.size, Slot{});
        }
    }
    // Notes `node` (or `held`) for `handle` unless it has one already; whether it was noted.
    bool add(std::uint64_t handle, std::size_t node) {
        std::size_t& at = slot(handle);
        if (at != none) return false;
        at = node;
        return true;
    }
    // The place of a drafted handle, none until one is given; a handle not met before takes a
    // slot of the open table. Several threads may ask at once, each writing only places of
    // handles of its own.
    std::size_t& slot(std::uint64_t handle) {
        if (!dense_.empty()) return dense_[static_cast<std::size_t>(handle - lo_)];
        for (std::size_t k = places_.first(handle);; k = places_.next(k)) {
            std::atomic_ref<std::uint64_t> key(open_[k].key);
            std::uint64_t seen = key.load(std::memory_order_acquire);
            if (seen == 0 && key.compare_exchange_strong(seen, handle, std::memory_order_acq_rel)) return open_[k].place;
            if (seen == handle) return open_[k].place;
        }
    }
    // The node of a handle, or none.
    std::size_t find(std::uint64_t handle) const {
        std::size_t at = none;
        if (!dense_.empty()) {
            if (handle >= lo_ && handle - lo_ < dense_.size()) at = dense_[static_cast<std::size_t>(handle - lo_)];
        } else if (!open_.empty()) {
            for (std::size_t k = places_.first(handle);; k = places_.next(k)) {
                const Slot& s = open_[k];
                if (s.key == handle) {
                    at = s.place;
                    break;
                }
                if (s.key == 0) break;
            }
        }
        return at == held ? none : at;
    }

private:
    // Key 0: empty (no drafted handle is 0).
    struct Slot {
        std::uint64_t key = 0;
        std::size_t place = none;
    };
    std::uint64_t lo_ = 0;
    std::vector<std::size_t> dense_;
    OpenPlaces places_;
    std::vector<Slot> open_;
};

}  // namespace

namespace {

// The named records as the keying asks for them: all of them in a map, or with a filter those it
// could key in full and of the others only that they are named.
struct Named {
    const Identities* all = nullptr;
    const NamedRecords* some = nullptr;
    // The identity of a handle's named record, &NamedRecords::left_out, or null.
    const Identity* find(std::uint64_t handle) const {
        if (some != nullptr) return some->find(handle);
        const auto it = all->find(handle);
        return it == all->end() ? nullptr : &it->second;
    }
};

// A value of a RecordHead, 0 none.
constexpr std::optional<std::uint64_t> given(std::uint64_t v) { return v != 0 ? std::optional<std::uint64_t>(v) : std::nullopt; }

// The heads of the records of each section, read beforehand (each empty, or all of them whole).
using SectionHeads = std::array<std::span<const RecordHead>, 4>;

// record_keys, its steps side by side on `rounds`.
std::vector<KeyedHandle> keys_on(brivok_base::Steps& rounds, const SectionRecords& records, const Named& ids,
                                 const std::function<bool(std::uint64_t)>& stable, const KeyFilter* wanted,
                                 const SectionHeads& heads, std::shared_ptr<void>* spent) {
    // Drafts side by side over the sections taken as one list (a section too short for parts of
    // its own, a table of many block records say, is shared out with the others); the first
    // record of each handle kept in file order after, into room made once for all of them
    // (growing the map section by section would rehash the large sections' handles again).
    // With a filter, a record owned by a named record of the list or by a stable owner below
    // which no wanted key can lie is drafted without its owner: neither it nor a record below it
    // would be keyed (the entities of a write's new blocks, most of its records, and the
    // attributes of its inserts). It still holds its handle against a later record of the same.
    const std::size_t levels = wanted != nullptr ? wanted_levels(*wanted) : 0;
    const std::array<std::span<const Record>, 4> sections{records.tables, records.blocks, records.entities, records.objects};
    std::array<std::size_t, 5> starts{};
    for (std::size_t s = 0; s < sections.size(); ++s) starts[s + 1] = starts[s] + sections[s].size();
    const std::size_t total = starts.back();
    const bool read_heads = total > 0 && heads[0].size() + heads[1].size() + heads[2].size() + heads[3].size() == total;
    // Parts several times as many as the threads, taken as each thread gets free: records differ
    // much in cost (a named one is looked up, most of a block's are not).
    const std::size_t draft_parts = total < kParallelRecords ? 1 : std::min<std::size_t>(total / kDraftRecords, 8 * brivok_base::hardware_threads());
    std::vector<Draft> drafts(draft_parts);
    // The types of attribute records, each part's own: an attribute is keyed among those of its
    // tag, so that it takes back its own handle (and what the file held for it) when the
    // reference's attributes come in another order, or some of them are new or gone.
    std::vector<std::deque<std::string>> attrib_types(draft_parts);
    rounds.each(draft_parts, [&](std::size_t k) {
        const std::size_t from = total * k / draft_parts, to = total * (k + 1) / draft_parts;
        std::size_t s = 0;
        // Texts made again for each record in room kept for the part.
        std::string key, prefix;
        auto key_of = [&](const Identity& id) -> std::string_view {
            key.clear();
            put_named_key(key, id);
            return key;
        };
        // Records of one owner come together: the answer for the last owner is kept.
        std::optional<std::uint64_t> last_owner;
        bool last_barren = false;
        auto barren = [&](std::uint64_t owner) {
            if (last_owner == owner) return last_barren;
            last_owner = owner;
            if (stable(owner)) {
                last_barren = !wanted_under(*wanted, levels, stable_key(owner), prefix);
                return last_barren;
            }
            // A named record left out is one below which no wanted key can lie either.
            const Identity* named = ids.find(owner);
            last_barren = named == &NamedRecords::left_out || (named != nullptr && !wanted_under(*wanted, levels, key_of(*named), prefix));
            return last_barren;
        };
        auto named_wanted = [&](const Identity& id) { return wanted_named(*wanted, levels, id, key, prefix); };
        // Filled here and handed over once: the parts' lists share cache lines.
        Draft mine;
        for (std::size_t j = from; j < to; ++j) {
            while (j >= starts[s + 1]) ++s;
            const Record& r = sections[s][j - starts[s]];
            // Most records are entities that keep their handles: tell them apart before the
            // whole head is read.
            const RecordHead* read = read_heads ? &heads[s][j - starts[s]] : nullptr;
            const auto v = read == nullptr ? head_handle_value(r.body) : given(read->handle);
            if (!v || stable(*v)) continue;
            const Identity* id = ids.find(*v);
            const auto owner = read == nullptr ? head_owner_value(r.body) : given(read->owner);
            // A named record no wanted key can be nor lie below is no node: what it owns is
            // barren too (most of a write's records are the names of its new blocks).
            const bool node = wanted == nullptr ||
                              (id != nullptr ? id != &NamedRecords::left_out && named_wanted(*id) : !owner || *owner == *v || !barren(*owner));
            mine.handles.push_back(*v);
            mine.is_node.push_back(node ? 1 : 0);
            if (node) mine.nodes.push_back(Node{node_type(r, attrib_types[k]), *v, owner, id, {}});
        }
        drafts[k] = std::move(mine);
    });
    std::size_t drafted = 0;
    for (const Draft& part : drafts) drafted += part.nodes.size();
    std::vector<Node> nodes;
    NodeIndex by_handle(drafts);
    if (drafts.size() > 1) {
        // Side by side: each handle's place first takes the lowest draft number of it; then the
        // first of each is told, the nodes among them counted part by part, and moved to their
        // places.
        std::vector<std::size_t> offset(drafts.size() + 1, 0);
        for (std::size_t k = 0; k < drafts.size(); ++k) offset[k + 1] = offset[k] + drafts[k].handles.size();
        rounds.each(drafts.size(), [&](std::size_t k) {
            const std::vector<std::uint64_t>& handles = drafts[k].handles;
            for (std::size_t j = 0; j < handles.size(); ++j) {
                std::atomic_ref<std::size_t> at(by_handle.slot(handles[j]));
                const std::size_t g = offset[k] + j;
                std::size_t seen = at.load(std::memory_order_relaxed);
                while (g < seen && !at.compare_exchange_weak(seen, g, std::memory_order_relaxed)) {
                }
            }
        });
        std::vector<std::vector<char>> first(drafts.size());
        std::vector<std::size_t> place(drafts.size() + 1, 0);
        rounds.each(drafts.size(), [&](std::size_t k) {
            const Draft& part = drafts[k];
            first[k].resize(part.handles.size());
            // Counted here and handed over once: the parts' counts share cache lines.
            std::size_t count = 0;
            for (std::size_t j = 0; j < part.handles.size(); ++j) {
                first[k][j] = by_handle.slot(part.handles[j]) == offset[k] + j ? 1 : 0;
                if (first[k][j] != 0 && part.is_node[j] != 0) ++count;
            }
            place[k + 1] = count;
        });
        for (std::size_t k = 0; k < drafts.size(); ++k) place[k + 1] += place[k];
        brivok_base::resize_populated(nodes, place.back());
        rounds.each(drafts.size(), [&](std::size_t k) {
            Draft& part = drafts[k];
            std::size_t at = place[k], n = 0;
            for (std::size_t j = 0; j < part.handles.size(); ++j) {
                const bool node = part.is_node[j] != 0;
                if (first[k][j] != 0) {
                    if (node) {
                        by_handle.slot(part.handles[j]) = at;
                        nodes[at++] = std::move(part.nodes[n]);
                    } else {
                        by_handle.slot(part.handles[j]) = NodeIndex::held;
                    }
                }
                if (node) ++n;
            }
            part = Draft();
        });
    } else {
        nodes.reserve(drafted);
        for (Draft& part : drafts) {
            std::size_t n = 0;
            for (std::size_t j = 0; j < part.handles.size(); ++j) {
                if (part.is_node[j] == 0) {
                    by_handle.add(part.handles[j], NodeIndex::held);
                    continue;
                }
                Node& node = part.nodes[n++];
                if (by_handle.add(node.handle, nodes.size())) nodes.push_back(std::move(node));
            }
        }
    }
    std::vector<Draft>().swap(drafts);

    // Parents: a record of the list, else a stable owner standing for itself.
    std::vector<std::uint64_t> stable_order;
    // Each node's parent looked up side by side first (the lookups are most of the work), then
    // the lists grown in order.
    constexpr std::size_t kNoParent = SIZE_MAX, kStableParent = SIZE_MAX - 1;
    std::vector<std::size_t> parent;
    brivok_base::resize_populated(parent, nodes.size());
    rounds.runs(nodes.size(), kDraftRecords, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Node& n = nodes[i];
            std::size_t p = kNoParent;
            if (n.identity == nullptr && n.owner) {
                p = by_handle.find(*n.owner);
                if (p == NodeIndex::none) p = stable(*n.owner) ? kStableParent : kNoParent;
                else if (p == i) p = kNoParent;
            }
            parent[i] = p;
        }
    });
    // The children of stable owners in one list, owner by owner in the order the owners first
    // come: each owner's number found in an open table, its children counted, then placed.
    std::size_t under_any = 0;
    for (const std::size_t p : parent) under_any += p == kStableParent ? 1 : 0;
    std::vector<std::size_t> root_of;  // of each child of a stable owner, in order
    root_of.reserve(under_any);
    {
        struct Slot {
            std::uint64_t owner;
            std::size_t root;  // SIZE_MAX: empty
        };
        const OpenPlaces places(under_any);
        std::vector<Slot> table(places.size, Slot{0, SIZE_MAX});
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const std::size_t p = parent[i];
            if (p == kNoParent) continue;
            if (p != kStableParent) {
                nodes[p].children.push_back(i);
                continue;
            }
            const std::uint64_t owner = *nodes[i].owner;
            std::size_t at = places.first(owner);
            while (table[at].root != SIZE_MAX && table[at].owner != owner) at = places.next(at);
            if (table[at].root == SIZE_MAX) {
                table[at] = Slot{owner, stable_order.size()};
                stable_order.push_back(owner);
            }
            root_of.push_back(table[at].root);
        }
    }
    std::vector<std::size_t> under_stable(under_any), stable_from(stable_order.size() + 1, 0);
    for (const std::size_t r : root_of) ++stable_from[r + 1];
    for (std::size_t r = 0; r < stable_order.size(); ++r) stable_from[r + 1] += stable_from[r];
    {
        std::vector<std::size_t> next(stable_from.begin(), stable_from.end() - 1);
        std::size_t k = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (parent[i] == kStableParent) under_stable[next[root_of[k++]]++] = i;
    }
    auto stable_children = [&](std::size_t r) {
        return std::span<const std::size_t>(under_stable).subspan(stable_from[r], stable_from[r + 1] - stable_from[r]);
    };

    std::vector<std::string> keys;
    std::vector<std::size_t> key_hash;
    brivok_base::resize_populated(keys, nodes.size());
    brivok_base::resize_populated(key_hash, nodes.size());
    // Parts as small as the drafting's: most nodes of a write are named, and their keys are made
    // here.
    const std::size_t parts = std::clamp<std::size_t>(nodes.size() / kDraftRecords, 1, brivok_base::hardware_threads());
    std::vector<std::vector<std::size_t>> named_in(parts);
    rounds.tasks(parts, [&](std::size_t k) {
        // Filled here and handed over once: the parts' lists share cache lines.
        std::vector<std::size_t> mine;
        for (std::size_t i = nodes.size() * k / parts; i < nodes.size() * (k + 1) / parts; ++i)
            if (nodes[i].identity != nullptr) {
                keys[i] = named_key(*nodes[i].identity);
                key_hash[i] = std::hash<std::string_view>{}(keys[i]);
                mine.push_back(i);
            }
        named_in[k] = std::move(mine);
    });
    // Records of one identity (viewport entries named *Active, layers named alike but for case)
    // are told apart by their number among them, in file order. The keys of one identity hash
    // alike: each part counts the keys of its share of the hashes, with a map that views the key
    // of the first of each identity, which stays as it is.
    std::vector<std::size_t> named;
    for (const auto& in : named_in) named.insert(named.end(), in.begin(), in.end());
    // The table is an open one over the hashes made above: a map of its own would hash each key
    // again (long ones, a table's name and a record's), and make a node for each.
    rounds.tasks(parts, [&](std::size_t k) {
        std::size_t mine = 0;
        for (const std::size_t i : named) mine += key_hash[i] % parts == k ? 1 : 0;
        struct Seen {
            std::size_t first = SIZE_MAX;  // the node of the first key of an identity; SIZE_MAX: empty
            std::size_t count = 0;
        };
        const OpenPlaces places(mine);
        std::vector<Seen> seen(places.size);
        for (const std::size_t i : named) {
            const std::size_t h = key_hash[i];
            if (h % parts != k) continue;
            // The top bits of the product: the low ones chose the part.
            std::size_t at = places.first(h);
            while (seen[at].first != SIZE_MAX && (key_hash[seen[at].first] != h || keys[seen[at].first] != keys[i]))
                at = places.next(at);
            if (seen[at].first == SIZE_MAX) {
                seen[at] = Seen{i, 1};
                continue;
            }
            keys[i] += kSep;
            keys[i] += std::to_string(seen[at].count++);
        }
    });
    // Each root's records are keyed from its key alone, and no record lies below two roots: the
    // roots are gone through side by side once the named keys are whole.
    struct Root {
        std::span<const std::size_t> children;
        const std::string* key;
    };
    std::vector<Root> roots;
    for (const std::size_t i : named)
        if (!nodes[i].children.empty()) roots.push_back(Root{nodes[i].children, &keys[i]});
    std::vector<std::string> stable_keys;
    stable_keys.reserve(stable_order.size());
    for (std::uint64_t owner : stable_order) stable_keys.push_back(stable_key(owner));
    for (std::size_t k = 0; k < stable_order.size(); ++k) roots.push_back(Root{stable_children(k), &stable_keys[k]});
    // A root of many children (the records a file's model space owns, say) is keyed in parts
    // side by side, each part numbering its records from the counts of the parts before it.
    const std::size_t workers = brivok_base::hardware_threads();
    std::vector<Root> short_roots;
    for (const Root& root : roots) {
        const std::span<const std::size_t> list = root.children;
        if (workers < 2 || list.size() < kLongList) {
            short_roots.push_back(root);
            continue;
        }
        if (!Keyer(nodes, keys, wanted).keyed_below(list, *root.key, 1)) continue;
        const std::size_t parts = std::min(workers, list.size() / kDraftRecords);
        std::vector<Keyer::Counts> counts(parts);
        rounds.tasks(parts, [&](std::size_t k) {
            Keyer::count_range(nodes, list, list.size() * k / parts, list.size() * (k + 1) / parts, counts[k]);
        });
        rounds.tasks(parts, [&](std::size_t k) {
            Keyer::Counts before;
            for (std::size_t j = 0; j < k; ++j)
                for (const auto& [type, n] : counts[j]) {
                    auto it = std::find_if(before.begin(), before.end(), [&](const auto& e) { return e.first == type; });
                    if (it == before.end()) before.emplace_back(type, n);
                    else it->second += n;
                }
            Keyer(nodes, keys, wanted).key_range(list, list.size() * k / parts, list.size() * (k + 1) / parts, *root.key, 1, before);
        });
    }
    const std::size_t threads = short_roots.size() < kParallelRoots ? 1 : workers;
    std::atomic<std::size_t> next_root{0};
    rounds.tasks(threads, [&](std::size_t) {
        Keyer keyer(nodes, keys, wanted);
        for (std::size_t r; (r = next_root.fetch_add(1, std::memory_order_relaxed)) < short_roots.size();)
            keyer.children(short_roots[r].children, *short_roots[r].key, 1);
    });

    // The keyed nodes in order, moved out by parts side by side, each part counting its own first.
    const std::size_t out_parts = std::clamp<std::size_t>(nodes.size() / kDraftRecords, 1, workers);
    std::vector<std::size_t> out_at(out_parts + 1, 0);
    rounds.tasks(out_parts, [&](std::size_t k) {
        out_at[k + 1] = static_cast<std::size_t>(std::count_if(keys.begin() + static_cast<std::ptrdiff_t>(nodes.size() * k / out_parts),
                                                               keys.begin() + static_cast<std::ptrdiff_t>(nodes.size() * (k + 1) / out_parts),
                                                               [](const std::string& key) { return !key.empty(); }));
    });
    for (std::size_t k = 0; k < out_parts; ++k) out_at[k + 1] += out_at[k];
    std::vector<KeyedHandle> out;
    brivok_base::resize_populated(out, out_at.back());
    rounds.tasks(out_parts, [&](std::size_t k) {
        std::size_t at = out_at[k];
        for (std::size_t i = nodes.size() * k / out_parts; i < nodes.size() * (k + 1) / out_parts; ++i)
            if (!keys[i].empty()) out[at++] = KeyedHandle(std::move(keys[i]), nodes[i].handle);
    });
    if (spent != nullptr) {
        // Freeing the nodes, their lists and the maps is a long pass on one thread.
        struct Left {
            std::vector<Node> nodes;
            std::vector<std::string> keys;
            std::vector<std::size_t> under_stable;
            NodeIndex by_handle;
            std::vector<std::deque<std::string>> attrib_types;
        };
        *spent = std::make_shared<Left>(
            Left{std::move(nodes), std::move(keys), std::move(under_stable), std::move(by_handle), std::move(attrib_types)});
    }
    return out;
}

}  // namespace

std::vector<KeyedHandle> record_keys(const SectionRecords& records, const Identities& ids,
                                     const std::function<bool(std::uint64_t)>& stable, const KeyFilter* wanted,
                                     std::span<const RecordHead> heads, std::shared_ptr<void>* spent) {
    brivok_base::Steps rounds(brivok_base::Steps::when(records.tables.size() + records.blocks.size() + records.entities.size() + records.objects.size() >= kParallelRecords));
    SectionHeads by_section;
    if (!heads.empty()) {
        const std::array<std::size_t, 4> sizes{records.tables.size(), records.blocks.size(), records.entities.size(), records.objects.size()};
        for (std::size_t s = 0, at = 0; s < sizes.size(); at += sizes[s], ++s) by_section[s] = heads.subspan(at, sizes[s]);
    }
    return keys_on(rounds, records, Named{&ids, nullptr}, stable, wanted, by_section, spent);
}

std::vector<std::pair<std::string, brivok_doc::Handle>> kept_handles(std::vector<KeyedHandle> keys) {
    // Sorted in parts side by side, then the parts merged pairwise; both steps keep keys that
    // compare equal in their order, as one stable sort does.
    auto by_key = [](const KeyedHandle& a, const KeyedHandle& b) { return a.first < b.first; };
    const std::size_t n = keys.size();
    // Parts of a few thousand keys: a read's keys (one a record its entities do not claim, tens
    // of thousands in a large file) sort on every core, not on two.
    const std::size_t parts = std::clamp<std::size_t>(n / kSortPart, 1, brivok_base::hardware_threads());
    std::vector<std::size_t> bound(parts + 1);
    for (std::size_t k = 0; k <= parts; ++k) bound[k] = n * k / parts;
    auto at = [&](std::size_t k) { return keys.begin() + static_cast<std::ptrdiff_t>(bound[k]); };
    brivok_base::Steps rounds(brivok_base::Steps::when(parts > 1));
    rounds.tasks(parts, [&](std::size_t k) { std::stable_sort(at(k), at(k + 1), by_key); });
    // Merged as brivok_base::merge_sorted_parts merges, each round's pairs on the same threads.
    for (std::size_t width = 1; width < parts; width *= 2) {
        rounds.tasks((parts + 2 * width - 1) / (2 * width), [&](std::size_t m) {
            const std::size_t a = 2 * width * m, mid = std::min(a + width, parts), b = std::min(a + 2 * width, parts);
            if (mid < b) std::inplace_merge(at(a), at(mid), at(b), by_key);
        });
    }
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

namespace {

// The beginning of a text through the separator after its root (see KeptKeys), or empty where
// it has none.
std::string_view root_of(std::string_view key) {
    std::size_t at = 0;
    while (at + 1 < key.size() && key[at] == 'O' && key[at + 1] == kSep) at += 2;
    if (at == 0 || key.size() < at + 2 || key[at + 1] != kSep) return {};
    const int fields = key[at] == 'N' ? 2 : key[at] == 'H' ? 1 : 0;
    if (fields == 0) return {};
    at += 2;
    for (int f = 0; f < fields; ++f) {
        const std::size_t sep = key.find(kSep, at);
        if (sep == std::string_view::npos) return {};
        at = sep + 1;
    }
    return key.substr(0, at);
}

// 0 for an empty text, else one more than its first byte: in the order of sorted keys.
std::size_t letter(std::string_view s) { return s.empty() ? 0 : std::size_t{static_cast<unsigned char>(s.front())} + 1; }

}  // namespace

KeptKeys::KeptKeys(const Kept& kept) : kept_(kept) {
    for (std::size_t c = 0; c < from_.size(); ++c)
        from_[c] = static_cast<std::size_t>(
            std::lower_bound(kept.begin(), kept.end(), c, [](const auto& e, std::size_t k) { return letter(e.first) < k; }) - kept.begin());
    // The roots by parts side by side: a key each to go through, most of them apart in memory.
    const std::size_t parts = kept.size() < (std::size_t{1} << 14) ? 1 : std::min<std::size_t>(kept.size() >> 12, brivok_base::hardware_threads());
    std::vector<std::vector<std::string_view>> of_part(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        std::vector<std::string_view> mine;
        for (std::size_t i = kept.size() * k / parts; i < kept.size() * (k + 1) / parts; ++i) {
            const std::string_view root = root_of(kept[i].first);
            // Sorted, so keys of one root come together.
            if (!root.empty() && (mine.empty() || root != mine.back())) mine.push_back(root);
        }
        of_part[k] = std::move(mine);
    });
    for (const auto& part : of_part) roots_.insert(part.begin(), part.end());
}

bool KeptKeys::operator()(std::string_view prefix) const {
    if (const std::string_view root = root_of(prefix); !root.empty() && root.size() == prefix.size()) return roots_.contains(prefix);
    // A key that begins with the text begins with its first letter; any key with an empty one.
    const std::size_t c = letter(prefix);
    const auto from = kept_.begin() + static_cast<std::ptrdiff_t>(c == 0 ? 0 : from_[c]);
    const auto end = kept_.begin() + static_cast<std::ptrdiff_t>(c == 0 || c + 1 == from_.size() ? kept_.size() : from_[c + 1]);
    auto it = std::lower_bound(from, end, prefix, [](const auto& e, std::string_view k) { return e.first < k; });
    return it != end && std::string_view(it->first).starts_with(prefix);
}

namespace {

// Below this many groups a list is gone through by one thread.
constexpr std::size_t kParallelGroups = std::size_t{1} << 18;

std::size_t parts_for(std::size_t n) { return std::clamp<std::size_t>(n / kParallelGroups, 1, brivok_base::hardware_threads()); }

// Records taken one after another lie apart in memory: the group 0 of the one this many records
// on is asked for ahead.
constexpr std::size_t kAhead = 8;

// hex_number's value into `out`, whether there is one: for the loops over every group, where an
// optional goes through memory.
inline bool hex_digits(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s.size() > 16) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else return false;
        v = v << 4 | d;
    }
    out = v;
    return true;
}

// A handle group's value: plain digits as the writer spells them, read without the general
// reading's trimming, else as the general reading takes it; the same value where both read one.
inline bool handle_digits(std::string_view s, std::uint64_t& out) {
    if (hex_digits(s, out)) return true;
    const auto h = brivok_doc::Handle::parse_hex(s);
    if (!h) return false;
    out = h->value();
    return true;
}

// The codes of groups that may hold a handle (a record's own, a reference), one look each: most
// groups of a list are looked at only for this.
constexpr std::array<bool, 1024> kHandleCodes = [] {
    std::array<bool, 1024> t{};
    for (std::int32_t c = 0; c < 1024; ++c) t[static_cast<std::size_t>(c)] = c == gc::kHandle || c == gc::kStyleHandle || is_handle_code(c);
    return t;
}();
bool may_hold_handle(std::int32_t code) { return static_cast<std::uint32_t>(code) < kHandleCodes.size() && kHandleCodes[static_cast<std::size_t>(code)]; }
static_assert(gc::kXdataHandle < 1024);

// The set bits of a list of words in order, as positions.
class SetBits {
public:
    explicit SetBits(std::span<const std::uint64_t> words) : words_(words), bits_(words.empty() ? 0 : words.front()) {}
    bool next(std::size_t& pos) {
        while (bits_ == 0) {
            if (++word_ >= words_.size()) return false;
            bits_ = words_[word_];
        }
        pos = word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits_));
        bits_ &= bits_ - 1;
        return true;
    }

private:
    std::span<const std::uint64_t> words_;
    std::size_t word_ = 0;
    std::uint64_t bits_;
};

// The new handles of a written list, [first, end), which keep_read_handles gives their values in
// the end: the groups naming one are found as the records are, while their groups are in the
// cache, so that giving the values goes to those groups alone. `skip` is the $HANDSEED value's
// group (no record's handle); with `heads`, how each record's head handle reads once the values
// are given is noted too.
struct Renumbering {
    std::uint64_t first = 0, end = 0;
    const Tag* skip = nullptr;
    bool heads = false;
    // A text of fewer digits than `first` names a smaller value: no new handle.
    std::size_t shortest = 1;

    Renumbering(std::uint64_t from, std::uint64_t to, const Tag* seed, bool with_heads)
        : first(from), end(to), skip(seed), heads(with_heads) {
        for (std::uint64_t v = first; v >= 16; v >>= 4) ++shortest;
    }
    bool fresh(std::uint64_t v) const { return v >= first && v < end; }
    // Whether group `g` of a list, one that may_hold_handle, takes a new value: a handle group
    // whose text names a new handle, but for the $HANDSEED pair's value (a group 5 after its
    // group 9).
    bool changes(std::span<const Tag> tags, std::size_t g) const {
        const Tag& t = tags[g];
        if (!t.value.is_text() || t.text().size() < shortest) return false;
        std::uint64_t v;
        if (!handle_digits(t.text(), v) || !fresh(v)) return false;
        return !(t.code == gc::kHandle && g > 0 && tags[g - 1].code == gc::kVariable);
    }
};

// How a record's head handle reads once the new values are given (as record_handle reads it):
// not at all, as the number read now, or as that number's new value.
enum class HeadAfter : std::uint8_t { none, as_is, renumbered };

// The records that begin among groups [from, to) of a list, found in one pass: the position of
// each group 0, in order, with the record's head handle (as head_handle_number reads it), read
// while its groups are still in the cache, the records that are a SECTION or an ENDSEC, and
// where the last record ends (perhaps past `to`). With a renumbering, the groups of these records
// it changes, and those before the first record when `from` is 0.
struct Starts {
    std::vector<std::size_t> at;
    std::vector<std::optional<std::uint64_t>> numbers;
    std::vector<std::size_t> marks;  // numbers of records among these
    std::size_t last_end = 0;
    // A bit for each group from `from` on, set where the renumbering changes the group.
    std::vector<std::uint64_t> changed;
    // With its heads: each record's head after it, and, where the list does not begin at a group
    // 0, that of its first groups read as a record whose group 0 is their first.
    std::vector<HeadAfter> after;
    HeadAfter lead = HeadAfter::none;
    std::optional<std::uint64_t> lead_number;
    // For each record with a new head handle owned by another new handle, that owner's place in
    // the new handles, from 1 (0 for any other record, and for a BLOCK or an ENDBLK, which are
    // named by themselves): read with the head while the groups are in the cache.
    std::vector<std::uint32_t> new_owners;
};

Starts starts_in(std::span<const Tag> tags, std::size_t from, std::size_t to, const Renumbering& r) {
    Starts f;
    // Records hold more than a dozen groups on the whole; room left untouched costs no page.
    f.at.reserve((to - from) / 8 + 16);
    f.numbers.reserve((to - from) / 8 + 16);
    auto set = [&](std::size_t g) {
        const std::size_t k = g - from;
        if (k / 64 >= f.changed.size()) f.changed.resize(k / 64 + 1, 0);
        f.changed[k / 64] |= std::uint64_t{1} << (k % 64);
    };
    auto note = [&](std::size_t g) {
        if (r.changes(tags, g)) set(g);
    };
    // `plain`: the head group's text is plain digits (hex_number reads it).
    auto after = [&](const Tag* h, bool plain) {
        if (h == nullptr || h == r.skip) return HeadAfter::none;
        const auto k = static_cast<std::size_t>(h - tags.data()) - from;
        if (k / 64 < f.changed.size() && (f.changed[k / 64] >> (k % 64) & 1) != 0) return HeadAfter::renumbered;
        return plain ? HeadAfter::as_is : HeadAfter::none;
    };
    f.changed.reserve((to - from) / 64 + 2);
    f.new_owners.reserve((to - from) / 8 + 16);
    const bool owners = r.end - r.first < UINT32_MAX;
    char last_owner[16];
    std::size_t last_owner_size = SIZE_MAX;
    std::uint32_t last_owner_at = 0;
    if (r.heads) f.after.reserve((to - from) / 8 + 16);
    std::size_t i = from;
    if (from == 0) {
        // Groups before the first record: in none, their handles given new values all the same.
        for (; i < tags.size() && tags[i].code != gc::kType; ++i)
            if (may_hold_handle(tags[i].code)) note(i);
        if (r.heads && i > 0) {
            const Tag* h = head_handle_group(tags.subspan(1, i - 1));
            std::uint64_t v;
            f.lead = after(h, h != nullptr && h->value.is_text() && hex_digits(h->text(), v));
            if (f.lead != HeadAfter::none) f.lead_number = head_handle_number(*h);
        }
    } else {
        while (i < to && tags[i].code != gc::kType) ++i;  // the groups of a record begun before
    }
    while (i < to) {
        std::size_t end = i + 1;
        // Most records give their handle first (see head_handle_group): that group is read once,
        // for the head and for the renumbering.
        const bool first_is_head = end < tags.size() && (tags[end].code == gc::kHandle || tags[end].code == gc::kStyleHandle);
        // The code first: most groups are no handles, and it needs no look at the value.
        for (end += first_is_head ? 1 : 0; end < tags.size() && tags[end].code != gc::kType; ++end)
            if (may_hold_handle(tags[end].code)) note(end);
        if (const Tag& h = tags[i]; h.is(gc::kType, "SECTION") || h.is(gc::kType, "ENDSEC")) f.marks.push_back(f.at.size());
        f.at.push_back(i);
        const Tag* h = first_is_head ? &tags[i + 1] : head_handle_group(tags.subspan(i + 1, end - i - 1));
        // Most heads are plain digits, read here without an optional's trip through memory.
        std::uint64_t v = 0;
        const bool plain = h != nullptr && h->value.is_text() && hex_digits(h->text(), v);
        if (plain) f.numbers.emplace_back(v);
        else if (h == nullptr) f.numbers.emplace_back();
        else f.numbers.push_back(head_handle_number(*h));
        std::uint32_t owner_at = 0;
        if (const std::optional<std::uint64_t>& number = f.numbers.back();
            owners && number && r.fresh(*number) && !tags[i].is(gc::kType, "BLOCK") && !tags[i].is(gc::kType, "ENDBLK")) {
            // Most records give their owner right after their handle (see head_owner_value), the
            // same as the record before (the entities of one block).
            const Tag* next = first_is_head && i + 2 < end ? &tags[i + 2] : nullptr;
            if (next != nullptr && next->code == gc::kOwner && next->value.is_text()) {
                const std::string_view text = next->text();
                if (text.size() != last_owner_size || std::memcmp(text.data(), last_owner, text.size()) != 0) {
                    std::uint64_t o = 0;
                    const std::optional<std::uint64_t> owner =
                        hex_digits(text, o) ? usable(o) : head_owner_value(tags.subspan(i + 1, end - i - 1));
                    last_owner_at = owner && r.fresh(*owner) ? static_cast<std::uint32_t>(*owner - r.first + 1) : 0;
                    last_owner_size = text.size() <= sizeof last_owner ? text.size() : SIZE_MAX;
                    if (last_owner_size != SIZE_MAX) std::memcpy(last_owner, text.data(), text.size());
                }
                if (last_owner_at != 0 && last_owner_at - 1 != *number - r.first) owner_at = last_owner_at;
            } else if (const std::optional<std::uint64_t> owner = head_owner_value(tags.subspan(i + 1, end - i - 1));
                       owner && r.fresh(*owner) && *owner != *number) {
                owner_at = static_cast<std::uint32_t>(*owner - r.first + 1);
            }
        }
        f.new_owners.push_back(owner_at);
        // As `changes` reads the group (after a group 0, never the $HANDSEED value).
        if (first_is_head && h->value.is_text() && h->text().size() >= r.shortest && f.numbers.back() && r.fresh(*f.numbers.back()))
            set(i + 1);
        if (r.heads) f.after.push_back(after(h, plain));
        f.last_end = end;
        i = end;
    }
    return f;
}

// The records of a list held in runs (no record across two runs), numbered over all the runs in
// order; a record's position is that of its group 0 in the runs joined. Held as the parts found
// them, side by side: nothing is copied into one list.
class RunRecords {
public:
    // What `renumbering` changes is found with the records (see renumber).
    RunRecords(std::span<const std::span<brivok_dxf::Tag>> runs, brivok_base::Steps& rounds, const Renumbering& renumbering)
        : runs_(runs), rounds_(rounds), renumbering_(renumbering) {
        // The parts of every run found side by side at once: a write holds many small runs.
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t size = runs[k].size(), n = parts_for(size);
            for (std::size_t p = 0; p < n; ++p) {
                run_.push_back(k);
                from_.push_back(size * p / n);
            }
        }
        found_.resize(run_.size());
        rounds_.each(run_.size(), [&](std::size_t i) {
            const std::size_t to = i + 1 < run_.size() && run_[i + 1] == run_[i] ? from_[i + 1] : runs[run_[i]].size();
            found_[i] = starts_in(runs[run_[i]], from_[i], to, renumbering);
        });
        first_.reserve(found_.size() + 1);
        for (const Starts& f : found_) {
            for (std::size_t m : f.marks) marks_.push_back(count_ + m);
            first_.push_back(count_);
            count_ += f.at.size();
        }
        first_.push_back(count_);
        std::size_t pos = 0;
        for (const std::span<brivok_dxf::Tag>& t : runs) {
            pos_.push_back(pos);
            pos += t.size();
        }
    }
    // The records that are a SECTION or an ENDSEC, in order.
    const std::vector<std::size_t>& marks() const { return marks_; }
    std::size_t size() const { return count_; }
    const Tag& head(std::size_t r) const {
        const std::size_t p = part_of(r);
        return runs_[run_[p]][found_[p].at[r - first_[p]]];
    }
    std::span<const Tag> body(std::size_t r) const { return record(r).body; }
    // A record as a `Record`, its part looked up once.
    Record record(std::size_t r) const {
        const std::size_t p = part_of(r);
        return record_at(p, r - first_[p]);
    }
    // Records [from, to) turned into `Record`s at the end of `list` by parts side by side, those
    // `keep` takes (by what was found with them: keep(found, index)), in order: each part counts
    // its own first, then fills its place. With `heads` (as long as `list`), each one's
    // `read_head(body, head handle number)` beside it, read while the record is in the cache.
    template <class Keep, class ReadHead = std::nullptr_t>
    void collect(std::vector<Record>& list, std::size_t from, std::size_t to, const Keep& keep,
                 std::vector<RecordHead>* heads = nullptr, const ReadHead& read_head = nullptr) const {
        // Parts several times as many as the threads, taken as each thread gets free: records
        // differ much in where their groups lie in memory.
        const std::size_t parts = parts_for((to - from) * 16) < 2 ? 1 : std::max<std::size_t>((to - from) >> 12, 1);
        auto part = [&](std::size_t k) { return from + (to - from) * k / parts; };
        std::vector<std::size_t> at(parts + 1, 0);
        rounds_.each(parts, [&](std::size_t k) {
            // Counted here and handed over once: the parts' counts share cache lines.
            std::size_t count = 0;
            each_in(part(k), part(k + 1), [&](std::size_t p, std::size_t i) {
                if (keep(found_[p], i)) ++count;
            });
            at[k + 1] = count;
        });
        at[0] = list.size();
        for (std::size_t k = 0; k < parts; ++k) at[k + 1] += at[k];
        brivok_base::resize_populated(list, at[parts]);
        if constexpr (!std::is_same_v<ReadHead, std::nullptr_t>) brivok_base::resize_populated(*heads, at[parts]);
        rounds_.each(parts, [&](std::size_t k) {
            std::size_t n = at[k];
            each_in(part(k), part(k + 1), [&](std::size_t p, std::size_t i) {
                if (const std::size_t a = i + kAhead; a < found_[p].at.size() && keep(found_[p], a))
                    __builtin_prefetch(runs_[run_[p]].data() + found_[p].at[a]);
                if (!keep(found_[p], i)) return;
                list[n] = record_at(p, i);
                if constexpr (!std::is_same_v<ReadHead, std::nullptr_t>) (*heads)[n] = read_head(list[n].body, found_[p].numbers[i]);
                ++n;
            });
        });
    }
    // The head handles of the records one part found, in order, for going through every record
    // part by part.
    std::size_t parts() const { return found_.size(); }
    const std::vector<std::optional<std::uint64_t>>& numbers_of(std::size_t part) const { return found_[part].numbers; }
    // Gives the groups the renumbering changes their new values: new_of[v - first] for handle v,
    // by parts side by side. With its heads: the handle of every record of the list as changed,
    // in order, part by part.
    std::vector<std::vector<std::uint64_t>> renumber(const std::vector<std::uint64_t>& new_of) const {
        const Renumbering& r = renumbering_;
        std::vector<std::vector<std::uint64_t>> heads(r.heads ? found_.size() : 0);
        rounds_.each(found_.size(), [&](std::size_t p) {
            const Starts& f = found_[p];
            const std::span<Tag> run = runs_[run_[p]];
            // The groups lie apart in memory: the one this many on is asked for ahead.
            constexpr std::size_t kGroupsAhead = 16;
            const std::span<Tag> groups = run.subspan(from_[p]);
            SetBits ahead(f.changed), at(f.changed);
            std::size_t g = 0;
            for (std::size_t k = 0; k < kGroupsAhead && ahead.next(g); ++k) __builtin_prefetch(&groups[g], 1);
            while (at.next(g)) {
                if (std::size_t a; ahead.next(a)) __builtin_prefetch(&groups[a], 1);
                Tag& t = groups[g];
                // Marked, so its text reads as a new handle.
                std::uint64_t v = 0;
                (void)handle_digits(t.text(), v);
                v = new_of[static_cast<std::size_t>(v - r.first)];
                char digits[16];
                t.value.set_text(std::string_view(digits, dxf_write::hex_to(digits, v)));
            }
            if (!r.heads) return;
            // Filled here and handed over once: the parts' lists share cache lines.
            std::vector<std::uint64_t> mine;
            mine.reserve(f.after.size() + 1);
            auto add = [&](HeadAfter a, const std::optional<std::uint64_t>& v) {
                if (a == HeadAfter::as_is) mine.push_back(*v);
                else if (a == HeadAfter::renumbered) mine.push_back(new_of[static_cast<std::size_t>(*v - r.first)]);
            };
            add(f.lead, f.lead_number);
            for (std::size_t i = 0; i < f.after.size(); ++i) add(f.after[i], f.numbers[i]);
            heads[p] = std::move(mine);
        });
        return heads;
    }

private:
    // Record `i` of part `p`.
    Record record_at(std::size_t p, std::size_t i) const {
        const Starts& f = found_[p];
        const std::span<const Tag> run(runs_[run_[p]]);
        const std::size_t at = f.at[i], to = i + 1 < f.at.size() ? f.at[i + 1] : f.last_end;
        return Record{text_of(run[at]), pos_[run_[p]] + at, run.subspan(at + 1, to - at - 1)};
    }
    // `f(part, index in it)` for records [from, to) in order, the part looked up once.
    template <class F>
    void each_in(std::size_t from, std::size_t to, const F& f) const {
        if (from >= to) return;
        std::size_t p = part_of(from), i = from - first_[p];
        for (std::size_t r = from; r < to; ++r, ++i) {
            while (i == found_[p].at.size()) {
                ++p;
                i = 0;
            }
            f(p, i);
        }
    }
    std::size_t part_of(std::size_t r) const {
        return static_cast<std::size_t>(std::upper_bound(first_.begin(), first_.end(), r) - first_.begin()) - 1;
    }
    std::span<const std::span<brivok_dxf::Tag>> runs_;
    brivok_base::Steps& rounds_;
    const Renumbering& renumbering_;
    std::vector<std::size_t> run_;   // the run of each part
    std::vector<std::size_t> from_;  // where in its run each part's search begins
    std::vector<Starts> found_;
    std::vector<std::size_t> marks_;
    std::vector<std::size_t> first_;  // the number of the first record of each part, then the count
    std::vector<std::size_t> pos_;    // the position of each run's first group
    std::size_t count_ = 0;
};

}  // namespace

std::optional<std::uint64_t> hex_number(std::string_view s) {
    std::uint64_t v;
    if (hex_digits(s, v)) return v;
    return std::nullopt;
}

std::optional<std::uint64_t> record_handle(std::span<const Tag> body, const Tag* skip) {
    const Tag* h = head_handle_group(body);
    if (h == nullptr || h == skip) return std::nullopt;
    return hex_number(h->value.is_text() ? h->text() : std::string_view());
}

std::optional<std::uint64_t> keep_read_handles(std::span<const std::span<brivok_dxf::Tag>> runs, const brivok_doc::Drawing& d,
                                               std::uint64_t first, std::uint64_t end, std::uint64_t fallback,
                                               RecordHandles* handles) {
    if (!d.foreign || d.foreign->handles.empty() || end <= first) return std::nullopt;
    const auto& kept = d.foreign->handles;
    auto fresh = [&](std::uint64_t v) { return v >= first && v < end; };

    // Records as the writer framed them: each in the section of the nearest SECTION before it,
    // in none after an ENDSEC; each record's head handle read once, as the records are found.
    // One crew for the dozen steps side by side below, when the list is long.
    std::size_t groups = 0;
    for (const std::span<Tag>& run : runs) groups += run.size();
    brivok_base::Steps rounds(brivok_base::Steps::when(groups >= 2 * kParallelGroups));
    // The groups whose values change are found with the records: the list is gone through once.
    const Renumbering renumbering(first, end, handles != nullptr ? handles->skip : nullptr, handles != nullptr);
    const RunRecords recs(runs, rounds, renumbering);
    const std::size_t count = recs.size();
    const std::vector<std::size_t>& marks = recs.marks();
    std::vector<Record> tables, blocks, entities, objects;
    // Each record's head beside it, as record_keys reads it: the handle as found with the
    // records, the owner only of a record with a new handle (the others stand for themselves).
    const std::function<bool(std::uint64_t)> stable = [&](std::uint64_t v) { return !fresh(v); };
    std::vector<RecordHead> table_heads, block_heads, entity_heads, object_heads;
    auto read_head = [&](std::span<const Tag> body, const std::optional<std::uint64_t>& number) {
        RecordHead h;
        if (number) h.handle = usable(*number).value_or(0);
        if (h.handle != 0 && fresh(h.handle)) h.owner = head_owner_value(body).value_or(0);
        return h;
    };
    auto everything = [](const Starts&, std::size_t) { return true; };
    // Of the entities, only those with new handles (usable ones) can get keys.
    auto new_handle = [&](const Starts& f, std::size_t i) {
        const std::optional<std::uint64_t>& v = f.numbers[i];
        return v && usable(*v) && fresh(*v);
    };
    // The sections' records, in file order.
    std::vector<std::pair<std::size_t, std::size_t>> table_ranges, block_ranges, entity_ranges, object_ranges;
    for (std::size_t m = 0; m < marks.size(); ++m) {
        if (!recs.head(marks[m]).is(gc::kType, "SECTION")) continue;
        std::string section;
        for (const Tag& t : recs.body(marks[m]))
            if (t.code == gc::kName) {
                section = text_of(t);
                break;
            }
        const std::size_t from = marks[m] + 1, to = m + 1 < marks.size() ? marks[m + 1] : count;
        if (section == "ENTITIES") entity_ranges.emplace_back(from, to);
        else if (section == "TABLES") table_ranges.emplace_back(from, to);
        else if (section == "BLOCKS") block_ranges.emplace_back(from, to);
        else if (section == "OBJECTS") object_ranges.emplace_back(from, to);
    }
    // Only keys the drawing keeps are of use: the records below a record are keyed only when one
    // of those could be theirs.
    const KeptKeys below(kept);
    const KeyFilter kept_below = [&](std::string_view prefix) { return below(prefix); };
    const std::size_t levels = wanted_levels(kept_below);
    for (const auto& [from, to] : table_ranges) recs.collect(tables, from, to, everything, &table_heads, read_head);
    // The new table records below which no kept key can lie, by handle: what one owns (the
    // entities of a write's new blocks, most of its records) can get no key, nor can a record
    // below it; keys_on drafts them as no nodes. Such records of the BLOCKS, but for the BLOCKs
    // and ENDBLKs, which are named, are left out from the start. (There they would still hold
    // their handles against later records of the same, but a new handle given twice fails the
    // write whatever the keys.) 0: no new table record, 1: one below which no kept key lies,
    // 2: any other.
    std::vector<char> under_table;
    if (!tables.empty() && !block_ranges.empty() && end - first <= 4 * static_cast<std::uint64_t>(count) + 1024) {
        // Per table record: 0 for one that names no new handle, else as below.
        std::vector<char> state(tables.size(), 0);
        rounds.runs(tables.size(), std::size_t{1} << 10, [&](std::size_t from, std::size_t to) {
            std::string key, prefix;
            for (std::size_t t = from; t < to; ++t) {
                const RecordHead& h = table_heads[t];
                if (h.handle == 0 || !fresh(h.handle)) continue;
                const std::optional<Identity> id = table_identity(tables[t]);
                if (!id) continue;
                key.clear();
                put_named_key(key, *id);
                state[t] = wanted_under(kept_below, levels, key, prefix) ? 2 : 1;
            }
        });
        under_table.assign(static_cast<std::size_t>(end - first), 0);
        // The first named record of a handle stands for it, as in the identities.
        for (std::size_t t = 0; t < tables.size(); ++t) {
            if (state[t] == 0) continue;
            char& at = under_table[static_cast<std::size_t>(table_heads[t].handle - first)];
            if (at == 0) at = state[t];
        }
    }
    auto in_blocks = [&](const Starts& f, std::size_t i) {
        const std::uint32_t owner = f.new_owners[i];
        return owner == 0 || under_table.empty() || under_table[owner - 1] != 1;
    };
    for (const auto& [from, to] : block_ranges) recs.collect(blocks, from, to, in_blocks, &block_heads, read_head);
    for (const auto& [from, to] : object_ranges) recs.collect(objects, from, to, everything, &object_heads, read_head);
    // The identities read only the named records' sections, on one thread: the entities are
    // found beside them.
    // Of the named records only those a kept key could be or lie below are held in full: the
    // others are left out of the keying by their identity alone (see keys_on).
    const std::function<bool(const Identity&)> of_interest = [&](const Identity& id) {
        // Asked from several threads at once.
        thread_local std::string key, prefix;
        return wanted_named(kept_below, levels, id, key, prefix);
    };
    NamedRecords idents;
    brivok_base::parallel_tasks(2, [&](std::size_t k) {
        if (k == 1) {
            idents = identities(tables, blocks, objects, of_interest);
            return;
        }
        for (const auto& [from, to] : entity_ranges) recs.collect(entities, from, to, new_handle, &entity_heads, read_head);
    });
    std::shared_ptr<void> keyed;
    std::vector<KeyedHandle> keys = keys_on(rounds, {tables, blocks, entities, objects}, Named{nullptr, &idents}, stable, &kept_below,
                                             {table_heads, block_heads, entity_heads, object_heads}, &keyed);
    // What the keying read and made is let go beside the claiming (freeing it is a long pass on
    // one thread), and before the rewrite, whose lists then take its memory.
    struct Read {
        std::shared_ptr<void> keyed;
        std::vector<Record> tables, blocks, entities, objects;
        std::vector<RecordHead> table_heads, block_heads, entity_heads, object_heads;
        NamedRecords idents;
    };
    std::jthread letting_read = brivok_base::let_go_beside(std::make_shared<Read>(Read{
        std::move(keyed), std::move(tables), std::move(blocks), std::move(entities), std::move(objects), std::move(table_heads),
        std::move(block_heads), std::move(entity_heads), std::move(object_heads), std::move(idents)}));

    // The read handle of each keyed new record; a read handle that a record keeping its own
    // handle holds in this list (an entity, when the file had one handle twice) is not taken.
    // The keys are looked up side by side, then claimed in order.
    std::vector<std::optional<std::uint64_t>> found;
    brivok_base::resize_populated(found, keys.size());
    rounds.runs(keys.size(), std::size_t{1} << 12, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const std::string& key = keys[i].first;
            auto it = std::lower_bound(kept.begin(), kept.end(), key,
                                       [](const auto& e, const std::string& k) { return e.first < k; });
            if (it != kept.end() && it->first == key) found[i] = it->second.value();
        }
    });
    std::unordered_map<std::uint64_t, std::uint64_t> wanted;  // new -> read
    std::unordered_set<std::uint64_t> claimed;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!found[i]) continue;
        const std::uint64_t read = *found[i];
        if (fresh(read) || !claimed.insert(read).second) continue;
        wanted.emplace(keys[i].second, read);
    }
    if (!wanted.empty()) {
        // Every record is asked, most of them for a handle that nobody claims: a table of bits
        // over the claimed handles' hashes turns nearly all away before the set is asked.
        constexpr unsigned kFilterBits = 16;
        auto bit = [](std::uint64_t v) { return static_cast<std::size_t>((v * OpenPlaces::kSpread) >> (64 - kFilterBits)); };
        std::vector<std::uint64_t> filter(std::size_t{1} << (kFilterBits - 6), 0);
        for (const std::uint64_t v : claimed) filter[bit(v) >> 6] |= std::uint64_t{1} << (bit(v) & 63);
        std::vector<std::vector<std::uint64_t>> held(recs.parts());
        rounds.each(recs.parts(), [&](std::size_t p) {
            std::vector<std::uint64_t> mine;
            for (const auto& v : recs.numbers_of(p))
                if (v && !fresh(*v) && (filter[bit(*v) >> 6] >> (bit(*v) & 63) & 1) != 0 && claimed.contains(*v)) mine.push_back(*v);
            held[p] = std::move(mine);
        });
        std::unordered_set<std::uint64_t> held_any;
        for (const auto& part : held) held_any.insert(part.begin(), part.end());
        if (!held_any.empty()) std::erase_if(wanted, [&](const auto& e) { return held_any.contains(e.second); });
    }

    // New values: the read handle, else the next of a gapless run from `first`.
    std::vector<std::uint64_t> new_of;
    brivok_base::resize_populated(new_of, static_cast<std::size_t>(end - first));
    std::vector<char> takes_read(new_of.size(), 0);
    for (const auto& [v, read] : wanted) {
        if (!fresh(v)) continue;
        new_of[static_cast<std::size_t>(v - first)] = read;
        takes_read[static_cast<std::size_t>(v - first)] = 1;
    }
    std::uint64_t next = first;
    for (std::size_t i = 0; i < new_of.size(); ++i)
        if (takes_read[i] == 0) new_of[i] = next++;
    if (letting_read.joinable()) letting_read.join();
    // The keys and what the claiming made go beside the rewrite: a key each, a long pass of frees.
    struct Claimed {
        std::vector<KeyedHandle> keys;
        std::vector<std::optional<std::uint64_t>> found;
        std::unordered_map<std::uint64_t, std::uint64_t> wanted;
        std::unordered_set<std::uint64_t> claimed;
    };
    const std::jthread letting_keys = brivok_base::let_go_beside(
        std::make_shared<Claimed>(Claimed{std::move(keys), std::move(found), std::move(wanted), std::move(claimed)}));
    // Every handle group of the list that names a new handle, found with the records, takes its
    // value; with `handles`, each record's head is read as changed.
    std::vector<std::vector<std::uint64_t>> found_heads = recs.renumber(new_of);
    if (handles != nullptr) handles->pieces = std::move(found_heads);
    return next == first ? fallback : next;
}

}  // namespace brivok_io::dxf_raw
