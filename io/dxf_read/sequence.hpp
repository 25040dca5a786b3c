// Entity sequences: a run of DXF entity records (the ENTITIES section, or the records of one
// block definition) into entity items, each with its owner handle text, its paper-space flag and
// the entity with its handle.
//
// This reader owns what spans several records or needs the reader's shared state: finding the
// runs of records (a POLYLINE's VERTEX records are read by its kind's file in io/dxf_kinds),
// INSERT with its ATTRIB records, the entities' handles (kept distinct over the whole file
// through `Rx::handles`), their plot style names, and the references left in `Rx` for later steps.
//
// Items go to a sink as they are read, so that a large section is built straight into the
// stores that will hold it, with no list of items in between. A large section is read in parts
// side by side; its entities are then given their handles and go to the sink in file order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read {

// One record: the value of its group 0 and the groups after it, up to the next group 0.
struct RecordView {
    std::string_view type;
    Tags tags;
};

// The records of a tag range, one at a time and without a list: groups before the first group
// 0 are skipped. The type name of the current record stays valid until the cursor moves.
class RecordCursor {
public:
    explicit RecordCursor(Tags tags);
    bool done() const { return pos_ >= tags_.size(); }
    const RecordView& current() const { return cur_; }
    void advance();
    // The groups from the current record to the end of the range.
    Tags rest() const { return tags_.subspan(pos_); }
    // The position of the current record's group 0 in the range.
    std::size_t position() const { return pos_; }

private:
    void load();
    Tags tags_;
    std::size_t pos_ = 0;
    RecordView cur_;
    std::string buf_;  // the type name of a group 0 that holds a number
};

struct EntityItem {
    std::optional<std::string> owner;  // the owner handle text as written
    bool paper = false;
    brivok_doc::entity::Entity entity;
};

// Where the items of a sequence go, in file order. `owner` stays valid and unchanged for the
// whole read: two owners given by the same view hold the same text.
class ItemSink {
public:
    virtual ~ItemSink() = default;
    virtual void add(std::optional<std::string_view> owner, bool paper, std::shared_ptr<brivok_doc::entity::Entity> e) = 0;
    // About `n` more items are coming.
    virtual void expect(std::size_t n) { (void)n; }

    // Items taken side by side: `open(n)` makes room for at most `n` more items (false where the
    // sink takes its items only one after another), which are then put in their places through
    // putters, one for each thread; `close(m)` keeps the first `m` places, all of them filled.
    class Putter {
    public:
        virtual ~Putter() = default;
        // The i-th of the items the last `open` made room for; each once.
        virtual void put(std::size_t i, std::optional<std::string_view> owner, bool paper,
                         std::shared_ptr<brivok_doc::entity::Entity> e) = 0;
    };
    virtual bool open(std::size_t n) {
        (void)n;
        return false;
    }
    virtual std::unique_ptr<Putter> putter() { return nullptr; }
    virtual void close(std::size_t m) { (void)m; }
};

// Reads the records of `tags` (a section's or a block's groups) into the sink. Takes handles
// from the drawing's counter; fills `table_style_refs` and `pending_mleaders` of `rx`. Never
// fails: what it cannot use it skips. A counter that runs out (not reachable with the file handle
// ceiling) is left marked in `rx.handles`.
void parse_entities(Tags tags, brivok_doc::Drawing& d, Rx& rx, ItemSink& sink);
// The same for several ranges (the blocks of a section) read side by side, each into its sink:
// what reading them in turn gives. The sinks are distinct and take their items side by side.
void parse_entity_spans(std::span<const Tags> spans, std::span<ItemSink* const> sinks, brivok_doc::Drawing& d, Rx& rx);
// The same into a list.
std::vector<EntityItem> parse_entities(Tags tags, brivok_doc::Drawing& d, Rx& rx);
// The same read in at most `parts` parts side by side, whatever the size (what a large section
// gets); the items, handles and references are those of one pass.
std::vector<EntityItem> parse_entities_in_parts(Tags tags, std::size_t parts, brivok_doc::Drawing& d, Rx& rx);

// The body of an ENTITIES section cut into runs of whole records (never before a member of a
// POLYLINE's or INSERT's run): as text (decoded lines that begin at a group code line, each run
// tokenizing on its own without fault) or binary groups in `runs`, or, where the groups are at
// hand, as groups in `group_runs` (then `runs` is empty); the runs from `piece_starts[k]` on go
// to thread k.
struct EntityText {
    std::vector<std::string_view> runs;
    bool binary = false;  // `runs` are groups of a binary file (see `brivok_dxf::cut_binary_body`)
    brivok_dxf::BinaryDecoding decoding;  // and how its strings are decoded
    std::vector<Tags> group_runs;
    std::vector<std::size_t> piece_starts;
    std::size_t size() const { return runs.empty() ? group_runs.size() : runs.size(); }
};

// Such a body read as `parse_entities` reads its groups, in two steps: the runs tokenized and
// read on several threads (each shown to `look(run, groups, walk, thread)` on the thread that
// tokenized it, false refusing it), then handed to the drawing in file order. The runs are never
// all held as groups at once. The records that the steps after the walk look at (see
// io/dxf_raw/capture.hpp, the images and multilines) and those whose handle may end up with no
// entity are appended to `kept`, in file order. Reading gives none, with nothing read, when a
// run does not tokenize or is refused; handing gives the number of entities read as keeping
// their records' handles that did not (0 unless the file has handles twice, which the caller
// rules out).
//
// Each run's groups are walked once for what both steps and the look need: `RunWalk`.
struct RunRecord {
    std::size_t at = 0;             // its group 0
    std::size_t end = 0;            // the next record's group 0, or the run's end
    const brivok_dxf::Tag* head = nullptr;  // its head handle group (dxf_raw::head_handle_group)
    std::optional<std::uint64_t> head_number;  // that group's hexadecimal number, when it reads as one
    bool looked_at_later = false;   // it holds groups that the steps after the walk look at
};
struct RunWalk {
    std::span<const RunRecord> records;
    // The groups 5 and 105 that are no record's head handle group, in order.
    std::span<const brivok_dxf::Tag* const> other_handles;
};
struct EntityRunsRead;
struct EntityRunsDeleter {
    void operator()(EntityRunsRead* r) const;
};
using EntityRuns = std::unique_ptr<EntityRunsRead, EntityRunsDeleter>;
using RunLook = std::function<bool(std::size_t run, Tags groups, const RunWalk& walk, std::size_t thread)>;
EntityRuns read_entity_runs(const EntityText& body, const Rx& rx, const RunLook& look);
std::size_t hand_entity_runs(EntityRuns runs, brivok_doc::Drawing& d, Rx& rx, ItemSink& sink, brivok_dxf::TagList& kept);

// The owner handle text of a record: its first group 330 outside 102 groups and before its
// extended data; none without one.
std::optional<std::string_view> owner_of(Tags tags, std::string& buf);

}  // namespace brivok_io::dxf_read
