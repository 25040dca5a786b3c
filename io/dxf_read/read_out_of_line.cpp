// A large file is mostly its ENTITIES section. Its groups are not kept in the tag list: runs of
// its records are tokenized and read on several threads while the rest of the file is one list
// as usual, and what the steps after the walk look at is kept of it. This is taken only where it
// gives what reading the whole list gives; any other file (or any surprise on the way) is read
// the usual way.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/handle.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_read/names.hpp"
#include "io/dxf_read/read.hpp"
#include "io/dxf_read/read_steps.hpp"
#include "io/dxf_read/state.hpp"
#include "io/dxf_raw/scan.hpp"

namespace brivok_io::dxf_read::internal {

namespace gc = brivok_dxf::gc;

using brivok_doc::Drawing;

namespace {

// The lines of a text, one at a time: each without its LF and its trailing CRs.
struct LineAt {
    std::string_view text;  // the line's value, as the tokenizer takes a text value
    std::size_t next;       // where the next line begins (the text's size after the last)
};
LineAt line_at(std::string_view t, std::size_t from) {
    std::size_t lf = t.find('\n', from);
    const std::size_t end = lf == std::string_view::npos ? t.size() : lf;
    std::string_view line = t.substr(from, end - from);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return {line, lf == std::string_view::npos ? t.size() : lf + 1};
}

// A code line of one digit, maybe indented: the form the files written by programs have.
bool code_line(std::string_view line, char digit) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    return line.size() == i + 1 && line[i] == digit;
}

// The start of the line before the one that starts at `at` (0 for the first).
std::size_t line_before(std::string_view t, std::size_t at) {
    if (at < 2) return 0;
    const std::size_t lf = t.rfind('\n', at - 2);
    return lf == std::string_view::npos ? 0 : lf + 1;
}

// Where the body of the first ENTITIES section lies: after its lines "0", "SECTION", "2",
// "ENTITIES" and up to the lines "0", "ENDSEC" that end it. A name can never be a code line, so
// in a well-formed file such lines are those groups; tokenizing what lies before and after
// proves it for the file at hand.
struct BodyBounds {
    std::size_t begin = 0, end = 0;
};
// The first position in [begin, end) where `needle` starts and `accept(position)` holds, or
// npos; the range is searched in parts side by side.
template <class Accept>
std::size_t find_first_in(std::string_view t, std::size_t begin, std::size_t end, std::string_view needle, Accept& accept) {
    const std::size_t size = end - begin;
    const std::size_t parts = std::clamp<std::size_t>(size >> 22, 1, brivok_base::hardware_threads());
    std::vector<std::size_t> found(parts, std::string_view::npos);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        // Each part looks at the matches that begin in it.
        const std::size_t from = begin + size * k / parts, to = begin + size * (k + 1) / parts;
        const std::size_t stop = std::min(t.size(), to + needle.size() - 1);
        for (std::size_t at = from; at < to;) {
            if (stop - at < needle.size()) return;
            const void* hit = ::memmem(t.data() + at, stop - at, needle.data(), needle.size());
            if (hit == nullptr) return;
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - t.data());
            if (at >= to) return;
            if (accept(at)) {
                found[k] = at;
                return;
            }
            ++at;
        }
    });
    for (std::size_t f : found)
        if (f != std::string_view::npos) return f;
    return std::string_view::npos;
}

// The first position at or after `from` where `needle` stands and `accept(position)` holds, or
// npos. The text is searched in windows that double in size, each in parts side by side, so that
// a match near `from` (the ENTITIES of a file lies near its start) costs no search of the rest.
template <class Accept>
std::size_t find_first(std::string_view t, std::size_t from, std::string_view needle, Accept accept) {
    std::size_t window = std::size_t{1} << 20;
    for (std::size_t at = from; at < t.size(); window *= 2) {
        const std::size_t end = t.size() - at <= window ? t.size() : at + window;
        if (const std::size_t hit = find_first_in(t, at, end, needle, accept); hit != std::string_view::npos) return hit;
        at = end;
    }
    return std::string_view::npos;
}

