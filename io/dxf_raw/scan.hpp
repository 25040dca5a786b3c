// Scanning shared by both directions of the DXF round trip: records of a tag list, the head of a
// record (handle, owner, reactors, extension dictionary), dictionary entries, the identities of
// named records and the order in which all entities of a drawing are visited. Handle texts are
// compared in the normal form of `norm`; a usable handle is one from 1 to 2^48.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/handle.hpp"
#include "doc/foreign.hpp"
#include "dxf/tag.hpp"
#include "io/dxf_read/objects_raw.hpp"
#include "io/open_places.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_io::dxf_raw {

using brivok_doc::Foreign;
using brivok_doc::ForeignExtra;
using brivok_doc::ForeignObject;
using brivok_doc::Identity;

struct IdentityHash {
    std::size_t operator()(const Identity& id) const noexcept {
        std::size_t a = std::hash<std::string>{}(id.first), b = std::hash<std::string>{}(id.second);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

// The text of a group: text and binary as stored, numbers in their text form.
std::string text_of(const Tag& t);
// Trimmed, ASCII upper case: the form identities hold names in (identity_name).
std::string up(std::string_view s);
// The value of a handle text when it parses and lies in 1..2^48.
std::optional<std::uint64_t> usable(std::string_view text);
// A handle's value read already, when it lies in 1..2^48.
constexpr std::optional<std::uint64_t> usable(std::uint64_t value) {
    if (value < 1 || value > brivok_doc::Handle::kMaxFromFile) return std::nullopt;
    return value;
}
// Upper-case hexadecimal without leading zeros.
std::string hex(std::uint64_t v);

// Whether a record type names a dictionary (plain or with a default entry).
bool is_dictionary(std::string_view type);

// The text of the first group with `code` before the first group of code 1000 or more.
std::optional<std::string> val(std::span<const Tag> tags, std::int32_t code);

// One record of a tag list: the text of its group 0 (untrimmed), that group's position and the
// groups after it up to the next group 0. Bodies are views into the list.
struct Record {
    std::string type;
    std::size_t pos = 0;
    std::span<const Tag> body;
};
std::vector<Record> split(std::span<const Tag> tags);

struct Head {
    std::optional<std::string> handle;  // first 5 or 105 outside a 102 group
    std::optional<std::string> owner;   // first 330 outside a 102 group
    std::vector<std::string> reactors;  // inside "{ACAD_REACTORS"
    std::optional<std::string> xdict;   // first group inside "{ACAD_XDICTIONARY"
    bool has_reactors = false;
};
Head head(std::span<const Tag> body);
Head head(std::span<const RawTag> body);
// The `handle` of the head alone, without building the rest.
std::optional<std::string> head_handle(std::span<const Tag> body);
// The group that holds it, or null.
const Tag* head_handle_group(std::span<const Tag> body);
// The value of that handle when it parses (any value), read without building a text.
std::optional<std::uint64_t> head_handle_number(std::span<const Tag> body);
// The value of a head handle group already found (head_handle_group), as head_handle_number reads it.
std::optional<std::uint64_t> head_handle_number(const Tag& head);
// The same when the value is `usable`.
std::optional<std::uint64_t> head_handle_value(std::span<const Tag> body);
// The value of a head handle group already found (head_handle_group), as head_handle_value reads it.
std::optional<std::uint64_t> head_handle_value(const Tag& head);
// The `owner` of the head when it is `usable`, read without building the rest.
std::optional<std::uint64_t> head_owner_value(std::span<const Tag> body);

// A dictionary's (name, normal-form handle) entries, in order.
std::vector<std::pair<std::string, std::string>> entries(std::span<const Tag> body);

// The identity of a TABLES record as `identities` names it: its type and its name (group 2,
// trimmed, upper case), none for a record other than a TABLE without a name.
std::optional<Identity> table_identity(const Record& r);

// Handle -> identity of the named records of the TABLES, BLOCKS and OBJECTS records (the first
// record with a handle keeps it; handle texts that are no hexadecimal number name nothing). Keyed
// by the number: a file can list a million entries, and text keys made reading superlinear.
using Identities = std::unordered_map<std::uint64_t, Identity>;
Identities identities(std::span<const Record> tables, std::span<const Record> blocks, std::span<const Record> objects);

// The same records as `identities` names, the first record with a handle keeping it, but only
// those whose identity `keep` takes are held in full: of the others only that they are named. In
// one flat table: a write's keying asks it of nearly every record, and most of a write's named
// records (its generated blocks) are of no interest to it.
class NamedRecords {
public:
    // What `find` gives for a named record left out.
    static const Identity left_out;
    // The identity of a handle's named record, `&left_out`, or null for a handle that names none.
    const Identity* find(std::uint64_t handle) const {
        const std::size_t at = place(handle);
        return at == kEmpty ? nullptr : at == kLeftOut ? &left_out : &kept_[at];
    }

private:
    friend struct IdentityFilter;
    static constexpr std::size_t kEmpty = FirstPlaceOf::kNone, kLeftOut = SIZE_MAX - 1;
    // A handle's place in kept_, kLeftOut or kEmpty.
    std::size_t place(std::uint64_t handle) const {
        if (handle - lo_ < dense_.size()) {
            if (const std::uint32_t d = dense_[static_cast<std::size_t>(handle - lo_)]; d != 0)
                return d == 1 ? kLeftOut : std::size_t{d} - 2;
        }
        return open_.find(handle);
    }
    // Notes a handle's place unless the handle has one; whether it was noted.
    bool insert(std::uint64_t handle, std::size_t at);
    // Handles that lie close together (a write's new ones, from one counter) have a place each
    // over their range [lo_, lo_ + size): 0 none, 1 left out, else 2 + the place in kept_. The
    // keying asks in file order, so it goes through the table nearly in order.
    std::uint64_t lo_ = 0;
    std::vector<std::uint32_t> dense_;
    // The others, in an open table.
    FirstPlaceOf open_;
    std::vector<Identity> kept_;
};
NamedRecords identities(std::span<const Record> tables, std::span<const Record> blocks, std::span<const Record> objects,
                        const std::function<bool(const Identity&)>& keep);
// The identity of a handle text, if any.
const Identity* identity_of(const Identities& ids, std::string_view handle_text);

// Model space, the paper space of each layout in the drawing's order, each block in name order.
std::vector<const brivok_doc::entity::Entity*> all_entities(const brivok_doc::Drawing& d);

}  // namespace brivok_io::dxf_raw
