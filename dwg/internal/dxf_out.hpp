// Writing the codec's document as ASCII DXF: group codes right-aligned in three columns, lines
// ended by CR LF, sections HEADER, CLASSES, TABLES, BLOCKS, ENTITIES and OBJECTS, through the DXF
// library's serialiser: texts in UTF-8 from AC1021, in ASCII with \U+XXXX escapes below.
// References to records that are not written are left out.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/crew.hpp"
#include "dwg/byte_sink.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/handle_table.hpp"
#include "dwg/internal/schema.hpp"
#include "dxf/tag_writer.hpp"

namespace brivok_dwg::internal {

std::expected<void, std::string> write_dxf(const Document& doc, ByteSink& sink);
// The same groups, handed over as tags instead of text.
std::expected<void, std::string> write_dxf_tags(const Document& doc, TagSink& sink);
// The same, letting the entities of long lists go from `doc` once their groups are made (what
// `DxfOut::let_go_of` tells): the groups are those `write_dxf_tags` makes.
std::expected<void, std::string> write_dxf_tags_letting_go(Document& doc, TagSink& sink);

// The length of the first of the pieces a long text goes to DXF in, at most `most` bytes (the
// whole text when it is no longer): it ends between characters, and not inside a \U+ or \M+
// escape nor between the two escapes of a surrogate pair, since the reader resolves escapes one
// group at a time and keeps a split one as written. Texts of R2000 and R2004 files hold every
// character outside their code page as such an escape.
std::size_t dxf_piece_length(std::string_view text, std::size_t most);

// The items of one application's extended data, in order: `item(code, value)` for each, the
// value being the bytes after the code (a text's or binary chunk's without its length and code
// page, a text of AC1021 and later in UTF-16). Ends at an item whose code is unknown or whose
// value runs past the data, as the rest cannot be framed: false then.
template <class F>
bool eed_items(std::span<const std::uint8_t> data, bool unicode, F&& item) {
    const std::uint8_t* p = data.data();
    const std::size_t n = data.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t code = p[i++];
        std::size_t head = 0, len = 0;
        switch (code) {
            case 0:
                if (unicode) {
                    if (n - i < 2) return false;
                    head = 2;
                    len = 2 * static_cast<std::size_t>(p[i] | p[i + 1] << 8);
                } else {
                    if (n - i < 3) return false;
                    head = 3;  // length and code page
                    len = p[i];
                }
                break;
            case 2: len = 1; break;
            case 3: case 5: case 40: case 41: case 42: len = 8; break;
            case 4:
                if (n - i < 1) return false;
                head = 1;
                len = p[i];
                break;
            case 10: case 11: case 12: case 13: len = 24; break;
            case 70: len = 2; break;
            case 71: len = 4; break;
            default: return false;
        }
        if (head + len > n - i) return false;
        item(code, data.subspan(i + head, len));
        i += head + len;
    }
    return true;
}

class DxfOut;
// The lighting groups (292, 282, 141, 142, 63/421, 361) of a viewport or viewport table entry.
void lighting_groups(DxfOut& w, const Record& r);

class DxfOut {
public:
    DxfOut(const Document& doc, ByteSink& sink);
    DxfOut(const Document& doc, TagSink& sink);
    std::expected<void, std::string> run();
    // Lets the records of a long entity list, and those of many blocks' entities, go as the
    // rounds that write them end, the document's own list (`entities`, that of the document
    // written) being reset where they stood: their groups are made by then, and the many records
    // need not wait for the rest.
    // A record let go leaves in the table of records by handle a stand-in of its kind (type,
    // entity, record name, schema, fields all unset), so that a damaged file's later lookup of
    // it reads no freed memory; only records that answer a name lookup with "" go, so that those
    // lookups answer as before. Only for the group sink, for releases with counted entity lists
    // and handles that no two records share; else nothing goes.
    void let_go_of(std::vector<std::shared_ptr<Record>>& entities);

