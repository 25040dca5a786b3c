#include "dwg/internal/dxf_out.hpp"
#include "dxf/caret.hpp"
#include "dxf/number.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "base/utf8.hpp"
#include "dwg/error.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/header_vars.hpp"
#include "dwg/internal/kept_name.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/proxy.hpp"
#include "dwg/internal/record_fetch.hpp"
#include "dwg/internal/spline_fit.hpp"
#include "dwg/internal/text.hpp"
#include "dxf/codepage.hpp"

namespace brivok_dwg::internal {

namespace {

bool is_control_type(std::uint16_t t) {
    return t == 48 || t == 50 || t == 52 || t == 56 || t == 60 || t == 62 || t == 64 || t == 66 ||
           t == 68 || t == 70;
}
bool is_table_entry_type(std::uint16_t t) {
    return t == 49 || t == 51 || t == 53 || t == 57 || t == 61 || t == 63 || t == 65 || t == 67 ||
           t == 69 || t == 71;
}

// The passes over every record fetch a record's first values (as many as most records written
// hold) this many records ahead, and its head twice as far.
constexpr std::size_t records_ahead = 16;
constexpr std::size_t values_fetched = 16;

// Adds to `handles` those of `items` (each one's first value) not among them yet, in order: a
// damaged file may list an entry twice. Tens of thousands for a drawing of many blocks.
void add_once(std::vector<std::uint64_t>& handles, const Items& items) {
    HandleMarks listed;
    listed.reserve(handles.size() + items.size());
    for (const std::uint64_t h : handles) listed.mark(h);
    handles.reserve(handles.size() + items.size());
    for (auto item : items)
        if (listed.mark(item[0].handle())) handles.push_back(item[0].handle());
}

}  // namespace

void DxfOut::each(std::size_t n, const std::function<void(std::size_t)>& task) {
    if (steps_) steps_->each(n, task);
    else brivok_base::parallel_each(n, task);
}

std::expected<void, std::string> write_dxf(const Document& doc, ByteSink& sink) {
    DxfOut out(doc, sink);
    return out.run();
}

std::expected<void, std::string> write_dxf_tags(const Document& doc, TagSink& sink) {
    DxfOut out(doc, sink);
    return out.run();
}

std::expected<void, std::string> write_dxf_tags_letting_go(Document& doc, TagSink& sink) {
    // The records' arenas go as the groups are made, while the sink fills fresh pages.
    const brivok_base::UnmapLater later;
    DxfOut out(doc, sink);
    out.let_go_of(doc.entities);
    return out.run();
}

DxfOut::DxfOut(const Document& doc, ByteSink& sink) : DxfOut(doc, &sink, nullptr) {}

DxfOut::DxfOut(const Document& doc, TagSink& sink) : DxfOut(doc, nullptr, &sink) {}

DxfOut::DxfOut(const Document& doc, ByteSink* sink, TagSink* tag_sink)
    : doc_(doc), sink_(sink), tag_sink_(tag_sink), writer_(buf_, doc.release >= Release::AC1021) {
    const std::size_t ne = doc.entities.size(), no = doc.objects.size();
    // The viewport entity headers of R2000 have no DXF form.
    auto kept = [&](std::size_t i) -> std::optional<std::pair<std::uint64_t, const Record*>> {
        const Record* r = i < ne ? doc.entities[i].get() : doc.objects[i - ne].get();
        if (i >= ne && (r->type == 70 || r->type == 71)) return std::nullopt;
        return std::pair{r->common.handle, r};
    };
    // Side by side where records' handles are distinct (as read from DWG they are); else one
    // after another, the last of a handle taking it.
    // Each record's head is fetched a few records ahead: else each is a cold line the pass
    // waits for, which was most of its time.
    auto record_at = [&](std::size_t i) { return i < ne ? doc.entities[i].get() : doc.objects[i - ne].get(); };
    // The entities' handles, which letting them go looks them up by, are taken on the way.
    const bool take_handles = tag_sink && doc.release >= Release::AC1018;
    if (take_handles) brivok_base::resize_populated(entity_handles_, ne);
    const bool apart = by_handle_.fill_apart(ne + no, [&](std::size_t i) {
        if (i + records_ahead < ne + no) __builtin_prefetch(record_at(i + records_ahead));
        auto e = kept(i);
        if (take_handles && i < ne && e) entity_handles_[i] = e->first;
        return e;
    });
    if (!apart) {
        std::vector<std::uint64_t>().swap(entity_handles_);
        by_handle_.reserve(ne + no);
        for (std::size_t i = 0; i < ne + no; ++i)
            if (auto e = kept(i)) by_handle_[e->first] = e->second;
    }
    entities_written_.reserve(ne);
    // Objects owned by records that are left out (extension dictionaries of unknown objects,
    // their entries) are left out too, until no more go.
    // Each pass finds them side by side and then drops them: what goes does not depend on the
    // order, as a record only goes once its owner has gone. The records are visited in the
    // document's order, which is the order of their memory, rather than the table's.
    // The table is asked last: an entity of a space has nothing to look up.
    auto orphan = [&](const Record* r) {
        const std::uint64_t owner = r->common.owner;
        return owner && !(r->entity && r->common.entmode != 0) && !by_handle_.contains(owner);
    };
    // Whether a record kept is the one the table holds for its handle: all are in the first
    // pass when the handles are distinct.
    auto held = [&](const Record* r) {
        const Record* const* in = by_handle_.get(r->common.handle);
        return in && *in == r;
    };
    // Entities of classes whose records objects own (settings a dictionary holds) are written
    // among the objects. Found on the way; the pass that drops nothing finds them in the table as
    // it stays.
    auto owned_by_object = [&](const Record& e) {
        const Record* owner = e.common.entmode == 0 ? find(e.common.owner) : nullptr;
        return owner && !owner->entity && owner->type != 49 && written(e.common.handle);
    };
    for (bool first = true, dropped = true; dropped; first = false) {
        const std::size_t n = ne + no;
        // In many short parts, each thread taking the next once it is free: the records that need
        // looking up (those of blocks, the objects) lie together, not spread over the list.
        const std::size_t parts = std::max<std::size_t>(n >> 14, 1);
        std::vector<std::vector<std::uint64_t>> found(parts);
        std::vector<std::vector<const Record*>> owned(parts);
        brivok_base::parallel_each(parts, [&](std::size_t k) {
            const std::size_t end = n * (k + 1) / parts;
            for (std::size_t i = n * k / parts; i < end; ++i) {
                if (const std::size_t j = i + records_ahead; j < end)
                    fetch_record(j < ne ? doc.entities[j].get() : doc.objects[j - ne].get());
                auto e = kept(i);
                if (!e) continue;
                if ((first && apart ? true : held(e->second)) && orphan(e->second)) found[k].push_back(e->first);
                if (i < ne && owned_by_object(*e->second)) owned[k].push_back(e->second);
            }
        });
        owned_by_objects_.clear();
        for (const auto& part : owned) owned_by_objects_.insert(owned_by_objects_.end(), part.begin(), part.end());
        dropped = false;
        for (const auto& part : found)
            for (std::uint64_t h : part) {
                by_handle_.erase(h);
                dropped = true;
            }
    }
    if (doc.release <= Release::AC1015) {
        for (const auto& e : doc.entities) chain_[e->common.handle] = e.get();
        if (!doc.findings.empty())
            for (const auto& e : doc.entities) after_[e->common.nolinks ? e->common.handle - 1 : e->common.prev] = e.get();
    }
    model_space_ = header_handle("@BLOCK_RECORD_MSPACE");
    paper_space_ = header_handle("@BLOCK_RECORD_PSPACE");
    // DXF numbers the names of paper-space and anonymous blocks ("*Paper_Space3", "*D7") by
    // their place in the block table, where the file may keep only "*Paper_Space" or "*D".
    if (const Record* c = find(header_handle("@BLOCK_CONTROL")); c && c->schema) {
        const Items& entries = c->fields[static_cast<std::size_t>(c->schema->slot("entries"))].items();
        // What each entry is, found side by side from the names as read: not a block record
        // present (0), kept as it is (1), a paper space (2) or an anonymous block (3) to number.
        std::vector<std::uint8_t> kind(entries.count);
        brivok_base::parallel_runs(entries.count, 4096, [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const std::uint64_t h = entries[k][0].handle();
                const Record* br = find(h);
                if (!br || br->type != 49 || h == paper_space_ || h == model_space_) continue;
                std::string_view n = name_of(h);
                bool anonymous = n.size() >= 2 && n[0] == '*' &&
                                 std::all_of(n.begin() + 1, n.end(), [](char ch) {
                                     return std::isalpha(static_cast<unsigned char>(ch)) != 0;
                                 });
                kind[k] = brivok_dxf::iequals(n, "*Paper_Space") ? 2 : anonymous && n.size() <= 2 ? 3 : 1;
            }
        });
        // Numbered in order. An entry listed again finds its name numbered already, which
        // numbers nothing more.
        std::size_t i = 0;  // place among the block records present
        for (std::size_t k = 0; k < entries.count; ++k) {
            if (kind[k] == 0) continue;
            const std::uint64_t h = entries[k][0].handle();
            if (kind[k] >= 2 && !block_names_.contains(h))
                block_names_[h] = kind[k] == 2 ? fmt::format("*Paper_Space{}", i) : fmt::format("{}{}", name_of(h), i);
            ++i;
        }
    }
}

DxfOut::DxfOut(const DxfOut& main, std::atomic<std::int64_t>& budget)
    : doc_(main.doc_),
      writer_(buf_, main.doc_.release >= Release::AC1021),
      budget_(&budget),
      readying_(main.tag_sink_),
      by_handle_(main.by_handle_),
      chain_(main.chain_),
      after_(main.after_),
      block_names_(main.block_names_),
      model_space_(main.model_space_),
      paper_space_(main.paper_space_),
      viewport_id_(main.viewport_id_) {}