// Where the header lines "0", "SECTION", "2", `name` begin when the line `name` begins at `at`
// (the line before "\n" + name), or npos when the lines before it are not those.
std::size_t section_header_at(std::string_view t, std::size_t at, std::string_view name) {
    if (line_at(t, at + 1).text != name) return std::string_view::npos;
    const std::size_t code2 = line_before(t, at + 1), section = line_before(t, code2), code0 = line_before(t, section);
    const bool header = code0 != section && code_line(line_at(t, code2).text, '2') && line_at(t, section).text == "SECTION" &&
                        code_line(line_at(t, code0).text, '0');
    return header ? code0 : std::string_view::npos;
}

// The line "0" of the ENDSEC that ends a body beginning at `begin`, as found forward: the first
// such pair of lines after it; npos when there is none.
std::size_t body_end_forward(std::string_view t, std::size_t begin) {
    const std::size_t e = find_first(t, begin - 1, "\nENDSEC", [&](std::size_t a) {
        if (line_at(t, a + 1).text != "ENDSEC") return false;
        const std::size_t code = line_before(t, a + 1);
        return code >= begin && code_line(line_at(t, code).text, '0');
    });
    return e == std::string_view::npos ? e : line_before(t, e + 1);
}

// The same guessed from the end of the text: the ENDSEC just before the last OBJECTS section,
// which in the files programs write follows the ENTITIES and is short beside them, so that the
// body is not searched through. Only a guess: tokenizing the body proves it holds no ENDSEC (a
// group that frames sections refuses the run); npos when the end of the text is not so.
std::size_t body_end_guessed(std::string_view t, std::size_t begin) {
    // The last quarter of the text at most: past it the search forward costs no more.
    const std::size_t from = std::max(begin, t.size() - t.size() / 4);
    for (std::size_t at = t.size(); at > from;) {
        const std::size_t hit = t.rfind("\nOBJECTS", at - 1);
        if (hit == std::string_view::npos || hit < from) return std::string_view::npos;
        at = hit;
        const std::size_t header = section_header_at(t, hit, "OBJECTS");
        if (header == std::string_view::npos) continue;
        const std::size_t endsec = line_before(t, header), code = line_before(t, endsec);
        if (code >= begin && code != endsec && line_at(t, endsec).text == "ENDSEC" && code_line(line_at(t, code).text, '0'))
            return code;
        return std::string_view::npos;
    }
    return std::string_view::npos;
}

// Where the body of the first ENTITIES section begins (after its header lines), or npos.
std::size_t body_begin(std::string_view t) {
    const std::size_t at =
        find_first(t, 0, "\nENTITIES", [&](std::size_t a) { return section_header_at(t, a, "ENTITIES") != std::string_view::npos; });
    return at == std::string_view::npos ? at : line_at(t, at + 1).next;
}

// The start of the first line at or after `from` (a line start) that is the code line "0" of a
// record that no POLYLINE or INSERT takes into its run: a name in capitals that is not VERTEX,
// ATTRIB or SEQEND. `end` when there is none before it.
std::size_t record_cut(std::string_view t, std::size_t from, std::size_t end) {
    for (std::size_t at = from; at < end;) {
        const LineAt code = line_at(t, at);
        if (code.next < end && code_line(code.text, '0')) {
            const std::string_view name = line_at(t, code.next).text;
            if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z' && name != "VERTEX" && name != "ATTRIB" && name != "SEQEND")
                return at;
        }
        at = code.next;
    }
    return end;
}

// A group 0 that frames sections or ends the file, in any letter case.
bool framing(const brivok_dxf::Tag& t) {
    if (t.code != gc::kType || !(t.value.is_text() || t.value.is_binary())) return false;
    const std::string_view v = t.value.text();
    return brivok_base::ascii::iequals(v, "SECTION") || brivok_base::ascii::iequals(v, "ENDSEC") ||
           brivok_base::ascii::iequals(v, "EOF");
}

