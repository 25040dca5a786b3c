// The steps of a read, each in a file of its own: the repairs of the tag list before the walk
// (read_repairs.cpp), the walk over the sections and the steps after it (read_walk.cpp), and the
// ENTITIES section of a large file read from its text (read_out_of_line.cpp). read.cpp tokenizes
// the bytes and runs the steps in turn.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/handle.hpp"
#include "dxf/tag.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_read/error.hpp"
#include "io/dxf_read/read.hpp"
#include "io/dxf_read/sequence.hpp"

namespace brivok_io::dxf_read::internal {

using brivok_dxf::Section;

// ---- Sections and releases (read.cpp) ----

// The sections of a list as `brivok_dxf::sections` finds them. In a long list the groups that
// frame sections are found first, by parts side by side, so that the walk steps from one to
// the next rather than through every group on one thread.
std::vector<Section> sections_of(std::span<const brivok_dxf::Tag> tags);
// The same for a list whose first ENTITIES section is to be read in runs, with the body of that
// section not looked through: guessed to end at the ENDSEC before the last OBJECTS section, as
// in the lists the writers make (`guessed`). The runs' reading refuses a body that holds a frame
// after all; the usual read then takes the sections as `sections_of` finds them.
std::vector<Section> sections_around_body(std::span<const brivok_dxf::Tag> tags, bool& guessed);

// The release a file names in $ACADVER, when it is one outside AC1015 to AC1032: "AC" and a
// release number (other values are left to the lenient reading).
std::optional<std::string> unsupported_release(const std::vector<Section>& sections);

// Binary DXF of release AC1009 and older gives group codes one byte where later releases give
// two: its first group, 0 SECTION, is the byte 0 and then the text. Its release: the $ACADVER
// text when the file has a plausible one near its start.
std::optional<std::string> one_byte_binary_release(std::string_view bytes);

// ---- Handles and the walk (read_walk.cpp) ----

// The file handle a group 5 or 105 gives, when it is one.
std::optional<std::uint64_t> file_handle_of(const brivok_dxf::Tag& t, std::string& buf);

// What the handles of a run of groups do to the handle counter and book: the largest of them,
// and the largest below the file handle ceiling (which alone raise the counter).
struct HandleNotes {
    std::uint64_t max = 0;
    std::optional<std::uint64_t> raise;
    std::size_t groups = 0;

