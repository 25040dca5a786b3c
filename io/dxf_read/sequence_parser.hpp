// The first step of reading an entity sequence: records into entities, each without its handle
// yet, with what it leaves for later steps. Nothing shared changes, so that parts of a large
// section can be read side by side; sequence_commit.hpp then gives the handles in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/slab.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/entity.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/sequence.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read::internal {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::describe;
using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

// What a record leaves for later steps beyond its entity, found as it is read and noted in
// file order once the entity has its handle.
struct Refs {
    std::optional<std::string> table_style;    // a table's style by handle
    std::optional<ext::MLeaderPending> mleader;
    std::vector<std::string> frozen_layers;    // a viewport's frozen layers by handle (group 331)
    bool bare_measure = false;                 // a dimension read without its measurement (42)
};

// What one record of a sequence yields, read without the reader's shared state changing: the
// entity without its handle yet, what its handle and owner are taken from, what it leaves for
// later steps, and the number of further entities made from the same record (a polyface mesh
// gives one 3D face each), whose kinds follow in the reading's list of extra kinds. Nothing
// points into the groups it was read from.
struct Parsed {
    std::shared_ptr<Entity> e;   // with its file handle when that is one, else handle 0
    std::string_view owner;      // the text of its owner group, held by the reading's owner texts
    std::unique_ptr<Refs> refs;
    std::uint64_t file_handle = 0;
    std::uint32_t extras = 0;
    std::uint32_t at = 0;        // the position of the record's group 0 in the groups read
    std::uint64_t given = 0;     // the handle it is given, 0 for none
    bool has_owner = false;
    bool has_file_handle = false;
    bool paper = false;
    // What the reading of a section from its text assumed: the entity keeps the file handle its
    // record shows, in model space (its record was not kept for the steps after the walk).
    bool keeps_handle = false;
};

// Reads records into entities. Touches nothing shared but what it only reads of `Rx` (the plot
// style names, the names its references resolve), so that parts of a large section can be read
// side by side. The owners' texts go to `owners` (the same text in a row once), which must
// outlive the items. With a room, the entities are made in it (a room is one thread's).
class Parser {
public:
    Parser(const Rx& rx, std::deque<std::string>& owners, brivok_base::SlabRoom* room = nullptr)
        : rx_(rx), owners_(owners), room_(room) {}

    // The records of the groups `run` is given next, as a walk over them found them: a record's
    // handle number is then taken from there rather than read again.
    void walked(std::span<const RunRecord> records) { walked_ = records; }

    // Each record of `tags` that yields an entity, in order, to `emit(Parsed&&, extras)`, where
    // `extras` are the kinds of the further entities made from it.
    template <class Emit>
    void run(Tags tags, Emit&& emit) {
        // Record by record without a list: one scan finds a record's end together with the
        // groups every record is read for; runs of VERTEX and ATTRIB records use a cursor.
        std::size_t pos = 0, walked_at = 0;
        while (pos < tags.size() && tags[pos].code != gc::kType) ++pos;
        while (pos < tags.size()) {
            while (walked_at < walked_.size() && walked_[walked_at].at < pos) ++walked_at;
            const RunRecord* walked = walked_at < walked_.size() && walked_[walked_at].at == pos ? &walked_[walked_at] : nullptr;
            const std::string_view type = text_view(tags[pos], type_buf_);
            const Tags rest = tags.subspan(pos + 1);
            const Scan s = scan(rest);
            const Tags rec = rest.first(s.end);
            pos += 1 + s.end;
            // Stray members of a run yield nothing.
            if (type == "SEQEND" || type == "VERTEX" || type == "ATTRIB") continue;
            // A kind that heads a run reads it itself; a reference with attributes is read here.
            const std::optional<Type> kind = brivok_doc::entity::kind_of_dxf_name(type);
            const auto read_run = run_reader(kind);
            const bool run = read_run != nullptr ||
                             (type == describe(Type::Insert).dxf_name && s.g66 != nullptr && s.g66->i64() == 1);
            std::optional<RecordCursor> cur;
            if (run) cur.emplace(tags.subspan(pos));
            Parsed p = one(type, kind, rec, s, cur ? &*cur : nullptr, read_run, walked);
            p.at = static_cast<std::uint32_t>(rest.data() - tags.data() - 1);
            if (cur) pos += cur->position();
            if (p.e) emit(std::move(p), std::span<EntityKind>(extras_));
        }
    }

private:
    using RunReader = decltype(dxf_kinds::KindIo::read_run);
    // The run reader of the kind of a record name, null for a kind that heads no run.
    static RunReader run_reader(std::optional<Type> k) {
        const dxf_kinds::KindIo* io = k ? dxf_kinds::kind_io(*k) : nullptr;
        return io != nullptr ? io->read_run : nullptr;
    }
    // `kind` is the record name's (kind_of_dxf_name).
    // `walked`: the record as the walk found it, if given.
    Parsed one(std::string_view type, std::optional<Type> kind, Tags rec, const Scan& s, RecordCursor* run, RunReader read_run,
               const RunRecord* walked);
    // An entity with handle 0, the common properties of `s` and a placeholder kind, made in the
    // room where there is one.
    std::shared_ptr<Entity> fresh(const Scan& s);
    // ---- References for later steps ----
    // By kind: each of these kinds is read from its own record name only.
    void references(Tags tags, Entity& e, Parsed& p) const;
    void dimension_steps(Tags tags, entity::Dimension& dim, Parsed& p) const;
    // ---- INSERT with its ATTRIB records ----
    void attributes(RecordCursor& cur, Entity* read);


    const Rx& rx_;
    std::deque<std::string>& owners_;
    brivok_base::SlabRoom* room_;
    std::string handle_buf_, type_buf_, owner_buf_;
    std::vector<EntityKind> extras_;
    std::span<const RunRecord> walked_;
};

}  // namespace brivok_io::dxf_read::internal
