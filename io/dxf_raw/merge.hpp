// Merge on writing: puts what a drawing's Foreign store kept back into the tag list the DXF
// writer produced, with every handle reference turned into a handle of the written file: the
// kept classes and objects (under the handles they were read with where no written record holds
// them, else fresh ones), the unknown entities in their space and place,
// the kept groups of written records, the application ids kept data uses, and a $HANDSEED above
// every handle. Nothing here fails: what cannot be placed or mapped is left out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "io/dxf_raw/scan.hpp"

namespace brivok_io::dxf_raw {

using brivok_dxf::TagList;

// The handle map of one merge. Handles are kept as numbers: every old handle it knows is a
// usable one, and every written handle parses.
struct Map {
    const Foreign& foreign;
    std::unordered_map<std::uint64_t, std::uint64_t> new_of;  // kept object: old -> new handle
    std::unordered_set<std::uint64_t> foreign_olds;           // old handles of all kept objects
    std::unordered_map<Identity, std::string, IdentityHash> ids;  // named written record -> handle
    std::unordered_set<std::uint64_t> live;                   // written model entity handles
    std::unordered_set<std::uint64_t> annotation_kept;        // entities whose annotation scale data is written

    // The handle text to write for an old handle text: "0" for a null reference, none when the
    // record it names is not written.
    std::optional<std::string> get(std::string_view text) const;
    // A kept group converted: handle references mapped ("0" when gone), others typed by code.
    Tag group(const RawTag& g) const;
    // A 102 group "{name" of the handles that still resolve, with `code`; nothing when none do.
    void handle_group(TagList& out, std::string_view name, std::span<const std::string> olds, std::int32_t code) const;
};

// One record of a written list: its section (from the nearest SECTION before it, empty after an
// ENDSEC), its type and its extent [start, end).
struct Rec {
    std::string section;
    std::string type;
    std::size_t start = 0;
    std::size_t end = 0;
};
std::vector<Rec> written_records(std::span<const Tag> tags);
std::span<const Tag> body_of(std::span<const Tag> tags, const Rec& r);

// The largest handle of a group 5 or 105 (0 when none); where the $HANDSEED value is and what
// it holds (0 when it is missing or does not parse).
std::uint64_t max_handle(std::span<const Tag> tags);
std::optional<std::size_t> seed_index(std::span<const Tag> tags);
std::uint64_t seed(std::span<const Tag> tags);

// Handles of the drawing's entities of a kind the model does not know.
std::unordered_set<std::uint64_t> unknown_handles(const brivok_doc::Drawing& d);

// Kept xdata appended through the map, leaving out applications in `skip` (upper-cased).
void xdata(const Map& m, std::span<const RawTag> kept, const std::unordered_set<std::string>& skip, TagList& out);
// The kept extra of a written record; `block` is the upper-cased name of the block being written.
const ForeignExtra* extra_for(const Foreign& f, const Rec& r, std::span<const Tag> body, std::string_view block,
                              const Identities& object_ids);
// The body of a written record (after its group 0) appended to `out` with `extra` spliced in;
// `remap` maps the handle references of a body that still carries the read file's handles
// (its first 330 excepted); `root` adds the kept root dictionary entries.
void record(const Map& m, const Rec& r, std::span<const Tag> body, const ForeignExtra* extra, bool remap, bool root,
            TagList& out);

// Unknown entities to insert, by the index of the written record they go before.
using Insertions = std::map<std::size_t, std::vector<std::pair<std::string, TagList>>>;
// Where each space's unknown entities go and their tags (0 type, 5 handle, 330 owner, kept groups).
Insertions plan_unknown(std::span<const Rec> recs, std::span<const Tag> tags,
                        const std::unordered_map<Identity, std::string, IdentityHash>& ids,
                        const brivok_doc::Drawing& d);

// APPID records for application names used by xdata that the APPID table does not list, each
// under the handle the drawing read it with when the list holds that handle nowhere else.
void add_appids(TagList& tags, const Foreign& f = Foreign{});

// The whole merge; false (list untouched) when the drawing keeps nothing and has no unknown
// entities.
bool finish(TagList& tags, const brivok_doc::Drawing& d);
// The same with the handles of the drawing's unknown entities found already.
bool finish(TagList& tags, const brivok_doc::Drawing& d, std::unordered_set<std::uint64_t> unknown);

}  // namespace brivok_io::dxf_raw