    void note(std::uint64_t v) {
        max = std::max(max, v);
        if (v < brivok_doc::Handle::kMaxFromFile) raise = std::max(raise.value_or(0), v);
    }
    void add(const HandleNotes& o) {
        max = std::max(max, o.max);
        if (o.raise) raise = std::max(raise.value_or(0), *o.raise);
        groups += o.groups;
    }
};

// The body of an ENTITIES section read from the file's text rather than from the tag list (in
// which that section is empty): its runs, and once they are read, what its groups add to the
// handle notes, the runs as read and, once handed to the drawing, the records that the steps
// after the walk look at.
struct OutOfLine {
    const Section* section = nullptr;
    EntityText text;
    std::vector<std::uint64_t> heads;  // the records' handles of the rest (see `read_body_runs`)
    // The handle groups of the rest but its HEADER, noted as its heads are read (no groups counted).
    std::optional<HandleNotes> rest_handles;
    std::uint64_t group_room = ~std::uint64_t{0};  // the groups the body may hold
    std::optional<std::uint64_t> groups;            // the groups it holds, where known beforehand
    HandleNotes handles;
    EntityRuns runs;
    brivok_dxf::TagList kept;
    bool failed = false;   // not read so: the usual read is taken
    bool framed = false;   // a run held a group that frames sections
    // Some record of the body read from its runs is an image or a multiline; where none is, the
    // groups kept of it hold none either.
    bool images_or_mlines = true;
    std::size_t broken = 0;  // entities that did not keep the handles they were read with
    // The list the groups of `text.group_runs` lie in, where the read may let them go as each run
    // is read (see `read_tags_out_of_line`); `*gone` set once any went.
    std::span<brivok_dxf::Tag> let_go;
    bool* gone = nullptr;
};

// The runs of a body tokenized and read (see `read_entity_runs`), with what their groups add to
// the handle notes; false, the read to be taken the usual way, where a run does not tokenize on
// its own, does not begin with a group 0 or holds a group that frames sections, the groups are
// more than the room left or not those known, or the records' handles with those in `heads` need
// the repair of `unshare_handles`. `heads` is emptied.
bool read_body_runs(OutOfLine& body, const Rx& rx);

// The drawing of the sections: the walk over them in file order, then the layouts built, the
// block contents and entities placed, the objects applied, the round trip captured and the damage
// kept noted (`note_kept_damage`). With `body`, its section is read from its text, its runs read
// before the first BLOCKS or ENTITIES section is walked (the sections before those take no
// handle), so that what they add to the handle notes is known before any entity takes a handle.
// With `measure`, the drawing's model space is measured into it beside the capture (none where
// the read ends before).
std::expected<brivok_doc::Drawing, ReadError> read_sections(const std::vector<Section>& sections, Warnings& w,
                                                            OutOfLine* body = nullptr,
                                                            std::optional<brivok_doc::extents::StoreMeasure>* measure = nullptr);

// ---- Repairs before the walk (read_repairs.cpp) ----

// The repairs of the file's structure that `brivok_dxf::sections` made, and a file that ends
// before its 0 EOF.
void structure_warnings(std::span<const brivok_dxf::Tag> tags, const std::vector<Section>& sections, Warnings& w);

// Whether a record's groups hold what is kept by its handle: other applications' extended data,
// shadow and material groups, a colour-book name.
bool keeps_by_handle(std::span<const brivok_dxf::Tag> body);
// The records of BLOCKS and ENTITIES (a block's own BLOCK and ENDBLK aside) with no handle that
// keep something by it: where each one's groups after its group 0 begin in `tags`, in order.
std::vector<std::size_t> headless_keeping(std::span<const brivok_dxf::Tag> tags, const std::vector<Section>& sections);

// Records that share a handle with an earlier record of the file (entities, block and table
// records, objects alike) get fresh handles above every handle of the file, so that each handle
// keeps one holder, the first, and references to it keep pointing there. So do records whose
// handle is 0, the null handle that references use for "none": such a record is kept, never
// dropped. Records of `headless_keeping` are given a handle the same way. The repaired list, or
// none when every record's handle is its own.
std::optional<brivok_dxf::TagList> unshare_handles(std::span<const brivok_dxf::Tag> tags,
                                                   const std::vector<Section>& sections, Warnings& w);

// A root dictionary entry of one of the names the writers make a dictionary of that names
// another kind of record (a damaged or foreign file's) would have the writers add their records to it, or drop it for their own
// dictionary. Such entries: the group 3 of each, its key and the type of the record it names.
struct MisplacedEntry {
    const brivok_dxf::Tag* group;
    std::string key;
    std::string type;
};
std::vector<MisplacedEntry> misplaced_root_entries(const std::vector<Section>& sections);

// Each misplaced entry takes the first free key "{key}-1", "{key}-2", ..., so that its record is
// kept and the key is free for the dictionary. The repaired list, or none when there is none.
std::optional<brivok_dxf::TagList> move_root_entries(std::span<const brivok_dxf::Tag> tags,
                                                     const std::vector<Section>& sections, Warnings& w);

// Layout records without a name of their own (no AcDbLayout part, an empty name, or the name of
// an earlier layout, ASCII case ignored) would come back as layouts that other readers refuse:
// each is named anew, "Model" for the model space's when that is free, else the first free
// "Layout{n}", with a warning. The repaired list, or none when every layout has its own name.
std::optional<brivok_dxf::TagList> name_layouts(std::span<const brivok_dxf::Tag> tags, const std::vector<Section>& sections,
                                                Warnings& w);

// Damage kept as it was read (other programs' records and classes, the extended data kept beside
// the model's records, entities of unknown kinds) that the writer mends (dxf/well_formed.hpp):
// the records of it among the entities of unknown kinds given, among the kept store (which the
// capture sets), and the one warning that tells their number (none for none).
std::size_t kept_damage_of_entities(std::span<const brivok_doc::entity::Entity* const> unknowns);
std::size_t kept_damage_of_foreign(const brivok_doc::Drawing& d);
void note_kept_damage(std::size_t records, Warnings& w);

// Whether the records' handles (as `unshare_handles` takes them), in runs taken as one list, need
// its repair: one is the null handle (`null_seen`, noted as they were gathered, where one pass
// over them all on one thread would cost more) or two are the same.
bool heads_need_repair(std::span<const std::span<const std::uint64_t>> runs, bool null_seen);

// ---- A large file's ENTITIES section read from its text (read_out_of_line.cpp) ----

// Texts from this size on are read so.
inline constexpr std::size_t kOutOfLineFrom = std::size_t{8} << 20;
// The size of a run of records, tokenized and read at once.
inline constexpr std::size_t kRunBytes = std::size_t{1} << 20;
// Lists from this many groups on are read so (on two cores or more), in runs of this many.
inline constexpr std::size_t kOutOfLineGroups = std::size_t{1} << 19;
inline constexpr std::size_t kRunGroups = std::size_t{1} << 16;

// The drawing of a large ASCII text read with its ENTITIES section out of line, or none where
// the file is not of the shape this needs: one plain ENTITIES section, before any TABLES
// section, with no handle that two records share.
std::optional<std::expected<brivok_doc::Drawing, ReadError>> read_text_out_of_line(std::string_view t, Warnings& warnings,
                                                                                    std::size_t run_bytes,
                                                                                    std::optional<brivok_doc::extents::StoreMeasure>* measure);

// The drawing of a large binary file (its bytes with the sentinel) read with its ENTITIES section
// out of line, or none where the file is not of the shape this needs (as for a text; see also
// `brivok_dxf::cut_binary_body`).
std::optional<std::expected<brivok_doc::Drawing, ReadError>> read_binary_out_of_line(std::string_view bytes, Warnings& warnings,
                                                                                      std::size_t run_bytes,
                                                                                      std::optional<brivok_doc::extents::StoreMeasure>* measure);

// The drawing of a tag list read with its first ENTITIES section in runs side by side, as a
// large text is read, or none where the list is not of the shape this needs (the same as for
// the text). `sections` are those of `tags`, whose release is known to be read. With `let_go`
// (`tags` themselves, writable), the body's groups are let go as their runs are read; `*gone`
// then tells whether any went, after which none means the list is to be made anew and read the
// usual way, not read from `tags`.
std::optional<std::expected<brivok_doc::Drawing, ReadError>> read_tags_out_of_line(std::span<const brivok_dxf::Tag> tags,
                                                                                    const std::vector<Section>& sections,
                                                                                    Warnings& warnings, std::size_t run_groups,
                                                                                    std::optional<brivok_doc::extents::StoreMeasure>* measure,
                                                                                    std::span<brivok_dxf::Tag> let_go = {},
                                                                                    bool* gone = nullptr);

}  // namespace brivok_io::dxf_read::internal