void DxfOut::let_go_of(std::vector<std::shared_ptr<Record>>& entities) {
    // Chains (up to R2000) are walked through the records they link, and a file read past damage
    // looks records up by the one before: their records stay.
    if (!tag_sink_ || &entities != &doc_.entities || !chain_.empty() || !after_.empty()) return;
    if (doc_.release < Release::AC1018) return;
    // An entity is found in the list by its handle: the list must be in ascending order of
    // handles, as the reader takes an ascending object map; else nothing goes.
    const std::size_t n = entities.size();
    // Taken, unless the table's filling took them, then checked, side by side.
    if (entity_handles_.size() != n) {
        brivok_base::resize_populated(entity_handles_, n);
        brivok_base::parallel_runs(n, std::size_t{1} << 15, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (i + records_ahead < to) __builtin_prefetch(entities[i + records_ahead].get());
                entity_handles_[i] = entities[i]->common.handle;
            }
        });
    }
    std::atomic<bool> ascending{true};
    brivok_base::parallel_runs(n, std::size_t{1} << 15, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
            if (entity_handles_[i - 1] >= entity_handles_[i]) {
                ascending.store(false, std::memory_order_relaxed);
                return;
            }
    });
    if (!ascending.load(std::memory_order_relaxed)) {
        std::vector<std::uint64_t>().swap(entity_handles_);
        return;
    }
    kept_ = owned_by_objects_;
    std::sort(kept_.begin(), kept_.end());
    letting_go_ = &entities;
}

const Record* DxfOut::stand_in(const Record& r) {
    std::lock_guard lock(stand_ins_mutex_);
    for (const auto& s : stand_ins_)
        if (s->type == r.type && s->entity == r.entity && s->schema == r.schema && s->name == r.name &&
            s->fields.size() == r.fields.size())
            return s.get();
    auto s = std::make_unique<Record>();
    s->type = r.type;
    s->entity = r.entity;
    s->name = r.name;
    s->schema = r.schema;
    s->fields.resize(r.fields.size());
    stand_ins_.push_back(std::move(s));
    return stand_ins_.back().get();
}

void DxfOut::let_go(std::span<const Record* const> records) {
    // On the thread that wrote them, while they are in its cache; pieces beside it may look
    // their table entries up (a damaged file naming an entity where a name is read).
    const HoldersLater later;
    // The kinds met so far, with their stand-ins (null: a kind whose records answer a name).
    struct Kind {
        std::uint16_t type;
        const Schema* schema;
        bool entity;
        std::size_t fields;
        std::string name;
        const Record* in;
    };
    std::vector<Kind> kinds;
    auto stand_in_of = [&](const Record& r) -> const Record* {
        for (const Kind& k : kinds)
            if (k.type == r.type && k.schema == r.schema && k.entity == r.entity && k.fields == r.fields.size() &&
                k.name == r.name)
                return k.in;
        const Record* in = r.schema && r.schema->slot("name") >= 0 ? nullptr : stand_in(r);
        kinds.push_back({r.type, r.schema, r.entity, r.fields.size(), r.name, in});
        return in;
    };
    // Lists go mostly in the document's order: the place after the last one found is tried
    // first.
    const std::vector<std::uint64_t>& handles = entity_handles_;
    std::size_t next_at = 0;
    const std::size_t n = records.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 * records_ahead < n) fetch_record(records[i + 2 * records_ahead]);
        if (i + records_ahead < n) fetch_values(records[i + records_ahead], values_fetched);
        const Record* r = records[i];
        if (!kept_.empty() && std::binary_search(kept_.begin(), kept_.end(), r)) continue;
        const std::uint64_t h = r->common.handle;
        std::size_t at = next_at;
        if (at >= handles.size() || handles[at] != h)
            at = static_cast<std::size_t>(std::lower_bound(handles.begin(), handles.end(), h) - handles.begin());
        if (at >= handles.size() || handles[at] != h) continue;
        next_at = at + 1;
        std::shared_ptr<Record>& own = (*letting_go_)[at];
        const Record** held = by_handle_.get(h);
        if (own.get() != r || !held || *held != r) continue;
        const Record* in = stand_in_of(*r);
        if (!in) continue;
        std::atomic_ref<const Record*>(*held).store(in, std::memory_order_relaxed);
        own.reset();
    }
}

bool DxfOut::paper_block(std::uint64_t h) {
    // Asked for each entity of its owner: a block's entities come one after another.
    if (!paper_seen_.held || paper_seen_.handle != h)
        paper_seen_ = {h, h && h != model_space_ && (h == paper_space_ || name_of(h).starts_with("*Paper_Space")), true};
    return paper_seen_.paper;
}

std::uint64_t DxfOut::header_handle(std::string_view name) const {
    const Value* v = doc_.header.find(name);
    return v ? v->handle() : 0;
}

// ---- Groups ---------------------------------------------------------------------------------

template <class Fill>
void DxfOut::put(int code, Fill fill) {
    if (!error_.empty()) return;
    if (budget_ || tag_sink_) {
        // Set in its place rather than made aside and moved there, which reads back the bytes
        // just stored in pieces.
        brivok_dxf::Tag& t = batch_.emplace_back();
        t.code = code;
        fill(t.value);
    }
    if (budget_) {
        // A part's writer keeps its groups; it stops once all parts hold more than the sink takes.
        if (batch_.size() - readied_upto_ == 4096) ready();
        return;
    }
    if (tag_sink_) {
        if (batch_.size() >= 4096) flush();
        return;
    }
    brivok_dxf::Value v;
    fill(v);
    writer_.put(code, v);
    if (buf_.size() >= (1u << 16)) flush();
}

void DxfOut::ready() {
    const std::size_t from = readied_upto_;
    const std::span<brivok_dxf::Tag> run(batch_.data() + from, batch_.size() - from);
    if (!readying_ || run.empty()) return;
    const TagSink::Prepared p = readying_->prepare(run);
    readied_.cost += p.cost;
    if (p.eof != SIZE_MAX && readied_.eof == SIZE_MAX) readied_.eof = from + p.eof;
    readied_upto_ = batch_.size();
    if (!budget_) return;
    // A sink that counts the groups as it readies them has counted them (any group costs
    // something); the others' are counted here.
    auto n = static_cast<std::int64_t>(p.cost);
    if (n == 0)
        for (const brivok_dxf::Tag& t : run) n += static_cast<std::int64_t>(TagSink::cost(t));
    // Groups of every round take their cost of the one room: once it runs out the groups made
    // so far pass what the sink takes, whatever round they are of. The writer stops; its round
    // is refused as the sink refuses (see `hand_over_now`).
    if (budget_->fetch_sub(n, std::memory_order_relaxed) < n) {
        over_budget_ = true;
        if (error_.empty()) error_ = err::size_limit_reached();
    }
}

void DxfOut::flush() {
    if (tag_sink_) settle();
    if (!error_.empty()) return;
    if (tag_sink_) {
        if (batch_.empty()) return;
        auto r = tag_sink_->put(batch_);
        if (!r) error_ = r.error();
        batch_.clear();
        return;
    }
    if (buf_.empty()) return;
    auto r = sink_->write_all({reinterpret_cast<const std::uint8_t*>(buf_.data()), buf_.size()});
    if (!r) error_ = r.error();
    buf_.clear();
}

namespace {

// A group's value is one line: a text holding a line break goes with caret escapes, and so does
// one holding a NUL, which no text line can carry. Other control characters stay as they are,
// since the drawing reads most texts as written and a caret escape would come back as its two
// characters.
bool has_line_break(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

}  // namespace

void DxfOut::tag(int code, std::string_view text) {
    if (has_line_break(text)) {
        put(code, [escaped = brivok_dxf::caret_escaped(text)](brivok_dxf::Value& v) { v.set_text(escaped); });
        return;
    }
    as_is(code, text);
}

void DxfOut::caret_text(int code, std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return c == '^' || static_cast<unsigned char>(c) < 0x20; });
    if (!plain) {
        put(code, [escaped = brivok_dxf::caret_escaped(text)](brivok_dxf::Value& v) { v.set_text(escaped); });
        return;
    }
    as_is(code, text);
}

void DxfOut::plain_text(int code, std::string_view text) { tag(code, text); }

void DxfOut::as_is(int code, std::string_view text) {
    // An empty view may have no data pointer; the serialiser copies from it all the same.
    put(code, [text](brivok_dxf::Value& v) { v.set_text(text.empty() ? std::string_view("") : text); });
}

void DxfOut::tag(int code, std::int64_t i) {
    put(code, [i](brivok_dxf::Value& v) { v.set_integer(i); });
}

void DxfOut::real(int code, double v) {
    if (!std::isfinite(v)) v = 0;
    put(code, [v](brivok_dxf::Value& out) { out.set_real(v); });
}

void DxfOut::point(int code, Point3 p) {
    real(code, p.x);
    real(code + 10, p.y);
    real(code + 20, p.z);
}

void DxfOut::point2(int code, Point3 p) {
    real(code, p.x);
    real(code + 10, p.y);
}

void DxfOut::hex(int code, std::uint64_t h) {
    char b[24];
    auto r = std::to_chars(b, b + sizeof b, h, 16);
    for (char* p = b; p != r.ptr; ++p) *p = brivok_base::ascii::upper(*p);
    put(code, [&](brivok_dxf::Value& v) { v.set_text(std::string_view(b, r.ptr)); });
}