// What a run of a body adds to the handle notes and the records' handles (as `unshare_handles`
// takes them).
struct RunNotes {
    HandleNotes notes;
    std::vector<std::uint64_t> heads;
    bool null_head = false;  // one of `heads` is the null handle
    bool headless = false;   // a record without a handle keeps something by it (see `headless_keeping`)
    bool framed = false;  // a run held a group that frames sections
    bool images_or_mlines = false;  // a record is of a type the image and multiline steps look at
};

// Notes the groups of a run; false when it is empty, does not begin with a group 0 or holds a
// group that frames sections.
bool note_run(std::span<const brivok_dxf::Tag> tags, const RunWalk& walk, RunNotes& f, std::string& buf) {
    if (tags.empty() || tags.front().code != gc::kType) return false;
    f.notes.groups += tags.size();
    // Record by record: its head handle, parsed once; then the other handle groups.
    for (const RunRecord& r : walk.records) {
        if (framing(tags[r.at])) {
            f.framed = true;
            return false;
        }
        // Told by the stored text of its group 0, as those steps tell it (see
        // `for_images_and_mlines`).
        const std::string_view type = tags[r.at].value.text();
        f.images_or_mlines = f.images_or_mlines || type == brivok_doc::entity::describe(brivok_doc::entity::EntityKind::Type::Image).dxf_name ||
                             type == brivok_doc::entity::describe(brivok_doc::entity::EntityKind::Type::MLine).dxf_name;
        if (r.head == nullptr && !f.headless) f.headless = keeps_by_handle(tags.subspan(r.at + 1, r.end - r.at - 1));
        if (r.head_number && brivok_doc::Handle::from_file(*r.head_number)) {
            f.heads.push_back(*r.head_number);
            f.null_head = f.null_head || *r.head_number == 0;
            f.notes.note(*r.head_number);
        }
    }
    for (const brivok_dxf::Tag* g : walk.other_handles)
        if (auto v = file_handle_of(*g, buf)) f.notes.note(*v);
    return true;
}

// As many pieces as threads share the runs.
void set_pieces(OutOfLine& body) {
    const std::size_t runs = body.text.size();
    const std::size_t pieces = std::clamp<std::size_t>(runs, 1, brivok_base::hardware_threads());
    for (std::size_t k = 0; k < pieces; ++k) body.text.piece_starts.push_back(runs * k / pieces);
}

// The body cut into runs of whole records, each to be tokenized on its own as it is read. The
// last runs, about two for each thread, are a quarter of the size: the threads take the runs in
// order, and the read waits for the thread that takes the last one.
void cut_body(std::string_view t, const BodyBounds& b, std::size_t run_bytes, OutOfLine& body) {
    run_bytes = std::max<std::size_t>(run_bytes, 1);
    const std::size_t threads = brivok_base::hardware_threads();
    const std::size_t short_run = std::max<std::size_t>(run_bytes / 4, 1);
    const std::size_t short_from = threads > 1 ? 2 * threads * short_run + run_bytes : 0;
    std::vector<std::size_t> cuts{b.begin};
    while (cuts.back() < b.end) {
        const std::size_t step = b.end - cuts.back() <= short_from ? short_run : run_bytes;
        const std::size_t target = std::min(b.end, cuts.back() + step);
        const std::size_t from = target >= b.end ? b.end : line_at(t, t.rfind('\n', target - 1) + 1).next;
        cuts.push_back(from >= b.end ? b.end : record_cut(t, from, b.end));
    }
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) body.text.runs.push_back(t.substr(cuts[i], cuts[i + 1] - cuts[i]));
    set_pieces(body);
}

// A group 0 that `record_cut` would cut before.
bool cut_before(const brivok_dxf::Tag& t) {
    if (t.code != gc::kType || !(t.value.is_text() || t.value.is_binary())) return false;
    const std::string_view name = t.value.text();
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z' && name != "VERTEX" && name != "ATTRIB" && name != "SEQEND";
}