    // One group; every group goes through `put`. A text goes as it stands, tabs, other control
    // characters and carets included, as the drawing reads most texts; one holding a line break
    // goes with caret escapes, so that the group stays one line.
    void tag(int code, std::string_view text);
    // A text group for a text whose reader undoes no caret escapes (a single-line text, an
    // attribute, a dimension's own text, a multileader's): as `tag` writes it.
    void plain_text(int code, std::string_view text);
    // A text group for a text whose reader undoes the caret escapes (a multiline text's, a table
    // cell's, the descriptions of blocks, groups, linetypes and multiline styles): escaped
    // whenever it holds a control character or a caret, so that a caret reads back as itself.
    void caret_text(int code, std::string_view text);
    void tag(int code, std::int64_t v);
    void tag(int code, int v) { tag(code, static_cast<std::int64_t>(v)); }
    void real(int code, double v);
    void point(int code, Point3 p);   // code, code+10, code+20
    void point2(int code, Point3 p);  // code, code+10
    void hex(int code, std::uint64_t handle);
    // Binary data as hexadecimal text, 127 bytes a group (as real files cut it).
    void binary(int code, std::span<const std::uint8_t> bytes, std::size_t per_group = 127);
    // A handle group, written only when the record it names is written.
    void ref(int code, std::uint64_t handle);
    // An entity's graphics with their size group, when it holds any.
    void graphics(const Record& e);
    void value(int code, const Value& v);

    bool written(std::uint64_t handle) const;
    const Record* find(std::uint64_t handle) const;
    // The DICTIONARYVAR of `name` in the named objects' variable dictionary, or null.
    const Record* variable(std::string_view name) const;
    // The name of a table entry or block record ("" when there is none).
    std::string_view name_of(std::uint64_t handle) const;
    std::string_view layer_name(std::uint64_t handle) const;
    // The name a shape keeps beside its record (`kept_shape_name_groups`) and the extended data
    // block that holds it; none when it keeps none.
    std::optional<std::pair<std::size_t, std::string>> kept_shape_name(const Record& r) const;
    Release release() const { return doc_.release; }
    // The number of the VIEWPORT being written: its place among its layout's viewports.
    int viewport_id() const { return viewport_id_; }
    // The POLYLINE or INSERT whose children are being written, if any.
    const Record* parent() const { return parent_; }
    const Document& doc() const { return doc_; }

    // Runs a type's DXF groups over its fields.
    void emit(const std::vector<Emit>& groups, std::span<const Value> f, const Record& rec);

    // Writes items [0, n) in parts of at least `min_part` items on every core, `write(w, i, end)`
    // writing item i of the part that ends before item `end` through the part's writer w, and
    // hands the parts to the sink in order. Items of unequal size give `upto`, the sizes of items
    // [0, i) for i in [0, n], in place of one each: the parts are then cut by size, and
    // `min_part` is a size. `done(from, to)`, when given, is called on the part's thread once
    // the items [from, to) of a part are written and readied for the sink, while other parts
    // are written; not for a part that failed. A part that throws ends the writing with its
    // exception; a round the sink refuses is the last it is given.
    void in_parts(std::size_t n, std::size_t min_part, const std::function<void(DxfOut&, std::size_t, std::size_t)>& write,
                  std::span<const std::size_t> upto = {},
                  const std::function<void(std::size_t, std::size_t)>& done = {});

private:
    // A text group of `text` unchanged.
    void as_is(int code, std::string_view text);
    DxfOut(const Document& doc, ByteSink* sink, TagSink* tag_sink);
    // A writer of one part of a long entity list: it shares `main`'s lookups and keeps every
    // group it writes, within `budget` bytes of groups shared by all parts.
    DxfOut(const DxfOut& main, std::atomic<std::int64_t>& budget);

    // An entity of a list to write, with the number it is written with if a VIEWPORT.
    struct Chosen {
        const Record* e;
        int viewport;
        bool parent = false;  // a POLYLINE or INSERT with children (see `has_children`)
    };
    // The children of a POLYLINE or INSERT to write and its SEQEND, if any.
    struct Kids {
        std::vector<Chosen> list;
        const Record* seqend = nullptr;
        // Each child's record, then the SEQEND's.
        template <class F>
        void each(F f) const {
            for (const Chosen& c : list) f(c.e);
            if (seqend) f(seqend);
        }
    };
    // The entities of a block record (or the children of a POLYLINE or INSERT) to write, each
    // marked written.
    std::vector<Chosen> chosen(const Record& br, bool only_children);
    Kids kids_of(const Record& parent);
    // The same in two steps: the records listed that may be written, found without marking
    // anything (so side by side), then those not yet written taken in order and marked; `from`
    // receives the place in `listed` of each one chosen.
    // What is told of a record as it is listed, while it is at hand, so that later steps need
    // not look at it again: a viewport, a parent (see `has_children`).
    enum : std::uint8_t { listed_viewport = 1, listed_parent = 2 };
    // The two marks sit in the low bits of the record's address (records are 8-byte aligned):
    // a model space lists about a million.
    struct Listed {
        std::uint64_t handle = 0;
        std::uintptr_t at = 0;