void DxfOut::binary(int code, std::span<const std::uint8_t> b, std::size_t per_group) {
    // The two digits of each byte value.
    static constexpr auto pairs = [] {
        constexpr char digits[] = "0123456789ABCDEF";
        std::array<char, 512> t{};
        for (std::size_t v = 0; v < 256; ++v) {
            t[2 * v] = digits[v >> 4];
            t[2 * v + 1] = digits[v & 15];
        }
        return t;
    }();
    std::string line;
    if (per_group == 0) per_group = 127;
    for (std::size_t i = 0; i < b.size(); i += per_group) {
        const std::size_t n = std::min(b.size(), i + per_group) - i;
        line.resize(2 * n);
        for (std::size_t k = 0; k < n; ++k) std::memcpy(line.data() + 2 * k, pairs.data() + 2 * b[i + k], 2);
        put(code, [&](brivok_dxf::Value& v) { v.set_binary(line); });
    }
}

bool DxfOut::mark_written(std::uint64_t h) { return entities_written_.mark(h); }

// Read through `find`, as a record's slot may be changed by `let_go` on another thread.
bool DxfOut::written(std::uint64_t h) const { return find(h) != nullptr; }

const Record* DxfOut::find(std::uint64_t h) const {
    const Record* const* r = by_handle_.get(h);
    // A record may be let go on another thread meanwhile (see `let_go`).
    return r ? std::atomic_ref<const Record*>(const_cast<const Record*&>(*r)).load(std::memory_order_relaxed) : nullptr;
}

void DxfOut::ref(int code, std::uint64_t h) {
    if (h && written(h)) hex(code, h);
}

std::string_view DxfOut::name_of(std::uint64_t h) const {
    auto renamed = block_names_.find(h);
    if (renamed != block_names_.end()) return renamed->second;
    const Record* r = find(h);
    if (!r || !r->schema) return {};
    // Asked for every text's style, every insert's block, every dimension's block and style: the
    // slot is found by name once per program on each thread.
    thread_local FieldSlots<1> slots;
    static constexpr FieldSlots<1>::Names names{"name"};
    const int at = slots.of(r->schema, names)[0].slot;
    if (at < 0) return {};
    return r->fields[static_cast<std::size_t>(at)].text();
}

std::string_view DxfOut::layer_name(std::uint64_t h) const {
    std::string_view n = name_of(h);
    return n.empty() ? std::string_view("0") : n;
}

std::string_view DxfOut::seen_name(std::uint64_t h) {
    NameSeen& seen = names_seen_[(h ^ (h >> 4)) & (names_seen_.size() - 1)];
    if (!seen.held || seen.handle != h) seen = {h, name_of(h), true};
    return seen.name;
}

std::string_view DxfOut::entity_layer(std::uint64_t h) {
    const std::string_view n = seen_name(h);
    return n.empty() ? std::string_view("0") : n;
}

void DxfOut::value(int code, const Value& v) {
    std::visit(
        [&](auto&& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::int64_t>) tag(code, x);
            else if constexpr (std::is_same_v<T, double>) real(code, x);
            else if constexpr (std::is_same_v<T, Point3>) point(code, x);
            else if constexpr (std::is_same_v<T, Text>) tag(code, x.view());
            else if constexpr (std::is_same_v<T, HandleRef>) ref(code, x.value);
        },
        v.v);
}

void DxfOut::emit(const std::vector<Emit>& groups, std::span<const Value> f, const Record& rec) {
    static const Value none;
    for (const Emit& e : groups) {
        if (doc_.release < e.min) continue;
        const Value& v = e.slot >= 0 && static_cast<std::size_t>(e.slot) < f.size() ? f[e.slot] : none;
        switch (e.out) {
            case Out::Marker: tag(e.code, std::string_view(e.text)); break;
            case Out::Int: tag(e.code, e.value); break;
            case Out::Custom: e.fn(*this, rec); break;
            case Out::Loop:
                for (auto item : v.items()) emit(e.sub, item, rec);
                break;
            case Out::Ref: ref(e.code, v.handle()); break;
            case Out::Name:
                if (v.handle()) tag(e.code, name_of(v.handle()));
                break;
            case Out::Deg:
                if (std::holds_alternative<std::monostate>(v.v)) break;
                real(e.code, rad_to_deg(v.real()));
                break;
            case Out::Point2:
                if (std::holds_alternative<std::monostate>(v.v)) break;
                point2(e.code, v.point());
                break;
            case Out::Plain:
                if (std::holds_alternative<std::monostate>(v.v)) break;
                if (e.omit_extrusion && v.point() == Point3{0, 0, 1}) break;
                if (e.omit && !std::holds_alternative<Point3>(v.v) && v.real() == e.omit_value) break;
                if (e.omit && std::holds_alternative<Point3>(v.v) && v.point() == Point3{e.omit_value, e.omit_value, e.omit_value})
                    break;
                value(e.code, v);
                break;
        }
    }
}

// ---- Sections -------------------------------------------------------------------------------

std::expected<void, std::string> DxfOut::run() {
    // Taken for letting the entities go; of no use where they stay.
    if (!letting_go_) std::vector<std::uint64_t>().swap(entity_handles_);
    header();
    classes();
    tables();
    blocks();
    entities();
    objects();
    tag(0, "EOF");
    flush();
    if (!error_.empty()) return std::unexpected(error_);
    return {};
}

void DxfOut::header() {
    tag(0, "SECTION");
    tag(2, "HEADER");
    tag(9, "$ACADVER");
    tag(1, release_code(doc_.release));
    tag(9, "$ACADMAINTVER");
    tag(doc_.release >= Release::AC1032 ? 90 : 70, std::int64_t{doc_.maintenance});
    tag(9, "$DWGCODEPAGE");
    tag(3, codepage_name(doc_.codepage));
    static constexpr std::string_view two_d[] = {"LIMMIN", "LIMMAX", "PLIMMIN", "PLIMMAX"};
    static constexpr std::string_view by_name[] = {"CLAYER", "TEXTSTYLE", "CELTYPE", "DIMSTYLE",
                                                   "CMLSTYLE", "DIMTXSTY", "DIMLTYPE", "DIMLTEX1",
                                                   "DIMLTEX2", "UCSNAME", "PUCSNAME", "UCSBASE",
                                                   "PUCSBASE", "UCSORTHOREF", "PUCSORTHOREF"};
    static constexpr std::string_view arrows[] = {"DIMLDRBLK", "DIMBLK", "DIMBLK1", "DIMBLK2"};
    for (const HeaderVar& hv : doc_.header.vars) {
        if (hv.name.empty() || hv.name[0] == '@') continue;
        int code = header_var_dxf(hv.name);
        if (code == 0) continue;
        const Value& v = hv.value;
        std::string var = fmt::format("${}", hv.name);
        if (std::holds_alternative<HandleRef>(v.v)) {
            std::uint64_t h = v.handle();
            bool named = std::find(std::begin(by_name), std::end(by_name), hv.name) != std::end(by_name);
            bool arrow = std::find(std::begin(arrows), std::end(arrows), hv.name) != std::end(arrows);
            if (hv.name == "HANDSEED") {
                tag(9, var);
                hex(5, h);
            } else if (named) {
                tag(9, var);
                if (hv.name == "CLAYER") tag(8, layer_name(h));
                else tag(code, h ? name_of(h) : std::string_view());
            } else if (arrow) {
                // DXF names the built-in arrowheads without the underscore of their blocks.
                std::string_view arrow_name = h ? name_of(h) : std::string_view();
                if (arrow_name.starts_with('_')) arrow_name.remove_prefix(1);
                tag(9, var);
                tag(code, arrow_name);
            } else if (written(h)) {
                tag(9, var);
                hex(code, h);
            }
            continue;
        }
        tag(9, var);
        if (hv.name == "XCLIPFRAME") {
            // A flag up to AC1021, a three-way value from AC1024 on.
            if (doc_.release >= Release::AC1024) tag(280, v.integer());
            else tag(290, v.integer() & 1);
        } else if (std::find(std::begin(two_d), std::end(two_d), hv.name) != std::end(two_d)) point2(code, v.point());
        else value(code, v);
    }
    // The current multileader and table styles: variables among the objects in DWG, of the
    // header in DXF.
    static constexpr std::pair<std::string_view, std::string_view> current[] = {
        {"CMLEADERSTYLE", "$CMLEADERSTYLE"}, {"CTABLESTYLE", "$CTABLESTYLE"}};
    for (auto [name, var] : current)
        if (const Record* style = variable(name); style && style->schema && style->schema->slot("value") >= 0) {
            tag(9, var);
            tag(2, std::string_view(fv(*style, "value").text()));
        }
    tag(0, "ENDSEC");
}

const Record* DxfOut::variable(std::string_view name) const {
    auto entry = [this](const Record* dict, std::string_view key) -> const Record* {
        if (!dict || !dict->schema || dict->schema->slot("items") < 0) return nullptr;
        for (auto item : fv(*dict, "items").items())
            if (brivok_base::ascii::iequals(item[0].text(), key)) return find(item[1].handle());
        return nullptr;
    };
    const Record* vars = entry(find(header_handle("@DICTIONARY_NAMED_OBJECTS")), "AcDbVariableDictionary");
    const Record* var = entry(vars, name);
    return var && var->name == "DICTIONARYVAR" ? var : nullptr;
}

void DxfOut::classes() {
    tag(0, "SECTION");
    tag(2, "CLASSES");
    for (const Class& c : doc_.classes) {
        if (c.dxf.empty()) continue;
        tag(0, "CLASS");
        tag(1, std::string_view(c.dxf));
        tag(2, std::string_view(c.cpp));
        tag(3, std::string_view(c.app));
        tag(90, std::int64_t{c.proxy_flags});
        if (doc_.release >= Release::AC1018) tag(91, std::int64_t{c.instances});
        tag(280, std::int64_t{c.zombie});
        tag(281, std::int64_t{c.entity});
    }
    tag(0, "ENDSEC");
}