// The same for a body given as groups, cut into runs of about `run_groups` groups as the text is.
void cut_groups(std::span<const brivok_dxf::Tag> g, std::size_t run_groups, OutOfLine& body) {
    for (std::size_t at = 0; at < g.size();) {
        std::size_t next = std::min(g.size(), at + std::max<std::size_t>(run_groups, 1));
        while (next < g.size() && !cut_before(g[next])) ++next;
        body.text.group_runs.push_back(g.subspan(at, next - at));
        at = next;
    }
    set_pieces(body);
}

// The handles of the records of the sections (not HEADER), as `unshare_handles` takes them, and
// the notes of all their handle groups, as `note_file_handles` takes them (in the same walk).
void record_heads(const std::vector<Section>& sections, std::vector<std::uint64_t>& out, HandleNotes& notes) {
    for (const Section& s : sections) {
        if (s.name == "HEADER") continue;
        // A long section in parts side by side, each beginning at a group 0 (where records begin).
        const std::span<const brivok_dxf::Tag> tags = s.tags;
        const std::size_t parts = std::clamp<std::size_t>(tags.size() >> 17, 1, brivok_base::hardware_threads());
        const std::vector<std::size_t> at = brivok_dxf::record_cuts(tags, parts);
        std::vector<std::vector<std::uint64_t>> found(parts);
        std::vector<HandleNotes> noted(parts);
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            std::string buf;
            HandleNotes& mine = noted[k];
            auto handle_group = [](const brivok_dxf::Tag& t) { return t.code == gc::kHandle || t.code == gc::kStyleHandle; };
            // Record by record as `brivok_dxf::records` gives them, with no list of them made.
            std::size_t i = at[k];
            for (; i < at[k + 1] && tags[i].code != gc::kType; ++i)
                if (handle_group(tags[i]))
                    if (auto v = file_handle_of(tags[i], buf)) mine.note(*v);
            while (i < at[k + 1]) {
                std::size_t j = i + 1;
                std::size_t handles = 0;
                for (; j < at[k + 1] && tags[j].code != gc::kType; ++j) handles += handle_group(tags[j]) ? 1 : 0;
                const std::span<const brivok_dxf::Tag> rec = tags.subspan(i + 1, j - i - 1);
                const brivok_dxf::Tag* g = dxf_raw::head_handle_group(rec);
                i = j;
                std::optional<std::uint64_t> head;
                if (g != nullptr)
                    if (auto h = parse_handle(text_view(*g, buf)); h && brivok_doc::Handle::from_file(h->value())) head = h->value();
                if (head) {
                    found[k].push_back(*head);
                    mine.note(*head);
                }
                // Most records have one handle group, their head's.
                if (handles == (g != nullptr ? 1U : 0U)) continue;
                for (const brivok_dxf::Tag& t : rec)
                    if (handle_group(t) && &t != g)
                        if (auto v = file_handle_of(t, buf)) mine.note(*v);
            }
        });
        for (const auto& part : found) out.insert(out.end(), part.begin(), part.end());
        for (const HandleNotes& n : noted) notes.add(n);
    }
}

// What the first look at a body gives: the rest of the file as groups (the ENTITIES header with
// nothing after it where the body was) and the body cut into runs.
struct FirstLook {
    std::unique_ptr<brivok_dxf::TagList> rest;
    std::size_t body_at = 0;  // where the body would lie in `rest`
    std::unique_ptr<OutOfLine> body;
};

// The first look at the body `b`: none where the rest does not tokenize as the frame of such a
// body. Whether the runs suit is found as they are read (see `read_body_runs`).
std::optional<FirstLook> first_look(std::string_view t, const BodyBounds& b, std::size_t run_bytes) {
    // What follows the body first, so that the groups before it are read with room for it: a
    // list of millions grown past its room is copied whole into fresh pages on this one thread.
    auto after = brivok_dxf::parse_ascii_with_limit(t.substr(b.end), kGroupLimit);
    if (!after || after->empty() || !after->front().is(gc::kType, "ENDSEC")) return std::nullopt;
    auto rest = brivok_dxf::parse_ascii_with_limit(t.substr(0, b.begin), kGroupLimit, after->size());
    if (!rest || rest->size() < 2 || !(*rest)[rest->size() - 2].is(gc::kType, "SECTION") || !rest->back().is(gc::kName, "ENTITIES"))
        return std::nullopt;
    FirstLook look{std::make_unique<brivok_dxf::TagList>(std::move(*rest)), 0, std::make_unique<OutOfLine>()};
    look.body_at = look.rest->size();
    look.rest->insert(look.rest->end(), std::make_move_iterator(after->begin()), std::make_move_iterator(after->end()));
    cut_body(t, b, run_bytes, *look.body);
    look.body->group_room = look.rest->size() >= kGroupLimit ? 0 : kGroupLimit - look.rest->size();
    return look;
}