        Listed() = default;
        Listed(std::uint64_t h, const Record* e, std::uint8_t what)
            : handle(h), at(reinterpret_cast<std::uintptr_t>(e) | what) {}
        const Record* e() const { return reinterpret_cast<const Record*>(at & ~std::uintptr_t{7}); }
        std::uint8_t what() const { return static_cast<std::uint8_t>(at & 7); }
    };
    static_assert(alignof(Record) >= 8);
    Listed listed_one(std::uint64_t handle, const Record* e) const;
    std::vector<Listed> listed(const Record& br, bool only_children) const;
    std::vector<Chosen> mark(const std::vector<Listed>& listed, std::vector<std::size_t>* from = nullptr);
    // Marks the records listed, in order; 1 for each that was not written yet (nor listed before).
    std::vector<std::uint8_t> mark_firsts(const std::vector<Listed>& listed);
    struct KidsAhead {
        std::vector<Listed> list;
        std::uint64_t seqend_handle = 0;
        const Record* seqend = nullptr;
    };
    KidsAhead kids_ahead(const Record& parent) const;
    Kids mark_kids(const KidsAhead& ahead);
    void write_kids(const Record& parent, const Kids& kids);
    void entities_in_parts(std::uint64_t owner, const std::vector<Chosen>& list);
    // Lets the records given go (see `let_go_of`), on the calling thread.
    void let_go(std::span<const Record* const> records);
    // Calls `task(k)` for k in [0, n) as `brivok_base::parallel_each` does, on the threads
    // `steps_` keeps while `in_parts` holds them.
    void each(std::size_t n, const std::function<void(std::size_t)>& task);
    const Record* stand_in(const Record& r);
    // A block record's part of the BLOCKS section: its BLOCK, its entities (chosen already in
    // `list` and `kids`, or chosen as they are written) and its ENDBLK.
    struct BlockPlan {
        std::uint64_t handle;
        const Record* br;
        std::vector<Chosen> list;
        std::vector<Kids> kids;
    };
    void block(const BlockPlan& plan, bool chosen_ahead);
    bool has_children(const Record& e) const;
    // Marks an entity as written; false when it was already.
    bool mark_written(std::uint64_t handle);
    // One group whose value `fill(value)` sets; in a list, the value is set where it stays.
    template <class Fill>
    void put(int code, Fill fill);
    void flush();
    // The pieces of one round of `in_parts`, grown once and handed from round to round.
    struct Round {
        std::vector<brivok_dxf::TagList> lists;
        std::vector<TagSink::Prepared> prepared;
        std::vector<std::string> errors;
        std::vector<std::uint8_t> over;  // of each piece, whether it stopped at the end of the room
        std::size_t pieces = 0;
    };
    // Hands a round's pieces to the sink, here and now, keeping what came of it for `settle`.
    void hand_over_now(Round& r);
    // Waits for the hand-over's thread and takes what came of the rounds it handed over, before
    // anything else reaches the sink.
    void settle();
    void header();
    void classes();
    void tables();
    void table(std::string_view name, std::uint64_t control);
    void blocks();
    void entities();
    void objects();
    // `type`: the record type written, the record's own name when empty.
    void entity(const Record& e, std::uint64_t owner, bool with_children, std::string_view type = {},
                const Kids* kids = nullptr);
    void entity_list(std::uint64_t block_record, const Record& br, bool only_children = false);
    void children(const Record& parent);
    void object(const Record& o);
    void record_head(const Record& r, std::string_view type, std::uint64_t owner);
    void xdata(const Record& r);
    std::uint64_t header_handle(std::string_view name) const;
    bool paper_block(std::uint64_t block_record);  // the block of a paper-space layout
    struct PaperSeen {
        std::uint64_t handle = 0;
        bool paper = false;
        bool held = false;
    };
    PaperSeen paper_seen_;  // the last block record `paper_block` was asked of
    // `name_of` an entity's layer or line type, kept for the next entities: drawings have few
    // of them, and most entities name both. Names stay as they are while the groups are written.
    std::string_view seen_name(std::uint64_t handle);
    std::string_view entity_layer(std::uint64_t layer);  // `layer_name`, through `seen_name`
    struct NameSeen {
        std::uint64_t handle = 0;
        std::string_view name;
        bool held = false;
    };
    std::array<NameSeen, 16> names_seen_{};