void DxfOut::record_head(const Record& r, std::string_view type, std::uint64_t owner) {
    tag(0, type);
    hex(r.type == 69 ? 105 : 5, r.common.handle);
    if (r.common.xdict && written(r.common.xdict)) {
        tag(102, "{ACAD_XDICTIONARY");
        hex(360, r.common.xdict);
        tag(102, "}");
    }
    bool any = std::any_of(r.common.reactors.begin(), r.common.reactors.end(),
                           [this](std::uint64_t h) { return written(h); });
    if (any) {
        tag(102, "{ACAD_REACTORS");
        for (std::uint64_t h : r.common.reactors) ref(330, h);
        tag(102, "}");
    }
    if (owner && written(owner)) hex(330, owner);
    else tag(330, "0");
}

void DxfOut::tables() {
    tag(0, "SECTION");
    tag(2, "TABLES");
    static constexpr std::pair<std::string_view, std::string_view> order[] = {
        {"VPORT", "@VPORT_CONTROL"}, {"LTYPE", "@LTYPE_CONTROL"}, {"LAYER", "@LAYER_CONTROL"},
        {"STYLE", "@STYLE_CONTROL"}, {"VIEW", "@VIEW_CONTROL"},  {"UCS", "@UCS_CONTROL"},
        {"APPID", "@APPID_CONTROL"}, {"DIMSTYLE", "@DIMSTYLE_CONTROL"},
        {"BLOCK_RECORD", "@BLOCK_CONTROL"}};
    for (auto [name, control] : order) table(name, header_handle(control));
    tag(0, "ENDSEC");
}

void DxfOut::table(std::string_view name, std::uint64_t control) {
    const Record* c = find(control);
    std::vector<std::uint64_t> entries;
    if (c && c->schema) {
        if (name == "LTYPE") {
            // ByBlock and ByLayer are entries of the table in DXF.
            for (const char* special : {"byblock", "bylayer"}) {
                int at = c->schema->slot(special);
                if (at >= 0 && c->fields[static_cast<std::size_t>(at)].handle())
                    entries.push_back(c->fields[static_cast<std::size_t>(at)].handle());
            }
        }
        if (name == "BLOCK_RECORD") {
            for (const char* special : {"model_space", "paper_space"}) {
                int at = c->schema->slot(special);
                if (at >= 0 && c->fields[static_cast<std::size_t>(at)].handle())
                    entries.push_back(c->fields[static_cast<std::size_t>(at)].handle());
            }
        }
        add_once(entries, c->fields[static_cast<std::size_t>(c->schema->slot("entries"))].items());
    }
    std::vector<const Record*> present;
    present.reserve(entries.size());
    for (std::uint64_t h : entries)
        if (const Record* r = find(h); r && r->schema) present.push_back(r);

    tag(0, "TABLE");
    tag(2, name);
    if (c) hex(5, control);
    if (c && c->common.xdict && written(c->common.xdict)) {
        tag(102, "{ACAD_XDICTIONARY");
        hex(360, c->common.xdict);
        tag(102, "}");
    }
    tag(330, "0");
    tag(100, "AcDbSymbolTable");
    tag(70, static_cast<std::int64_t>(present.size()));
    if (name == "DIMSTYLE") {
        tag(100, "AcDbDimStyleTable");
        tag(71, static_cast<std::int64_t>(present.size()));
    }
    if (c) xdata(*c);
    auto entry = [&](DxfOut& w, const Record& r) {
        w.record_head(r, name, control);
        w.tag(100, "AcDbSymbolTableRecord");
        w.emit(r.schema->dxf, r.fields, r);
        w.xdata(r);
    };
    // A long table (the block records of many anonymous blocks) is written in parts: its records
    // are independent of one another.
    if (tag_sink_ && present.size() >= 256) {
        in_parts(present.size(), 64, [&](DxfOut& w, std::size_t i, std::size_t) { entry(w, *present[i]); });
    } else {
        for (const Record* r : present) entry(*this, *r);
    }
    tag(0, "ENDTAB");
}

void DxfOut::blocks() {
    tag(0, "SECTION");
    tag(2, "BLOCKS");
    const Record* c = find(header_handle("@BLOCK_CONTROL"));
    std::vector<std::uint64_t> records;
    if (model_space_) records.push_back(model_space_);
    if (paper_space_) records.push_back(paper_space_);
    if (c && c->schema) {
        add_once(records, c->fields[static_cast<std::size_t>(c->schema->slot("entries"))].items());
    }
    std::vector<BlockPlan> plans;
    plans.reserve(records.size());
    for (std::uint64_t h : records)
        if (const Record* br = find(h); br && br->type == 49) plans.push_back({h, br, {}, {}});
    // Many blocks are written in parts, their entities and children chosen first in block order.
    if (tag_sink_ && plans.size() >= 256) {
        // What each block lists is found side by side; the entities are then marked in block
        // order, as writing one block after another marks them.
        struct Ahead {
            std::vector<Listed> list;
            std::vector<KidsAhead> kids;  // of each parent in `list`
        };
        auto skipped = [&](const BlockPlan& p) { return p.handle == model_space_ || p.handle == paper_space_; };
        std::vector<Ahead> ahead(plans.size());
        const std::size_t threads = std::clamp<std::size_t>(plans.size() >> 6, 1, brivok_base::hardware_threads());
        // Blocks differ much in their entities, and like blocks lie together: the lists are found
        // in many short parts, each thread taking every one of `threads` of them in turn.
        const std::size_t parts = std::max<std::size_t>(plans.size() >> 6, 1);
        auto each_part = [&](std::size_t k, auto&& one) {
            for (std::size_t part = k; part < parts; part += threads)
                for (std::size_t j = plans.size() * part / parts; j < plans.size() * (part + 1) / parts; ++j) one(j);
        };
        // Tens of thousands of lists (the blocks' lists found ahead, their plans once written):
        // freed side by side, each on the thread that made it (those of one thread share their
        // allocator's lock).
        auto free_ahead = [&] {
            brivok_base::parallel_tasks(threads, [&](std::size_t k) { each_part(k, [&](std::size_t j) { ahead[j] = {}; }); });
        };
        auto free_plans = [&] {
            brivok_base::parallel_tasks(threads, [&](std::size_t k) {
                for (std::size_t j = plans.size() * k / threads; j < plans.size() * (k + 1) / threads; ++j) plans[j] = {};
            });
        };
        brivok_base::parallel_tasks(threads, [&](std::size_t k) {
            each_part(k, [&](std::size_t j) {
                const BlockPlan& p = plans[j];
                if (skipped(p)) return;
                Ahead& a = ahead[j];
                a.list = listed(*p.br, false);
                a.kids.resize(a.list.size());
                for (std::size_t i = 0; i < a.list.size(); ++i)
                    if (a.list[i].what() & listed_parent) a.kids[i] = kids_ahead(*a.list[i].e());
            });
        });
        // Every block's entities are marked as one list, then the children and SEQENDs of those
        // chosen as another: that marks what marking block after block does, as children and
        // SEQENDs are never a block's entities. Viewports are numbered block by block.
        std::size_t listed_count = 0;
        std::vector<std::size_t> listed_at(plans.size());  // of each block, its first in `all`
        for (std::size_t j = 0; j < plans.size(); ++j) {
            listed_at[j] = listed_count;
            if (!skipped(plans[j])) listed_count += ahead[j].list.size();
        }
        std::vector<Listed> all;
        brivok_base::resize_populated(all, listed_count);
        brivok_base::parallel_each(parts, [&](std::size_t k) {
            for (std::size_t j = plans.size() * k / parts; j < plans.size() * (k + 1) / parts; ++j)
                if (!skipped(plans[j]))
                    std::copy(ahead[j].list.begin(), ahead[j].list.end(),
                              all.begin() + static_cast<std::ptrdiff_t>(listed_at[j]));
        });
        const std::vector<std::uint8_t> fresh = mark_firsts(all);
        struct KidOf {
            std::size_t plan, item;  // the parent: item `item` of the plan's list
            int viewport;            // the number the children are chosen with
            bool seqend;
        };
        // Each block's choice side by side, its entities before its first viewport numbered 0
        // until the number the blocks before it leave is known; then that number block by block,
        // and the children listed in block order, side by side again.
        std::vector<std::size_t> kids_at(plans.size() + 1);  // of each block, its first in `kids_all`
        std::vector<int> last(plans.size());                   // the number a block leaves, 0: none
        brivok_base::parallel_runs(plans.size(), 256, [&](std::size_t from, std::size_t to) {
            for (std::size_t j = from; j < to; ++j) {
                BlockPlan& p = plans[j];
                if (skipped(p)) continue;
                const Ahead& a = ahead[j];
                int viewports = 0, viewport = 0;
                std::size_t kids = 0;
                // Sized once: the blocks are many, and each list would grow a few times.
                p.list.reserve(a.list.size());
                for (std::size_t i = 0, at = listed_at[j]; i < a.list.size(); ++i, ++at) {
                    if (!fresh[at]) continue;
                    const Listed& l = a.list[i];
                    if (l.what() & listed_viewport) viewport = ++viewports;
                    p.list.push_back({l.e(), viewport, (l.what() & listed_parent) != 0});
                    if (l.what() & listed_parent) kids += a.kids[i].list.size() + (a.kids[i].seqend ? 1 : 0);
                }
                p.kids.resize(p.list.size());
                kids_at[j + 1] = kids;
                last[j] = p.list.empty() ? 0 : p.list.back().viewport;
            }
        });
        std::vector<int> start(plans.size());
        for (std::size_t j = 0; j < plans.size(); ++j) {
            kids_at[j + 1] += kids_at[j];
            start[j] = viewport_id_;
            if (last[j] != 0) viewport_id_ = last[j];
        }
        std::vector<Listed> kids_all(kids_at[plans.size()]);
        std::vector<KidOf> kid_of(kids_at[plans.size()]);
        brivok_base::parallel_runs(plans.size(), 256, [&](std::size_t from, std::size_t to) {
            for (std::size_t j = from; j < to; ++j) {
                BlockPlan& p = plans[j];
                if (skipped(p)) continue;
                const Ahead& a = ahead[j];
                for (Chosen& c : p.list)
                    if (c.viewport == 0) c.viewport = start[j];
                std::size_t item = 0, k = kids_at[j];
                for (std::size_t i = 0, at = listed_at[j]; i < a.list.size(); ++i, ++at) {
                    if (!fresh[at]) continue;
                    ++item;
                    if (!(a.list[i].what() & listed_parent)) continue;
                    for (const Listed& kid : a.kids[i].list) {
                        kids_all[k] = kid;
                        kid_of[k++] = {j, item - 1, start[j], false};
                    }
                    if (a.kids[i].seqend) {
                        kids_all[k] = listed_one(a.kids[i].seqend_handle, a.kids[i].seqend);
                        kid_of[k++] = {j, item - 1, start[j], true};
                    }
                }
            }
        });
        const std::vector<std::uint8_t> kid_fresh = mark_firsts(kids_all);
        for (std::size_t k = 0; k < kids_all.size(); ++k) {
            if (!kid_fresh[k]) continue;
            Kids& kids = plans[kid_of[k].plan].kids[kid_of[k].item];
            if (kid_of[k].seqend) kids.seqend = kids_all[k].e();
            else kids.list.push_back({kids_all[k].e(), kid_of[k].viewport});
        }
        free_ahead();
        std::vector<Ahead>().swap(ahead);
        const int viewport = viewport_id_;
        // Blocks differ much in their entities: the parts are cut by entities.
        std::vector<std::size_t> upto(plans.size() + 1);
        for (std::size_t j = 0; j < plans.size(); ++j) {
            std::size_t kids = 0;
            for (const Kids& k : plans[j].kids) kids += k.list.size();
            upto[j + 1] = upto[j] + 1 + plans[j].list.size() + kids;
        }
        // A round's entities go once it is written, where they may (see `let_go_of`), as model
        // space's do: the memory of the stretches they were read in goes once model space's go
        // too. BLOCK and ENDBLK records stay, read by their own block's part, which a damaged
        // block listing them as its entities comes before.
        auto done = [&](std::size_t from, std::size_t to) {
            std::vector<const Record*> written_now;
            auto add = [&](const Record* e) {
                if (e->type != 4 && e->type != 5) written_now.push_back(e);
            };
            for (std::size_t j = from; j < to; ++j) {
                for (const Chosen& c : plans[j].list) add(c.e);
                for (const Kids& k : plans[j].kids) k.each(add);
            }
            let_go(written_now);
        };
        in_parts(plans.size(), 512, [&](DxfOut& w, std::size_t i, std::size_t) { w.block(plans[i], true); }, upto,
                 letting_go_ ? std::function<void(std::size_t, std::size_t)>(done) : nullptr);
        viewport_id_ = viewport;
        free_plans();
    } else {
        for (const BlockPlan& p : plans) block(p, false);
    }
    tag(0, "ENDSEC");
}