// Whether the sections suit a body read before the first BLOCKS or ENTITIES section is walked
// (see `read_sections`): their reading takes the names the tables give, so no TABLES section
// may follow.
bool tables_come_first(const std::vector<Section>& sections) {
    bool past = false;
    for (const Section& s : sections) {
        if (s.name == "TABLES" && past) return false;
        if (s.name == "BLOCKS" || s.name == "ENTITIES") past = true;
    }
    return true;
}

std::optional<std::expected<Drawing, ReadError>> read_looked_at(FirstLook& look, Warnings& warnings,
                                                                std::optional<brivok_doc::extents::StoreMeasure>* measure);

// Groups the read is done with, given up before the list goes: their strings freed and their
// whole pages given back.
void let_go_groups(std::span<brivok_dxf::Tag> tags) noexcept {
    for (brivok_dxf::Tag& t : tags) t.value.drop_heap();
    brivok_base::release_pages(tags.data(), tags.size_bytes());
}

// The groups of the runs as they are read, where the body's list may be let go of: each
// thread's run goes when the thread takes its next (the run before is read in full by then),
// the last ones once every run is read. A body of one run keeps its groups where its read
// fails, for the usual read; a body of more runs gives them all up: whether any had gone by the
// time a run refused depends on how the threads took the runs.
class RunsLetGo {
public:
    RunsLetGo(const OutOfLine& body, std::size_t pieces)
        : body_(body), last_(body.let_go.empty() ? 0 : pieces, kNone), gone_(body.let_go.empty() ? 0 : body.text.size(), 0) {}

    void taking(std::size_t run, std::size_t thread) noexcept {
        if (last_.empty()) return;
        if (last_[thread] != kNone) let_go(last_[thread]);
        last_[thread] = run;
    }

    // Every run's groups gone where the runs were read or there are two or more; true when
    // they went.
    bool finish(bool read) {
        if (last_.empty()) return false;
        // A single run is never let go before this (its thread takes no next).
        if (!read && gone_.size() < 2) return false;
        const std::vector<std::size_t>& starts = body_.text.piece_starts;
        const std::size_t runs = gone_.size();
        brivok_base::parallel_tasks(starts.size(), [&](std::size_t k) {
            const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : runs;
            for (std::size_t r = starts[k]; r < end; ++r)
                if (gone_[r] == 0) let_go(r);
        });
        // The pages that two runs share.
        const auto& all = body_.text.group_runs;
        const brivok_dxf::Tag* begin = all.front().data();
        brivok_base::release_pages(writable(begin), static_cast<std::size_t>(all.back().data() + all.back().size() - begin) * sizeof(brivok_dxf::Tag));
        return true;
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};
    brivok_dxf::Tag* writable(const brivok_dxf::Tag* p) const noexcept {
        const brivok_dxf::Tag* base = body_.let_go.data();
        return body_.let_go.data() + (p - base);
    }
    void let_go(std::size_t run) noexcept {
        const std::span<const brivok_dxf::Tag> g = body_.text.group_runs[run];
        let_go_groups({writable(g.data()), g.size()});
        gone_[run] = 1;
    }

    const OutOfLine& body_;
    std::vector<std::size_t> last_;  // each thread's run in hand
    std::vector<char> gone_;
};

}  // namespace

