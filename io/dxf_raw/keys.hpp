// Record keys: names for the records of a DXF file that do not depend on their handles, so that a
// drawing read from a file can give each record it writes again the handle the record was read
// with. A named record (symbol table, table record, block, ENDBLK, the root dictionary, an entry of
// it or of a dictionary it lists) is keyed by its identity; any other record by its owner's key,
// its type and its place among the records of that type its owner holds, in file order. Records
// whose handles keep their values by themselves (the drawing's entities, kept foreign objects)
// get no key; as owners they stand for themselves by handle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "io/dxf_raw/scan.hpp"

namespace brivok_io::dxf_raw {

// A record's key and its handle.
using KeyedHandle = std::pair<std::string, std::uint64_t>;

// The records of one file, section by section.
struct SectionRecords {
    std::span<const Record> tables, blocks, entities, objects;
};

// A record's head handle and owner, as head_handle_value and head_owner_value read them, 0 for
// none (no usable value is 0): plain numbers, as a save holds one for each of its records.
struct RecordHead {
    std::uint64_t handle = 0, owner = 0;
};

// Whether some key of interest begins with a text.
using KeyFilter = std::function<bool(std::string_view prefix)>;

// The key of every record that has one and a usable handle, in file order (TABLES, BLOCKS,
// ENTITIES, OBJECTS). `ids`: `identities` of the records. `stable(handle)`: the record keeps
// its handle by itself (asked from several threads at once). A record whose owner chain breaks
// (an owner that is neither stable nor a record of the file, a cycle, more than 64 owners) gets
// no key. With `wanted`, a named record is keyed only when `wanted` says that a key of interest
// begins as its own or one below it would, and the records below a record only when it says so
// of theirs; the others, which no key of interest can be, are left out. `heads`, when not empty, holds the head of every record, in the order above,
// read beforehand (the owner may be left out where `stable` holds for the handle). With `spent`,
// what the keying made for itself is handed there for the caller to let go, rather than freed
// before the return.
std::vector<KeyedHandle> record_keys(const SectionRecords& records, const Identities& ids,
                                     const std::function<bool(std::uint64_t)>& stable, const KeyFilter* wanted = nullptr,
                                     std::span<const RecordHead> heads = {}, std::shared_ptr<void>* spent = nullptr);

// The keys sorted by key, the first of a key kept: the form a drawing keeps.
std::vector<std::pair<std::string, brivok_doc::Handle>> kept_handles(std::vector<KeyedHandle> keys);

// Whether some key of a sorted list of keys (kept_handles) begins with a text: a filter for
// record_keys. The texts asked most, those of the records right below a named or a stable record
// (a first field of "O" one or more times, then "N", a table, a name and a separator, or "H", a
// handle and a separator: the text's root), are answered from the set of the roots the keys
// begin with, since a key begins with such a text exactly when its own root is that text; any
// other text is looked for among the keys of its first letter. Holds on to the list.
class KeptKeys {
public:
    using Kept = std::vector<std::pair<std::string, brivok_doc::Handle>>;
    explicit KeptKeys(const Kept& kept);
    bool operator()(std::string_view prefix) const;

private:
    const Kept& kept_;
    // Where the keys of each first letter (0 for none, else its byte and 1) begin.
    std::array<std::size_t, 257> from_{};
    std::unordered_set<std::string_view> roots_;
};

// The handle a named record was read with, when the drawing keeps one.
std::optional<std::uint64_t> read_handle(const Foreign& f, const Identity& identity);

// The value of a text of 1 to 16 hexadecimal digits, nothing else about it.
std::optional<std::uint64_t> hex_number(std::string_view s);

// A record's handle as the check against one given twice reads it from the record's groups
// after its head: the value of its head group (head_handle_group) where that is a text
// `hex_number` reads; none for the group `skip` (the $HANDSEED value).
std::optional<std::uint64_t> record_handle(std::span<const brivok_dxf::Tag> body, const brivok_dxf::Tag* skip);

// The handle of every record of a list, in file order, as record_handle reads it: the pieces'
// values joined in order.
struct RecordHandles {
    const brivok_dxf::Tag* skip = nullptr;
    std::vector<std::vector<std::uint64_t>> pieces;
};

// Gives the records of a written list that took new handles from the writer's counter
// ([first, end)) the handles the drawing's records were read with, where a record's key finds
// one that no other record of the list holds, and numbers the other new handles from `first` on
// without gaps. Every handle group of the list follows. Gives the handle the counter would hand
// out next: `fallback` when no new handle is left (a drawing written again unchanged keeps its
// seed), else the one after the last new handle. None, and nothing changed, when the drawing
// keeps no handles or no handle is new. The list may be held in runs, joined in order, that
// never split a record. With `handles`, when a value is given, its values are those of the list as
// changed, read as it is changed.
std::optional<std::uint64_t> keep_read_handles(std::span<const std::span<brivok_dxf::Tag>> runs, const brivok_doc::Drawing& d,
                                               std::uint64_t first, std::uint64_t end, std::uint64_t fallback,
                                               RecordHandles* handles = nullptr);

}  // namespace brivok_io::dxf_raw