void DxfOut::block(const BlockPlan& plan, bool chosen_ahead) {
    const std::uint64_t h = plan.handle;
    const Record* br = plan.br;
    const Fields& f = br->fields;
    auto field = [&](std::string_view n) -> const Value& {
        static const Value none;
        int at = br->schema->slot(n);
        return at < 0 ? none : f[static_cast<std::size_t>(at)];
    };
    const Record* begin = find(field("block_entity").handle());
    const Record* end = find(field("endblk").handle());
    std::string_view name = name_of(h);
    if (begin) {
        record_head(*begin, "BLOCK", h);
        tag(100, "AcDbEntity");
        if (paper_block(h)) tag(67, 1);
        tag(8, layer_name(begin->common.layer));
        tag(100, "AcDbBlockBegin");
        tag(2, name);
        std::int64_t flags = (field("anonymous").integer() ? 1 : 0) |
                             (field("has_attribs").integer() ? 2 : 0) |
                             (field("is_xref").integer() ? 4 : 0) |
                             (field("is_overlay").integer() ? 8 : 0) |
                             (field("xdep").integer() ? 16 : 0) |
                             (field("loaded").integer() && field("is_xref").integer() ? 32 : 0);
        tag(70, flags);
        point(10, field("base").point());
        tag(3, name);
        tag(1, std::string_view(field("xref_path").text()));
        if (!field("description").text().empty()) caret_text(4, std::string_view(field("description").text()));
        xdata(*begin);
    }
    if (h != model_space_ && h != paper_space_) {
        if (!chosen_ahead) {
            entity_list(h, *br);
        } else {
            for (std::size_t i = 0; i < plan.list.size(); ++i) {
                viewport_id_ = plan.list[i].viewport;
                entity(*plan.list[i].e, h, true, {}, &plan.kids[i]);
            }
        }
    }
    if (end) {
        record_head(*end, "ENDBLK", h);
        tag(100, "AcDbEntity");
        if (paper_block(h)) tag(67, 1);
        tag(8, layer_name(end->common.layer));
        tag(100, "AcDbBlockEnd");
        xdata(*end);
    }
}

void DxfOut::entities() {
    tag(0, "SECTION");
    tag(2, "ENTITIES");
    if (const Record* ms = find(model_space_)) entity_list(model_space_, *ms);
    if (const Record* ps = find(paper_space_)) entity_list(paper_space_, *ps);
    tag(0, "ENDSEC");
}


// The entities of a block record (or the children of a POLYLINE or INSERT): a counted list from
// R2004, a chain from first to last up to R2000.
std::vector<DxfOut::Chosen> DxfOut::chosen(const Record& br, bool only_children) { return mark(listed(br, only_children)); }

DxfOut::Listed DxfOut::listed_one(std::uint64_t handle, const Record* e) const {
    const std::uint8_t what = (e->type == 34 ? listed_viewport : 0) | (has_children(*e) ? listed_parent : 0);
    return {handle, e, what};
}

std::vector<DxfOut::Listed> DxfOut::listed(const Record& br, bool only_children) const {
    std::vector<std::uint64_t> chain;
    const Items* owned = nullptr;
    if (doc_.release >= Release::AC1018) {
        owned = &fv(br, "owned").items();
    } else {
        std::uint64_t first = fv(br, only_children ? "first" : "first_entity").handle();
        std::uint64_t last = fv(br, only_children ? "last" : "last_entity").handle();
        std::unordered_set<std::uint64_t> seen;
        for (std::uint64_t h = first; h && seen.insert(h).second;) {
            chain.push_back(h);
            if (h == last) break;
            auto link = chain_.find(h);
            if (link == chain_.end()) {
                // A record left out of a damaged file: the chain goes on at the entity that names
                // it as the one before.
                auto resume = after_.find(h);
                if (resume == after_.end()) break;
                h = resume->second->common.handle;
                continue;
            }
            const Record* e = link->second;
            h = e->common.nolinks ? h + 1 : e->common.next;
        }
    }
    const std::size_t n = owned ? owned->size() : chain.size();
    auto handle_at = [&](std::size_t i) { return owned ? (*owned)[i][0].handle() : chain[i]; };
    // A POLYLINE owns vertices and an INSERT attributes, nothing else; and every entity is
    // written once, however often a damaged file lists it.
    auto fits = [&](std::uint64_t h) -> const Record* {
        const Record* e = find(h);
        if (!e || !e->entity) return nullptr;
        if (only_children && !(e->type == 2 || (e->type >= 10 && e->type <= 14))) return nullptr;
        if (!only_children && (e->type == 2 || (e->type >= 10 && e->type <= 14) || e->type == 6)) return nullptr;
        return e;
    };
    std::vector<Listed> out;
    if (n < 65536) {
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t h = handle_at(i);
            if (const Record* e = fits(h)) out.push_back(listed_one(h, e));
        }
        return out;
    }
    // A long list side by side: each run looks its records up, then, knowing how many the runs
    // before it keep, puts its own in place. The runs are many, each thread taking the next once
    // it is free: their records' lookups differ much in time.
    const std::size_t parts = n >> 14;
    std::vector<std::vector<Listed>> runs(parts);
    brivok_base::parallel_each(parts, [&](std::size_t k) {
        std::vector<Listed>& run = runs[k];
        const std::size_t end = n * (k + 1) / parts;
        run.reserve(end - n * k / parts);
        for (std::size_t i = n * k / parts; i < end; ++i) {
            if (i + 2 * records_ahead < end) by_handle_.prefetch(handle_at(i + 2 * records_ahead));
            if (i + records_ahead < end)
                if (const Record* e = find(handle_at(i + records_ahead))) fetch_record(e);
            const std::uint64_t h = handle_at(i);
            if (const Record* e = fits(h)) run.push_back(listed_one(h, e));
        }
    });
    std::vector<std::size_t> at(parts + 1);
    for (std::size_t k = 0; k < parts; ++k) at[k + 1] = at[k] + runs[k].size();
    // Its pages made present on every core first: tens of megabytes for a million entities.
    brivok_base::resize_populated(out, at[parts]);
    brivok_base::parallel_each(parts, [&](std::size_t k) {
        std::copy(runs[k].begin(), runs[k].end(), out.begin() + static_cast<std::ptrdiff_t>(at[k]));
    });
    return out;
}