bool read_body_runs(OutOfLine& body, const Rx& rx) {
    const std::size_t pieces = body.text.piece_starts.size();
    std::vector<RunNotes> found(pieces);
    std::vector<std::string> bufs(pieces);
    std::atomic<std::uint64_t> groups{0};
    RunsLetGo letting_go(body, pieces);
    body.runs = read_entity_runs(body.text, rx, [&](std::size_t r, std::span<const brivok_dxf::Tag> tags, const RunWalk& walk, std::size_t k) {
        letting_go.taking(r, k);
        // Too many groups for a read stop it as soon as they are seen.
        if (groups.fetch_add(tags.size(), std::memory_order_relaxed) + tags.size() > body.group_room) return false;
        return note_run(tags, walk, found[k], bufs[k]);
    });
    if (letting_go.finish(body.runs != nullptr) && body.gone != nullptr) *body.gone = true;
    for (const RunNotes& f : found) body.framed = body.framed || f.framed;
    if (!body.runs) return false;
    body.images_or_mlines = std::any_of(found.begin(), found.end(), [](const RunNotes& f) { return f.images_or_mlines; });
    for (const RunNotes& f : found) body.handles.add(f.notes);
    if (body.groups && body.handles.groups != *body.groups) return false;
    // The pieces' heads checked where they lie, after those of the records before the body.
    std::vector<std::span<const std::uint64_t>> heads{body.heads};
    bool null_head = std::find(body.heads.begin(), body.heads.end(), std::uint64_t{0}) != body.heads.end();
    for (const RunNotes& f : found) {
        heads.emplace_back(f.heads);
        null_head = null_head || f.null_head;
    }
    const bool headless = std::any_of(found.begin(), found.end(), [](const RunNotes& f) { return f.headless; });
    const bool repair = headless || heads_need_repair(heads, null_head);
    body.heads = {};
    return !repair;
}

// The drawing of a large ASCII text read with its ENTITIES section out of line, or none where
// the file is not of the shape this needs: one plain ENTITIES section, with no TABLES section
// after the first BLOCKS or ENTITIES section and no handle that two records share.
std::optional<std::expected<Drawing, ReadError>> read_text_out_of_line(std::string_view t, Warnings& warnings, std::size_t run_bytes,
                                                                       std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    const std::size_t begin = body_begin(t);
    if (begin == std::string_view::npos) return std::nullopt;
    // The body's end guessed from the end of the text, else (or where the guess is refused, its
    // body holding a group that frames sections) found forward: a guess taken is the end found
    // forward (see `body_end_guessed`).
    const std::size_t guess = body_end_guessed(t, begin);
    if (guess != std::string_view::npos) {
        if (auto look = first_look(t, {begin, guess}, run_bytes)) {
            if (auto d = read_looked_at(*look, warnings, measure)) return d;
            if (!look->body->framed) return std::nullopt;
        }
    }
    const std::size_t end = body_end_forward(t, begin);
    if (end == std::string_view::npos || end == guess) return std::nullopt;
    auto look = first_look(t, {begin, end}, run_bytes);
    if (!look) return std::nullopt;
    return read_looked_at(*look, warnings, measure);
}

// The drawing of a large binary file read with its ENTITIES section out of line, or none where
// the file is not of the shape this needs (as for a text) or its body cannot be read without the
// strings' decoding state.
std::optional<std::expected<Drawing, ReadError>> read_binary_out_of_line(std::string_view bytes, Warnings& warnings,
                                                                         std::size_t run_bytes,
                                                                         std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    if (!brivok_dxf::is_binary(bytes)) return std::nullopt;
    const std::string_view groups = bytes.substr(brivok_dxf::binary_sentinel.size());
    auto cut = brivok_dxf::cut_binary_body(groups, kGroupLimit, run_bytes);
    if (!cut) return std::nullopt;
    auto body = std::make_unique<OutOfLine>();
    body->text.runs = cut->runs;
    body->text.binary = true;
    body->text.decoding = cut->decoding;
    body->groups = cut->body_groups;
    set_pieces(*body);
    // The rest's groups hold their own values: a mapped file's pages of them can go (those of the
    // runs go as each is read).
    const char* body_begin = cut->runs.front().data();
    const char* body_end = cut->runs.back().data() + cut->runs.back().size();
    brivok_base::release_read_pages(bytes.data(), static_cast<std::size_t>(body_begin - bytes.data()));
    brivok_base::release_read_pages(body_end, static_cast<std::size_t>(bytes.data() + bytes.size() - body_end));
    FirstLook look{std::make_unique<brivok_dxf::TagList>(std::move(cut->rest)), cut->body_at, std::move(body)};
    return read_looked_at(look, warnings, measure);
}