    const Document& doc_;
    // Exactly one of the two sinks (none in a part's writer); groups wait in `buf_` or `batch_`
    // until flushed.
    ByteSink* sink_ = nullptr;
    TagSink* tag_sink_ = nullptr;
    std::string buf_;
    brivok_dxf::AsciiWriter writer_;
    brivok_dxf::TagList batch_;
    std::string error_;
    std::atomic<std::int64_t>* budget_ = nullptr;  // a part's writer: the room left for all parts
    bool over_budget_ = false;                      // a part's writer stopped as the room ran out
    // A part's writer readies its groups for the main writer's sink (`TagSink::prepare`) a few
    // thousand at a time, while they are at hand: what that told of those before `readied_upto_`.
    const TagSink* readying_ = nullptr;
    TagSink::Prepared readied_;
    std::size_t readied_upto_ = 0;
    // Readies the groups since the last time for the sink; a part's writer takes them off the
    // budget.
    void ready();
    struct Lookups {
        HandleTable<const Record*> by_handle;                         // the records written
        std::unordered_map<std::uint64_t, const Record*> chain;      // every entity, for R2000 chains
        // Of a file read past damage: every entity by the one before it in its chain, where a
        // chain that meets a record left out goes on.
        std::unordered_map<std::uint64_t, const Record*> after;
        std::unordered_map<std::uint64_t, std::string> block_names;  // renamed paper spaces
    };
    Lookups own_;  // empty in a part's writer, which uses those of the main one
    HandleTable<const Record*>& by_handle_ = own_.by_handle;
    std::unordered_map<std::uint64_t, const Record*>& chain_ = own_.chain;
    std::unordered_map<std::uint64_t, const Record*>& after_ = own_.after;
    std::unordered_map<std::uint64_t, std::string>& block_names_ = own_.block_names;
    HandleMarks entities_written_;  // the entities chosen to be written
    // The entities that objects own (written among the objects), in the document's order.
    std::vector<const Record*> owned_by_objects_;
    std::uint64_t model_space_ = 0, paper_space_ = 0;
    int viewport_id_ = 1;
    const Record* parent_ = nullptr;
    // Letting entities go (`let_go_of`): the document's list, the handle of each entity in it
    // (ascending), the entities written among the objects (never let go, by address), the
    // stand-ins left in the table.
    std::vector<std::shared_ptr<Record>>* letting_go_ = nullptr;
    std::vector<std::uint64_t> entity_handles_;
    std::vector<const Record*> kept_;
    std::vector<std::unique_ptr<Record>> stand_ins_;
    std::mutex stand_ins_mutex_;
    // Two rounds' lists in turn: a round's are written again two rounds on, once the sink has
    // them. The hand-over's thread and outcome come after them, so that the thread ends before
    // the rounds go.
    std::array<Round, 2> rounds_;
    brivok_base::Steps* steps_ = nullptr;  // the threads of the current `in_parts`, in the main writer
    std::string handed_error_;
    std::exception_ptr handed_thrown_;
    // The thread that hands the rounds over, kept while the writer lives: one started for each
    // round took the writer's own thread a few milliseconds over a large drawing.
    class Handing {
    public:
        Handing() = default;
        Handing(const Handing&) = delete;
        Handing& operator=(const Handing&) = delete;
        ~Handing();
        // Starts the thread where it is not running; false where it cannot be had.
        bool start();
        // Runs `job` on the thread (started the first time), once the one before has ended; here
        // and now where no thread can be had.
        void run(std::function<void()> job);
        // Waits for the job run last to end.
        void wait();

    private:
        void serve();
        std::mutex guard_;
        std::condition_variable changed_;
        std::function<void()> job_;
        bool busy_ = false, ending_ = false;
        std::thread thread_;
    };
    Handing handing_;
};

}  // namespace brivok_dwg::internal