std::vector<std::uint8_t> DxfOut::mark_firsts(const std::vector<Listed>& listed) {
    const std::size_t n = listed.size();
    std::vector<std::uint8_t> fresh(n);
    // A long list is marked side by side: the entities not written yet are found, then marked at
    // once. Where the list names one twice (or names handle 0), the first of them must be told,
    // so the marks are taken back and made one after another.
    if (n >= 16384) {
        std::atomic<bool> zero{false};
        brivok_base::parallel_runs(n, std::size_t{1} << 15, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (listed[i].handle == 0) zero = true;
                fresh[i] = !entities_written_.contains(listed[i].handle);
            }
        });
        auto at = [&](std::size_t i) { return fresh[i] ? std::optional(listed[i].handle) : std::nullopt; };
        if (!zero && entities_written_.set_apart(n, at)) return fresh;
        if (!zero)
            for (std::size_t i = 0; i < n; ++i)
                if (fresh[i]) entities_written_.erase(listed[i].handle);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The slots are asked for a few entries ahead: the handles scatter over the table.
        if (i + 16 < n) entities_written_.prefetch(listed[i + 16].handle);
        fresh[i] = mark_written(listed[i].handle);
    }
    return fresh;
}

std::vector<DxfOut::Chosen> DxfOut::mark(const std::vector<Listed>& listed, std::vector<std::size_t>* from) {
    std::vector<std::uint8_t> fresh = mark_firsts(listed);
    const std::size_t n = listed.size();
    std::vector<Chosen> out;
    if (n < 65536) {
        out.reserve(n);
        int viewports = 0, viewport = viewport_id_;
        for (std::size_t i = 0; i < n; ++i) {
            if (!fresh[i]) continue;
            if (listed[i].what() & listed_viewport) viewport = ++viewports;
            out.push_back({listed[i].e(), viewport, (listed[i].what() & listed_parent) != 0});
            if (from) from->push_back(i);
        }
        return out;
    }
    // A long list side by side: each run counts what it chooses and its viewports (marked 2 in
    // `fresh`), then, knowing the counts of the runs before it, puts its own in place.
    const std::size_t parts = std::min<std::size_t>(brivok_base::hardware_threads(), n >> 15);
    std::vector<std::size_t> chosen(parts + 1), viewports(parts + 1);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        std::size_t c = 0, v = 0;
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) {
            if (!fresh[i]) continue;
            ++c;
            if (listed[i].what() & listed_viewport) {
                fresh[i] = 2;
                ++v;
            }
        }
        chosen[k + 1] = c;
        viewports[k + 1] = v;
    });
    for (std::size_t k = 0; k < parts; ++k) {
        chosen[k + 1] += chosen[k];
        viewports[k + 1] += viewports[k];
    }
    // Its pages made present on every core first, as the list it is chosen from.
    brivok_base::resize_populated(out, chosen[parts]);
    const std::size_t from_size = from ? from->size() : 0;
    if (from) brivok_base::resize_populated(*from, from_size + chosen[parts]);
    const int start = viewport_id_;
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        std::size_t at = chosen[k];
        int seen = static_cast<int>(viewports[k]);
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) {
            if (!fresh[i]) continue;
            if (fresh[i] == 2) ++seen;
            if (from) (*from)[from_size + at] = i;
            out[at++] = {listed[i].e(), seen > 0 ? seen : start, (listed[i].what() & listed_parent) != 0};
        }
    });
    return out;
}

void DxfOut::entity_list(std::uint64_t owner, const Record& br, bool only_children) {
    const std::vector<Chosen> list = chosen(br, only_children);
    // Parents take their children from the list they are on, which therefore is chosen whole
    // first; the entities then are independent, and a long list is written in parts.
    if (!only_children && tag_sink_ && list.size() >= 16384) {
        entities_in_parts(owner, list);
        return;
    }
    for (const Chosen& c : list) {
        viewport_id_ = c.viewport;
        entity(*c.e, owner, !only_children);
    }
}

void DxfOut::entities_in_parts(std::uint64_t owner, const std::vector<Chosen>& list) {
    // The children are chosen in list order, as writing one entity after another chooses them.
    // Found side by side, marked in order. Parents are few among the entities: only theirs are
    // kept, in list order.
    struct Parent {
        std::size_t at;  // in `list`
        KidsAhead ahead;
    };
    // In short parts taken in turn: the parents may lie together.
    const std::size_t parts = std::max<std::size_t>(list.size() >> 13, 1);
    std::vector<std::vector<Parent>> found(parts);
    brivok_base::parallel_each(parts, [&](std::size_t k) {
        for (std::size_t i = list.size() * k / parts; i < list.size() * (k + 1) / parts; ++i)
            if (list[i].parent) found[k].push_back({i, kids_ahead(*list[i].e)});
    });
    // Marked as one list (every child and then the SEQEND of each parent in turn), which marks
    // them as marking each parent's in turn does: children are never viewports, so their numbers
    // stay the list's.
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> kids_at(list.size(), none);  // of each entity, its place in `kids`
    std::vector<Kids> kids;
    {
        std::vector<Listed> all;
        std::vector<std::uint32_t> parent;    // of each in `all`, its place in `kids`
        std::vector<std::uint8_t> is_seqend;  // of each in `all`
        for (const auto& run : found)
            for (const Parent& p : run) {
                const auto k = static_cast<std::uint32_t>(kids.size());
                kids_at[p.at] = k;
                kids.emplace_back();
                for (const Listed& l : p.ahead.list) {
                    all.push_back(l);
                    parent.push_back(k);
                    is_seqend.push_back(0);
                }
                if (p.ahead.seqend) {
                    all.push_back(listed_one(p.ahead.seqend_handle, p.ahead.seqend));
                    parent.push_back(k);
                    is_seqend.push_back(1);
                }
            }
        std::vector<std::vector<Parent>>().swap(found);
        std::vector<std::size_t> from;
        const std::vector<Chosen> marked = mark(all, &from);
        for (std::size_t j = 0; j < marked.size(); ++j) {
            Kids& k = kids[parent[from[j]]];
            if (is_seqend[from[j]]) k.seqend = marked[j].e;
            else k.list.push_back(marked[j]);
        }
    }
    // An entity without children is written without its list of them.
    // A round's records go once it is written, where they may (see `let_go_of`).
    auto done = [&](std::size_t from, std::size_t to) {
        std::vector<const Record*> written_now;
        written_now.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            written_now.push_back(list[i].e);
            if (kids_at[i] != none) kids[kids_at[i]].each([&](const Record* e) { written_now.push_back(e); });
        }
        let_go(written_now);
    };
    in_parts(
        list.size(), 2048,
        [&](DxfOut& w, std::size_t i, std::size_t end) {
            // Items come in order within a piece. None past its end is read: the next piece's
            // may be let go meanwhile.
            if (i + 2 * records_ahead < end) fetch_record(list[i + 2 * records_ahead].e);
            if (i + records_ahead < end) fetch_values(list[i + records_ahead].e, values_fetched);
            w.viewport_id_ = list[i].viewport;
            w.entity(*list[i].e, owner, true, {}, kids_at[i] == none ? nullptr : &kids[kids_at[i]]);
        },
        {}, letting_go_ ? std::function<void(std::size_t, std::size_t)>(done) : nullptr);
    if (!list.empty()) viewport_id_ = list.back().viewport;
}

namespace {

// How the pieces of `in_parts`' rounds go: taken one after another over all rounds, a round's
// lists reused two rounds on, once the sink has them; each round handed over once all its
// pieces are written, in round order.
class Flow {
public:
    explicit Flow(const std::vector<std::size_t>& pieces) : left_(pieces.size()) {
        for (std::size_t j = 0; j < pieces.size(); ++j) left_[j].store(pieces[j], std::memory_order_relaxed);
    }

    std::atomic<std::size_t> next{0};  // the next piece to take