namespace {

// The rest of a read whose first look is taken: the steps of the usual read over the rest with
// the body read from its runs, or none where the file is not of the shape this needs.
std::optional<std::expected<Drawing, ReadError>> read_looked_at(FirstLook& look, Warnings& warnings,
                                                                std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    brivok_dxf::TagList* rest = look.rest.get();
    const std::size_t body_at = look.body_at;
    OutOfLine& body = *look.body;

    std::vector<Section> sections = sections_of(*rest);
    for (std::size_t i = 0; i < sections.size() && body.section == nullptr; ++i)
        if (sections[i].name == "ENTITIES" && sections[i].tags.data() == rest->data() + body_at && sections[i].tags.empty())
            body.section = &sections[i];
    if (body.section == nullptr || !tables_come_first(sections)) return std::nullopt;
    if (auto release = unsupported_release(sections)) return std::unexpected(ReadError::unsupported_release(std::move(*release)));
    // Entries and layouts to repair are repaired on the plain path.
    if (!misplaced_root_entries(sections).empty()) return std::nullopt;
    if (Warnings scratch; name_layouts(*rest, sections, scratch)) return std::nullopt;
    if (!headless_keeping(*rest, sections).empty()) return std::nullopt;
    record_heads(sections, body.heads, body.rest_handles.emplace());
    Warnings found;
    structure_warnings(*rest, sections, found);
    auto d = read_sections(sections, found, &body, measure);
    if (body.failed || body.broken != 0) return std::nullopt;
    if (d) warnings = std::move(found);
    // The rest's groups and the body's runs, done with, go on a thread of their own: the millions
    // of groups of a large file's blocks, freed one by one, held this thread up alone.
    brivok_base::let_go_value_left_running(std::move(look));
    return d;
}

}  // namespace

// The drawing of a tag list read with its first ENTITIES section in runs side by side, as a
// large text is read, or none where the list is not of the shape this needs (the same as for
// the text). `sections` are those of `tags`, whose release is known to be read.
std::optional<std::expected<Drawing, ReadError>> read_tags_out_of_line(std::span<const brivok_dxf::Tag> tags,
                                                                       const std::vector<Section>& sections, Warnings& warnings,
                                                                       std::size_t run_groups,
                                                                       std::optional<brivok_doc::extents::StoreMeasure>* measure,
                                                                       std::span<brivok_dxf::Tag> let_go, bool* gone) {
    std::vector<Section> outer = sections;
    OutOfLine body;
    body.let_go = let_go;
    body.gone = gone;
    std::span<const brivok_dxf::Tag> groups;
    for (Section& s : outer) {
        if (s.name == "ENTITIES") {
            groups = s.tags;
            s.tags = {};
            body.section = &s;
            break;
        }
    }
    if (body.section == nullptr || groups.empty() || !tables_come_first(outer)) return std::nullopt;
    cut_groups(groups, run_groups, body);
    if (!misplaced_root_entries(sections).empty()) return std::nullopt;
    if (Warnings scratch; name_layouts(tags, sections, scratch)) return std::nullopt;
    if (!headless_keeping(tags, outer).empty()) return std::nullopt;
    record_heads(outer, body.heads, body.rest_handles.emplace());
    Warnings found;
    structure_warnings(tags, sections, found);
    auto d = read_sections(outer, found, &body, measure);
    if (body.failed || body.broken != 0) return std::nullopt;
    if (d) warnings = std::move(found);
    // As a text's (see `read_looked_at`).
    brivok_base::let_go_value_left_running(std::move(body));
    return d;
}

}  // namespace brivok_io::dxf_read::internal