    bool stopped() const noexcept { return stopped_.load(std::memory_order_acquire); }
    void stop() noexcept {
        {
            const std::scoped_lock lock(guard_);
            stopped_.store(true, std::memory_order_release);
        }
        changed_.notify_all();
    }
    // Waits until round j's lists are free (the round two before it is in the sink); false once
    // the writing stopped.
    bool wait_for_room(std::size_t j) {
        if (j < 2) return !stopped();
        std::unique_lock lock(guard_);
        changed_.wait(lock, [&] { return handed_ + 1 >= j || stopped(); });
        return !stopped();
    }
    // Counts a piece of round j written; true for the round's last.
    bool piece_done(std::size_t j) {
        if (left_[j].fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
        // Taken once the count is down, so that a waiter looks at it either before (and waits)
        // or after.
        { const std::scoped_lock lock(guard_); }
        changed_.notify_all();
        return true;
    }
    // Waits until round j is written whole; false once the writing stopped.
    bool wait_for_round(std::size_t j) {
        std::unique_lock lock(guard_);
        changed_.wait(lock, [&] { return written(j) || stopped(); });
        return written(j) && !stopped();
    }
    // Round j is in the sink (or refused).
    void handed(std::size_t j) {
        {
            const std::scoped_lock lock(guard_);
            handed_ = std::max(handed_, j + 1);
        }
        changed_.notify_all();
    }
    // A piece threw: the writing stops; the exception of the first such piece is kept.
    void fail(std::size_t piece, std::exception_ptr e) {
        {
            const std::scoped_lock lock(guard_);
            if (piece < failed_piece_) {
                failed_piece_ = piece;
                thrown_ = std::move(e);
            }
        }
        stop();
    }
    std::exception_ptr thrown() {
        const std::scoped_lock lock(guard_);
        return thrown_;
    }

private:
    bool written(std::size_t j) const noexcept { return left_[j].load(std::memory_order_acquire) == 0; }

    std::vector<std::atomic<std::size_t>> left_;  // of each round, its pieces not written yet
    std::size_t handed_ = 0;  // rounds in the sink, from the first
    std::atomic<bool> stopped_{false};
    std::size_t failed_piece_ = SIZE_MAX;
    std::exception_ptr thrown_;
    std::mutex guard_;
    std::condition_variable changed_;
};

}  // namespace

void DxfOut::in_parts(std::size_t n, std::size_t min_part, const std::function<void(DxfOut&, std::size_t, std::size_t)>& write,
                      std::span<const std::size_t> upto, const std::function<void(std::size_t, std::size_t)>& done) {
    flush();
    if (!error_.empty()) return;
    const std::size_t threads = brivok_base::hardware_threads();
    // In rounds of a few parts a thread, so that the groups held back stay few. Items differ
    // much in their groups, so a round is cut into a few pieces a thread, each taken by the next
    // thread free, which readies its groups for the sink while they are at hand. A round goes to
    // the sink once its pieces are written, while the next ones are: a thread done with its last
    // piece of a round takes the next round's, rather than waiting for the round's last piece.
    const std::size_t round = std::max<std::size_t>(min_part, 2048) * threads;
    const std::size_t most_pieces = 4 * threads;
    // Where there are cores to spare, one is left to the hand-over's thread, which the rounds
    // wait for on many cores: it went more slowly sharing a core with a writer.
    std::size_t writers = threads >= 4 ? threads - 1 : threads;
    brivok_base::Steps steps(writers);
    steps_ = &steps;
    const struct Unset {
        DxfOut* out;
        ~Unset() { out->steps_ = nullptr; }
    } unset{this};
    for (Round& r : rounds_) {
        if (r.lists.size() < most_pieces) r.lists.resize(most_pieces);
        r.prepared.resize(r.lists.size());
        r.errors.resize(r.lists.size());
        r.over.resize(r.lists.size());
    }
    auto size_upto = [&](std::size_t i) { return upto.empty() ? i : upto[i]; };
    // The first item in [from, to] whose items before it reach size `s`.
    auto item_at = [&](std::size_t s, std::size_t from, std::size_t to) -> std::size_t {
        if (upto.empty()) return std::clamp(s, from, to);
        return static_cast<std::size_t>(std::lower_bound(upto.begin() + static_cast<std::ptrdiff_t>(from),
                                                         upto.begin() + static_cast<std::ptrdiff_t>(to), s) -
                                        upto.begin());
    };
    // The rounds, their pieces numbered one after another over all of them.
    struct Cut {
        std::size_t from, to, start, size, first;
    };
    std::vector<Cut> cuts;
    std::vector<std::size_t> pieces;
    std::size_t total = 0;
    for (std::size_t from = 0, to = 0; from < n; from = to) {
        const std::size_t start = size_upto(from);
        to = std::max(from + 1, item_at(start + round, from, n));
        const std::size_t size = size_upto(to) - start;
        pieces.push_back(std::clamp<std::size_t>(size * 4 / min_part, 1, most_pieces));
        cuts.push_back({from, to, start, size, total});
        total += pieces.back();
    }
    // The room the sink has: every group made takes its cost of it, whatever its round, so that
    // the rounds written at once hold no more than the sink takes.
    std::atomic<std::int64_t> budget{static_cast<std::int64_t>(std::min<std::uint64_t>(tag_sink_->room(), INT64_MAX))};
    Flow flow(pieces);
    // Round j to the sink; nothing more reaches it once it refused a round.
    auto hand_over_round = [&](std::size_t j) {
        Round& r = rounds_[j % 2];
        r.pieces = pieces[j];
        hand_over_now(r);
        if (!handed_error_.empty() || handed_thrown_) flow.stop();
        flow.handed(j);
    };
    // The rounds go to the sink on the hand-over's thread in order, as they are written; where
    // it cannot be had, one writer hands each over itself as it ends.
    const bool beside = handing_.start();
    if (beside) {
        handing_.run([&] {
            for (std::size_t j = 0; j < cuts.size() && flow.wait_for_round(j); ++j) hand_over_round(j);
        });
    } else {
        writers = 1;
    }
    auto work = [&](std::size_t) {
        for (;;) {
            const std::size_t g = flow.next.fetch_add(1, std::memory_order_relaxed);
            if (g >= total) return;
            const auto of = std::upper_bound(cuts.begin(), cuts.end(), g, [](std::size_t v, const Cut& c) { return v < c.first; });
            const auto j = static_cast<std::size_t>(of - cuts.begin()) - 1;
            if (!flow.wait_for_room(j)) return;
            const Cut& c = cuts[j];
            const std::size_t k = g - c.first, parts = pieces[j];
            Round& r = rounds_[j % 2];
            try {
                DxfOut w(*this, budget);
                w.batch_ = std::move(r.lists[k]);
                w.batch_.clear();
                const std::size_t first = k == 0 ? c.from : item_at(c.start + c.size * k / parts, c.from, c.to);
                const std::size_t last = k + 1 == parts ? c.to : item_at(c.start + c.size * (k + 1) / parts, c.from, c.to);
                for (std::size_t i = first; i < last && w.error_.empty(); ++i) write(w, i, last);
                w.ready();
                if (done && w.error_.empty()) done(first, last);
                r.prepared[k] = w.readied_;
                r.lists[k] = std::move(w.batch_);
                r.errors[k] = std::move(w.error_);
                r.over[k] = w.over_budget_;
            } catch (...) {
                flow.fail(g, std::current_exception());
                return;
            }
            if (flow.piece_done(j) && !beside) hand_over_round(j);
        }
    };
    try {
        each(writers, work);
    } catch (...) {
        // Whatever ends the writing, the hand-over's thread is done with the rounds before they go.
        flow.fail(total, std::current_exception());
    }
    // The hand-over's thread ends its rounds (or stops), and what came of them is taken.
    settle();
    if (std::exception_ptr thrown = flow.thrown()) std::rethrow_exception(thrown);
}

void DxfOut::hand_over_now(Round& r) {
    try {
        // A piece that stopped as the room ran out: the groups made by then pass what the sink
        // takes, and it refuses the round as it would refuse the round that takes it past that.
        const auto over = std::find(r.over.begin(), r.over.begin() + static_cast<std::ptrdiff_t>(r.pieces), std::uint8_t{1});
        if (over != r.over.begin() + static_cast<std::ptrdiff_t>(r.pieces)) {
            const std::uint64_t room = tag_sink_->room();
            r.prepared[static_cast<std::size_t>(over - r.over.begin())].cost = room == UINT64_MAX ? room : room + 1;
        }
        auto done = tag_sink_->put_prepared(std::span(r.lists.data(), r.pieces), std::span(r.prepared.data(), r.pieces));
        if (!done) handed_error_ = done.error();
        for (std::size_t k = 0; k < r.pieces && handed_error_.empty(); ++k) handed_error_ = r.errors[k];
    } catch (...) {
        handed_thrown_ = std::current_exception();
    }
}

bool DxfOut::Handing::start() {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread([this] { serve(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void DxfOut::Handing::run(std::function<void()> job) {
    wait();
    if (!start()) {
        job();
        return;
    }
    {
        const std::scoped_lock lock(guard_);
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void DxfOut::Handing::wait() {
    std::unique_lock lock(guard_);
    changed_.wait(lock, [this] { return !busy_; });
}

void DxfOut::Handing::serve() {
    std::unique_lock lock(guard_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || ending_; });
        if (!busy_) return;
        std::function<void()> job = std::move(job_);
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

DxfOut::Handing::~Handing() {
    {
        const std::scoped_lock lock(guard_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DxfOut::settle() {
    handing_.wait();
    if (handed_thrown_) std::rethrow_exception(std::exchange(handed_thrown_, nullptr));
    if (error_.empty()) error_ = std::move(handed_error_);
    handed_error_.clear();
}

DxfOut::Kids DxfOut::kids_of(const Record& parent) { return mark_kids(kids_ahead(parent)); }

DxfOut::KidsAhead DxfOut::kids_ahead(const Record& parent) const {
    KidsAhead ahead;
    ahead.list = listed(parent, true);
    ahead.seqend_handle = fv(parent, "seqend").handle();
    if (const Record* r = find(ahead.seqend_handle); r && r->type == 6) ahead.seqend = r;
    return ahead;
}

DxfOut::Kids DxfOut::mark_kids(const KidsAhead& ahead) {
    Kids kids;
    kids.list = mark(ahead.list);
    if (ahead.seqend && mark_written(ahead.seqend_handle)) kids.seqend = ahead.seqend;
    return kids;
}

void DxfOut::write_kids(const Record& parent, const Kids& kids) {
    parent_ = &parent;
    for (const Chosen& c : kids.list) {
        viewport_id_ = c.viewport;
        entity(*c.e, parent.common.handle, false);
    }
    parent_ = nullptr;
    if (kids.seqend) entity(*kids.seqend, parent.common.handle, false);
}

void DxfOut::children(const Record& parent) { write_kids(parent, kids_of(parent)); }

bool DxfOut::has_children(const Record& e) const {
    // Asked of every entity, twice: names are kept once each, so they compare by address.
    static const RecordName polyline("POLYLINE"), insert("INSERT"), minsert("MINSERT");
    return e.name == polyline || ((e.name == insert || e.name == minsert) && fv(e, "has_attribs").integer());
}

void DxfOut::entity(const Record& e, std::uint64_t owner, bool with_children, std::string_view type, const Kids* kids) {
    const Common& c = e.common;
    record_head(e, type.empty() ? kept_type_name(e, doc_) : type, owner);
    tag(100, "AcDbEntity");
    if (paper_block(owner)) tag(67, 1);
    tag(8, entity_layer(c.layer));
    switch (c.ltype_flags) {
        case 1: tag(6, "ByBlock"); break;
        case 2: tag(6, "Continuous"); break;
        case 3:
            if (const std::string_view n = seen_name(c.ltype); !n.empty()) tag(6, n);
            break;
        default: break;
    }
    if (c.material_flags == 3) ref(347, c.material());
    const auto rgb = c.color.rgb();
    if (c.color.index != 256 || rgb) tag(62, std::int64_t{rgb ? 256 : c.color.index});
    if (rgb) tag(420, static_cast<std::int64_t>(*rgb));
    if (const Record* book = rgb && c.color_book() ? find(c.color_book()) : nullptr; book && book->name == "DBCOLOR") {
        if (const Text& names = fv(*book, "color_names").text(); !names.empty()) tag(430, names.view());
    }
    if (const auto t = c.color.transparency()) tag(440, std::int64_t{*t});
    if (c.lineweight != -1) tag(370, std::int64_t{c.lineweight});
    if (c.ltype_scale != 1.0) real(48, c.ltype_scale);
    if (c.invisible) tag(60, 1);
    // A proxy writes its graphics among its own groups.
    if (!is_proxy(e)) graphics(e);
    if (c.plotstyle_flags == 1) tag(380, std::int64_t{1});
    if (c.plotstyle_flags == 3) ref(390, c.plotstyle());
    if (doc_.release >= Release::AC1021 && c.shadow) tag(284, std::int64_t{c.shadow});
    if (e.schema) emit(e.schema->dxf, e.fields, e);
    xdata(e);
    if (!with_children || !has_children(e)) return;
    if (kids) write_kids(e, *kids);
    else children(e);
}

void DxfOut::graphics(const Record& e) {
    if (!e.entity || !e.common.graphics || e.common.graphics->empty()) return;
    tag(doc_.release >= Release::AC1024 ? 160 : 92, static_cast<std::int64_t>(e.common.graphics->size()));
    binary(310, *e.common.graphics);
}

void DxfOut::objects() {
    tag(0, "SECTION");
    tag(2, "OBJECTS");
    std::uint64_t root = header_handle("@DICTIONARY_NAMED_OBJECTS");
    if (const Record* r = find(root)) object(*r);
    // Most objects are table entries and block records, written with the tables: those left are
    // found side by side, then written in order.
    const auto& objects = doc_.objects;
    auto goes_here = [&](const Record& o) {
        return o.common.handle != root && !is_control_type(o.type) && !is_table_entry_type(o.type) &&
               written(o.common.handle);
    };
    const std::size_t object_parts = std::clamp<std::size_t>(objects.size() >> 15, 1, brivok_base::hardware_threads());
    std::vector<std::vector<const Record*>> here(object_parts);
    brivok_base::parallel_tasks(object_parts, [&](std::size_t k) {
        for (std::size_t i = objects.size() * k / object_parts; i < objects.size() * (k + 1) / object_parts; ++i)
            if (goes_here(*objects[i])) here[k].push_back(objects[i].get());
    });
    for (const auto& part : here)
        for (const Record* o : part) object(*o);
    // Entities of classes whose records objects own go with them, in order.
    for (const Record* e : owned_by_objects_) {
        if (!mark_written(e->common.handle)) continue;
        entity(*e, e->common.owner, false);
    }
    tag(0, "ENDSEC");
}

void DxfOut::object(const Record& o) {
    record_head(o, kept_type_name(o, doc_), o.common.owner);
    if (o.schema) emit(o.schema->dxf, o.fields, o);
    xdata(o);
}

namespace {

// A text of extended data (item 0) as UTF-8.
std::string eed_text_of(std::span<const std::uint8_t> v, bool unicode, std::uint16_t codepage) {
    std::string s;
    if (unicode) utf16_to_utf8(v.data(), v.size() / 2, s);
    else s = codepage_to_utf8(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()), codepage);
    drop_end_zeros(s);
    return s;
}

}  // namespace

std::optional<std::pair<std::size_t, std::string>> DxfOut::kept_shape_name(const Record& r) const {
    const bool unicode = doc_.release >= Release::AC1021;
    for (std::size_t b = 0; b < r.common.eed.size(); ++b) {
        const Eed& e = r.common.eed.data()[b];
        if (!brivok_base::ascii::iequals(name_of(e.app), kept_fit_app)) continue;
        std::vector<std::string> texts;
        const bool whole = eed_items(e.data, unicode, [&](std::uint8_t code, std::span<const std::uint8_t> v) {
            texts.push_back(code == 0 ? eed_text_of(v, unicode, doc_.codepage) : std::string());
        });
        if (whole && texts.size() == 2 && texts[0] == kept_shape_keyword && !texts[1].empty())
            return std::pair{b, std::move(texts[1])};
    }
    return std::nullopt;
}

// Extended data: each application's bytes decoded into 1000-range groups. Blocks of one
// application in a row are one application's data cut for the blocks' size: one 1001 group.
void DxfOut::xdata(const Record& r) {
    std::optional<std::uint64_t> last;
    const bool unicode = doc_.release >= Release::AC1021;
    // A spline's kept fit data are its groups 11 already (or stale): not extended data of DXF.
    static const RecordName spline("SPLINE");
    std::pair<std::size_t, std::size_t> fit_blocks{0, 0};
    if (r.name == spline && !r.common.eed.empty())
        fit_blocks = kept_fit_blocks(std::span<const Eed>(r.common.eed.data(), r.common.eed.size()),
                                     [this](std::uint64_t h) { return name_of(h); }, unicode);
    // A shape's kept name is its group 2 (while its number is unknown): not extended data of DXF.
    static const RecordName shape("SHAPE");
    std::optional<std::size_t> name_block;
    if (r.name == shape && !r.common.eed.empty() && fv(r, "shape_number").integer() == 0)
        if (auto kept = kept_shape_name(r)) name_block = kept->first;
    for (std::size_t b = 0; b < r.common.eed.size(); ++b) {
        if (b >= fit_blocks.first && b < fit_blocks.second) continue;
        if (b == name_block) continue;
        const Eed& e = r.common.eed.data()[b];
        std::string_view app = name_of(e.app);
        if (app.empty()) continue;
        if (last != e.app) tag(1001, app);
        last = e.app;
        const bool whole = eed_items(e.data, unicode, [&](std::uint8_t code, std::span<const std::uint8_t> v) {
            const std::uint8_t* p = v.data();
            switch (code) {
                case 0: tag(1000, eed_text_of(v, unicode, doc_.codepage)); break;
                case 2: tag(1002, p[0] ? "}" : "{"); break;
                case 3:
                case 5: {
                    std::uint64_t h = 0;
                    for (int k = 0; k < 8; ++k) h = (h << 8) | p[k];
                    if (code == 3) tag(1003, layer_name(h));
                    else hex(1005, h);
                    break;
                }
                case 4:
                    if (v.empty()) tag(1004, std::string_view());
                    else binary(1004, v, v.size());
                    break;
                case 10: case 11: case 12: case 13: {
                    Point3 pt;
                    std::memcpy(&pt.x, p, 8);
                    std::memcpy(&pt.y, p + 8, 8);
                    std::memcpy(&pt.z, p + 16, 8);
                    point(1000 + code, pt);
                    break;
                }
                case 40: case 41: case 42: {
                    double d;
                    std::memcpy(&d, p, 8);
                    real(1000 + code, d);
                    break;
                }
                case 70: tag(1070, std::int64_t{static_cast<std::int16_t>(le16(p))}); break;
                case 71: tag(1071, std::int64_t{static_cast<std::int32_t>(le32(p))}); break;
                default: break;
            }
        });
        if (!whole) return;  // the rest cannot be framed
    }
}

std::size_t dxf_piece_length(std::string_view text, std::size_t most) {
    if (text.size() <= most) return text.size();
    std::size_t cut = brivok_base::utf8::prefix_bytes(text, most).size();
    if (cut == 0) cut = most;  // not UTF-8: bytes as they come
    for (std::size_t i = cut > 13 ? cut - 13 : 0; i < cut; ++i) {
        if (text[i] != '\\') continue;
        std::size_t len = 0;
        if (auto u = brivok_dxf::escape_at(text, i)) {
            len = 7;
            if (*u >= 0xD800 && *u <= 0xDBFF) {
                auto low = brivok_dxf::escape_at(text, i + 7);
                if (low && *low >= 0xDC00 && *low <= 0xDFFF) len = 14;
            }
        } else if (brivok_dxf::mif_escape_at(text, i)) {
            len = 8;
        }
        if (len == 0) continue;
        if (i + len > cut) return i > 0 ? i : cut;
        i += len - 1;
    }
    return cut;
}

void lighting_groups(DxfOut& w, const Record& r) {
    w.tag(292, fv(r, "use_default_lights").integer());
    w.tag(282, fv(r, "default_lighting").integer());
    w.real(141, fv(r, "brightness").real());
    w.real(142, fv(r, "contrast").real());
    std::int64_t ambient = fv(r, "ambient_color").integer();
    w.tag(63, std::int64_t{cmc_aci(ambient)});
    if (auto rgb = cmc_rgb(ambient)) w.tag(421, static_cast<std::int64_t>(*rgb));
    w.ref(361, fv(r, "sun").handle());
}

}  // namespace brivok_dwg::internal
