#include "dwg/internal/dxf_in.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "base/ascii.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "dwg/internal/complete.hpp"
#include "dwg/internal/complete_defaults.hpp"
#include "dwg/internal/drop.hpp"
#include "dwg/internal/header_vars.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/proxy.hpp"
#include "dxf/data_store.hpp"
#include "dwg/internal/text.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/version.hpp"

namespace brivok_dwg::internal {

using brivok_dxf::Tag;
using Tags = std::span<const Tag>;

namespace {

bool is_point_code(int c) {
    return (c >= 10 && c <= 18) || (c >= 110 && c <= 112) || c == 210 || (c >= 1010 && c <= 1013);
}

// Whether `s` is the text `lit`: compared in place, where an equality of texts would call out
// for their bytes at every record.
template <std::size_t N>
bool is(std::string_view s, const char (&lit)[N]) {
    return s.size() == N - 1 && std::memcmp(s.data(), lit, N - 1) == 0;
}

}  // namespace

// ---- DxfIn ----------------------------------------------------------------------------------

const Tag* DxfIn::find(int code, Tags in) {
    for (const Tag& t : in)
        if (t.code == code) return &t;
    return nullptr;
}

const Tag* DxfIn::find_indexed(int code) const {
    if (indexed_ != tags.data() || indexed_size_ != tags.size()) {
        first_.fill(kUnplaced);
        // Backwards, so that each code's first group is the one left noted.
        for (std::size_t i = std::min<std::size_t>(tags.size(), kUnplaced); i-- > 0;)
            if (const auto c = static_cast<unsigned>(tags[i].code); c < kIndexed) first_[c] = static_cast<std::uint8_t>(i);
        indexed_ = tags.data();
        indexed_size_ = tags.size();
    }
    if (const std::uint8_t at = first_[static_cast<unsigned>(code)]; at != kUnplaced) return &tags[at];
    return tags.size() > kUnplaced ? find(code, tags.subspan(kUnplaced)) : nullptr;
}

double DxfIn::real(int code, double fallback) const {
    const Tag* t = find(code);
    if (!t) return fallback;
    double v = t->f64();
    return std::isfinite(v) ? v : fallback;
}

double DxfIn::real_in(std::span<const Tag> in, int code, double fallback) {
    const Tag* t = find(code, in);
    return t ? finite(t->f64()) : fallback;
}

std::int64_t DxfIn::integer_in(std::span<const Tag> in, int code, std::int64_t fallback) {
    const Tag* t = find(code, in);
    return t ? t->i64() : fallback;
}

std::int64_t DxfIn::integer(int code, std::int64_t fallback) const {
    const Tag* t = find(code);
    return t ? t->i64() : fallback;
}

std::string DxfIn::text(int code) const {
    const Tag* t = find(code);
    return t ? t->str() : std::string();
}

std::string_view DxfIn::text_at(int code, std::string& made) const {
    const Tag* t = find(code);
    if (!t) return {};
    if (t->value.is_text() || t->value.is_binary()) return t->text();
    return made = t->str();
}

Point3 DxfIn::point(int code, Point3 fallback) const { return point_from(find(code), code, fallback); }

Point3 DxfIn::point_from(const Tag* first, int code, Point3 fallback) const {
    if (!first) return fallback;
    // Only the groups taken are converted: a text group would be parsed as a number.
    auto v = [](const Tag& t) { return finite(t.f64()); };
    Point3 p{v(*first), fallback.y, 0};
    bool z = false;
    for (const Tag* t = first + 1; t != tags.data() + tags.size(); ++t) {
        if (t->code == code + 10) {
            p.y = v(*t);
        } else if (t->code == code + 20) {
            p.z = v(*t);
            z = true;
            break;
        } else {
            break;
        }
    }
    // Without its Z beside it, a point takes the fallback's unless the record has that group
    // elsewhere; a fallback of 0 is what the point holds already.
    const bool zero = fallback.z == 0 && !std::signbit(fallback.z);
    if (!z && !zero && !find(code + 20)) p.z = fallback.z;
    return p;
}

Tags DxfIn::after(std::string_view marker) const {
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 100 && tags[i].text() == marker) return tags.subspan(i + 1);
    return {};
}

Tags DxfIn::subclass(std::string_view marker) const {
    Tags t = after(marker);
    std::size_t n = 0;
    while (n < t.size() && t[n].code != 100) ++n;
    return t.first(n);
}

namespace {

// What each byte of a handle's text stands for: its digit, a space (passed over) or neither.
constexpr std::uint8_t kSpace = 16, kNoDigit = 17;
constexpr auto hex_digits = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(kNoDigit);
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
    t[' '] = kSpace;
    return t;
}();

std::uint64_t hex_of(std::string_view s) {
    std::uint64_t v = 0;
    std::size_t n = 0;
    for (const char c : s) {
        const std::uint8_t d = hex_digits[static_cast<unsigned char>(c)];
        if (d >= kSpace) {
            if (d == kSpace) continue;
            return 0;
        }
        if (++n > 16) return 0;
        v = v << 4 | d;
    }
    return v;
}

}  // namespace

std::uint64_t DxfIn::hex(const Tag* t) {
    if (!t) return 0;
    // A handle is text: read where it is, without a copy; a number is read as its digits.
    if (t->value.is_text() || t->value.is_binary()) return hex_of(t->text());
    return hex_of(t->str());
}

int DxfIn::slot_of(std::string_view name) const { return rec_->schema ? rec_->schema->block.slot_of(name) : -1; }

Value& DxfIn::field_at(std::size_t slot) {
    if (rec_->schema && slot < rec_->fields.size()) return rec_->fields[slot];
    return field(rec_->schema && slot < rec_->schema->block.names.size() ? rec_->schema->block.names[slot] : "");
}

namespace {

// A list field of a program: its slot and the program of its items (null for a field that is no
// list), as `Block::slot_of` and `item_block` find them.
struct ListField {
    int slot = -1;
    const Block* items = nullptr;
};

// The same, remembered on each thread for the few list fields the parsers fill record after
// record: finding the items' program walks the program's steps, a cost of its own at every list.
// A remembered field is taken only for a name the block has at its slot.
ListField list_field(const Block& block, std::string_view name) {
    struct Entry {
        const Block* block = nullptr;
        ListField field;
    };
    thread_local std::array<Entry, 64> memo{};
    // A cheap place: the few names of a block differ in their length or their ends.
    const std::size_t ends = name.empty() ? 0 : static_cast<unsigned char>(name.front()) * 7u + static_cast<unsigned char>(name.back());
    const std::size_t at = (reinterpret_cast<std::uintptr_t>(&block) / alignof(Block) * 31 + name.size() * 131 + ends) % memo.size();
    Entry& e = memo[at];
    if (e.block == &block && block.names[static_cast<std::size_t>(e.field.slot)] == name) return e.field;
    ListField f{block.slot_of(name), item_block(block, name)};
    if (f.slot >= 0) e = {&block, f};
    return f;
}

}  // namespace

Items& DxfIn::list(std::string_view name, std::size_t width) {
    const ListField lf = rec_->schema ? list_field(rec_->schema->block, name) : ListField{};
    Value& v = field({lf.slot, name});
    const Block* sub = width == 0 ? lf.items : nullptr;
    if (width == 0) width = sub ? sub->names.size() : 1;
    if (!std::holds_alternative<Items>(v.v) || std::get<Items>(v.v).width != width) v.v = Items(0, width);
    return std::get<Items>(v.v);
}

Items& DxfIn::list_of(std::string_view name, std::size_t n) {
    const ListField lf = rec_->schema ? list_field(rec_->schema->block, name) : ListField{};
    Value& v = field({lf.slot, name});
    const Block* sub = lf.items;
    const std::size_t width = sub ? sub->names.size() : 1;
    // Made anew: a list assigned over another keeps the memory of the one it replaces.
    Items& items = v.v.emplace<Items>(0, width, rec_->fields.get_allocator().resource());
    items.values.reserve(n * width);
    return items;
}

std::span<Value> DxfIn::add(Items& items) {
    items.values.resize((items.count + 1) * items.width);
    ++items.count;
    return items[items.count - 1];
}

void DxfIn::add(Items& items, std::size_t n) {
    items.values.resize((items.count + n) * items.width);
    items.count += static_cast<std::uint32_t>(n);
}

int DxfIn::item_slot(std::string_view list_name, std::string_view f) const {
    const Block* sub = rec_->schema ? list_field(rec_->schema->block, list_name).items : nullptr;
    return sub ? sub->slot_of(f) : -1;
}

// ---- Records ----------------------------------------------------------------------------

RecordRun::RecordRun(Tags tags) : RecordRun(std::span<const Tags>(&tags, 1)) {}

namespace {

// The record whose head is group `i` of `tags` and whose groups run up to `end`; `named` when its
// head holds a text (else it is named after, by `RecordRun`).
brivok_dxf::Record record_at(Tags tags, std::size_t i, std::size_t end, bool& named) {
    const Tag& head = tags[i];
    named = head.value.is_text() || head.value.is_binary();
    return brivok_dxf::Record{named ? head.value.text() : std::string_view(), tags.subspan(i + 1, end - i - 1), &head};
}

}  // namespace

RecordRun::RecordRun(std::span<const Tags> pieces) { find(pieces); }

// No list of the records is made: that was a far load of every head and a fresh page for every
// hundred records, on their way to a reader that loads the head again.
RecordRun::RecordRun(std::span<const Tags> pieces, std::vector<std::vector<std::uint32_t>> heads) {
    if (heads.size() != pieces.size()) {
        find(pieces);
        return;
    }
    pieces_.assign(pieces.begin(), pieces.end());
    heads_ = std::move(heads);
    piece_ends_.assign(pieces.size(), 0);
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        size_ += heads_[j].size();
        piece_ends_[j] = size_;
    }
}

brivok_dxf::Record RecordRun::noted(std::size_t i) const {
    const auto j = static_cast<std::size_t>(std::upper_bound(piece_ends_.begin(), piece_ends_.end(), i) - piece_ends_.begin());
    const std::size_t at = i - (j ? piece_ends_[j - 1] : 0);
    const std::vector<std::uint32_t>& h = heads_[j];
    bool named = true;
    brivok_dxf::Record out = record_at(pieces_[j], h[at], at + 1 < h.size() ? h[at + 1] : pieces_[j].size(), named);
    if (!named) {
        const std::scoped_lock lock(naming_);
        out.type = names_.emplace_back(out.head->str());
    }
    return out;
}

void RecordRun::find(std::span<const Tags> pieces) {
    // Each piece is cut into parts of 2^18 groups or more, one for each core at most.
    struct Part {
        Tags tags;
        std::size_t from, to;
        bool last;  // the last part of its piece
        std::size_t piece;
    };
    std::vector<Part> parts;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        const Tags tags = pieces[j];
        const std::size_t n = tags.size();
        // No part so long that a place in it passes 32 bits.
        const std::size_t cut = std::max({std::size_t{1}, std::min(brivok_base::hardware_threads(), n >> 18), (n >> 31) + 1});
        for (std::size_t k = 0; k < cut && n > 0; ++k) parts.push_back({tags, n * k / cut, n * (k + 1) / cut, k + 1 == cut, j});
    }
    const std::size_t m = parts.size();
    // First each part's groups 0 are found in the one pass over all its groups, their places
    // noted from the part's own start in room as long as the part (only the places found are
    // written, so only their pages are backed); then the records are made from the heads alone.
    // A part keeps its count to itself until it ends: side by side, neighbouring counts share a
    // line.
    std::vector<std::size_t> count(m, 0), first(m, 0), room(m + 1, 0);
    for (std::size_t k = 0; k < m; ++k) room[k + 1] = room[k] + (parts[k].to - parts[k].from);
    const std::unique_ptr<std::uint32_t[]> zeros(new std::uint32_t[std::max<std::size_t>(room[m], 1)]);
    brivok_base::parallel_each(m, [&](std::size_t k) {
        const Part& part = parts[k];
        std::uint32_t* const out = zeros.get() + room[k];
        const Tag* const tags = part.tags.data() + part.from;
        const std::size_t n = part.to - part.from;
        std::size_t c = 0;
        for (std::size_t i = 0; i < n; ++i) {
            out[c] = static_cast<std::uint32_t>(i);
            c += tags[i].code == 0;
        }
        count[k] = c;
        first[k] = c ? part.from + out[0] : part.to;
    });
    // Where each part's records go, and where the record that its last one runs into begins:
    // records end with their piece.
    std::vector<std::size_t> at(m + 1, 0), next(m, 0);
    for (std::size_t k = 0; k < m; ++k) at[k + 1] = at[k] + count[k];
    for (std::size_t k = m; k-- > 0;)
        next[k] = parts[k].last ? parts[k].tags.size() : count[k + 1] ? first[k + 1] : next[k + 1];
    brivok_base::resize_populated(items_, at[m]);
    size_ = at[m];
    piece_ends_.assign(pieces.size(), 0);
    for (std::size_t j = 0, k = 0, end = 0; j < pieces.size(); ++j) {
        while (k < m && parts[k].piece == j) end = at[++k];
        piece_ends_[j] = end;
    }
    // Heads that hold a number are named after, one after another (only lists built by hand
    // have them).
    std::vector<std::vector<std::size_t>> unnamed(m);
    brivok_base::parallel_each(m, [&](std::size_t k) {
        const Tags tags = parts[k].tags;
        std::size_t out = at[k];
        auto put = [&](std::size_t i, std::size_t end) {
            bool named = true;
            items_[out] = record_at(tags, i, end, named);
            if (!named) unnamed[k].push_back(out);
            ++out;
        };
        const std::uint32_t* const heads = zeros.get() + room[k];
        const std::size_t from = parts[k].from, c = count[k];
        for (std::size_t j = 0; j + 1 < c; ++j) put(from + heads[j], from + heads[j + 1]);
        if (c > 0) put(from + heads[c - 1], next[k]);
    });
    for (const std::vector<std::size_t>& run : unnamed)
        for (std::size_t i : run) items_[i].type = names_.emplace_back(items_[i].head->str());
}

bool records_apart(std::span<const Tags> pieces) {
    bool open = false;  // a record has begun in the pieces before
    for (const Tags tags : pieces) {
        if (tags.empty()) continue;
        if (open && tags.front().code != 0) return false;
        open = open || std::any_of(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 0; });
    }
    return true;
}

namespace {

// The groups of runs that follow one another, by their place in the runs joined.
class Chain {
public:
    explicit Chain(std::span<const Tags> runs) : Chain(std::vector<Tags>(runs.begin(), runs.end()), {}, nullptr) {}
    // The same runs, each group read back by `read_back` as the pass that finds the frames comes
    // to it; the chain then ends at the first 0 EOF read back.
    Chain(std::span<const std::span<Tag>> runs, const Codec::ReadBack& read_back)
        : Chain(std::vector<Tags>(runs.begin(), runs.end()), runs, &read_back) {}
    std::span<const Tags> runs() const { return runs_; }
    std::size_t size() const { return start_.back(); }
    const Tag& operator[](std::size_t i) const {
        const std::size_t r = run_of(i);
        return runs_[r][i - start_[r]];
    }
    // The place of the first group 0 from `i` on; the size when there is none.
    std::size_t next_zero(std::size_t i) const {
        for (std::size_t r = i < size() ? run_of(i) : runs_.size(); r < runs_.size(); ++r) {
            const Tags run = runs_[r];
            for (std::size_t j = i - start_[r]; j < run.size(); ++j)
                if (run[j].code == 0) return start_[r] + j;
            i = start_[r + 1];
        }
        return size();
    }
    // The place of the first group 0 ENDSEC, SECTION or EOF from `i` on; the size when there is none.
    std::size_t next_frame(std::size_t i) const {
        auto it = std::lower_bound(frames_.begin(), frames_.end(), i);
        return it == frames_.end() ? size() : *it;
    }
    // The places of the groups 0 ENDSEC, SECTION and EOF, in order, looked for side by side, so
    // that a section's records are not walked one by one to find its end. The same pass notes
    // where every group 0 is (`heads`), for the records to be made without reading the groups
    // again, while every place fits 32 bits.
    std::vector<std::size_t> section_frames(std::span<const std::span<Tag>> writable, const Codec::ReadBack* read_back) {
        constexpr std::size_t block = std::size_t{1} << 16;
        // Read back in stretches that stay in cache for the finding right after.
        constexpr std::size_t stretch = std::size_t{1} << 11;
        std::vector<std::pair<std::size_t, std::size_t>> spans;  // [from, to) of the whole
        for (std::size_t r = 0; r < runs_.size(); ++r)
            for (std::size_t a = start_[r]; a < start_[r + 1]; a += block) spans.emplace_back(a, std::min(a + block, start_[r + 1]));
        std::vector<std::vector<std::size_t>> found(spans.size());
        std::vector<std::size_t> count(spans.size(), 0), at(spans.size() + 1, 0);
        std::vector<std::size_t> eof(spans.size(), SIZE_MAX);  // the first 0 EOF read back in each
        noted_ = size() <= UINT32_MAX;
        // Each span notes its places in room as long as itself: only the places found are
        // written, so only their pages are backed.
        const std::unique_ptr<std::uint32_t[]> places(noted_ ? new std::uint32_t[std::max<std::size_t>(size(), 1)] : nullptr);
        brivok_base::parallel_each(spans.size(), [&](std::size_t k) {
            const auto [from, to] = spans[k];
            const std::size_t r = run_of(from);
            const Tag* const run = runs_[r].data() + (from - start_[r]);
            auto frame = [](const Tag& t) { return t.is(0, "ENDSEC") || t.is(0, "SECTION") || t.is(0, "EOF"); };
            std::uint32_t* const out = noted_ ? places.get() + from : nullptr;
            std::size_t c = 0;
            for (std::size_t a = from; a < to; a += stretch) {
                std::size_t m = std::min(stretch, to - a);
                if (read_back) {
                    const std::size_t e = (*read_back)(writable[r].subspan(a - start_[r], m));
                    if (e < m) {
                        eof[k] = a + e;
                        m = e + 1;
                    }
                }
                const Tag* const here = run + (a - from);
                if (!noted_) {
                    for (std::size_t j = 0; j < m; ++j)
                        if (frame(here[j])) found[k].push_back(a + j);
                } else {
                    for (std::size_t j = 0; j < m; ++j) {
                        out[c] = static_cast<std::uint32_t>(a + j);
                        c += here[j].code == 0;
                    }
                }
                if (eof[k] != SIZE_MAX) break;
            }
            for (std::size_t j = 0; j < c; ++j)
                if (frame(run[out[j] - from])) found[k].push_back(out[j]);
            count[k] = c;
        });
        // The groups after the first 0 EOF are no part of the chain.
        if (const auto first = std::find_if(eof.begin(), eof.end(), [](std::size_t e) { return e != SIZE_MAX; });
            first != eof.end()) {
            const auto k = static_cast<std::size_t>(first - eof.begin());
            for (std::size_t j = k + 1; j < spans.size(); ++j) {
                count[j] = 0;
                found[j].clear();
            }
            const std::size_t end = *first + 1, r = run_of(*first);
            runs_.resize(r + 1);
            runs_[r] = runs_[r].first(end - start_[r]);
            start_.resize(r + 2);
            start_[r + 1] = end;
        }
        if (noted_) {
            for (std::size_t k = 0; k < spans.size(); ++k) at[k + 1] = at[k] + count[k];
            zeros_.resize(at.back());
            brivok_base::parallel_each(spans.size(), [&](std::size_t k) {
                const std::uint32_t* const from = places.get() + spans[k].first;
                std::copy(from, from + count[k], zeros_.begin() + static_cast<std::ptrdiff_t>(at[k]));
            });
        }
        std::vector<std::size_t> out;
        for (const auto& f : found) out.insert(out.end(), f.begin(), f.end());
        return out;
    }
    // For each of `pieces(from, to)`, the places of its groups 0 in it; none when they were not
    // noted.
    std::vector<std::vector<std::uint32_t>> heads(std::size_t from, std::size_t to) const {
        std::vector<std::vector<std::uint32_t>> out;
        if (!noted_) return out;
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            const std::size_t a = std::max(from, start_[r]), b = std::min(to, start_[r + 1]);
            if (a >= b) continue;
            const auto first = std::lower_bound(zeros_.begin(), zeros_.end(), a);
            const auto last = std::lower_bound(first, zeros_.end(), b);
            std::vector<std::uint32_t>& h = out.emplace_back(static_cast<std::size_t>(last - first));
            std::transform(first, last, h.begin(), [a](std::uint32_t z) { return static_cast<std::uint32_t>(z - a); });
        }
        return out;
    }
    // The groups [from, to) as the pieces of the runs they cover (none for empty stretches).
    std::vector<Tags> pieces(std::size_t from, std::size_t to) const {
        std::vector<Tags> out;
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            const std::size_t a = std::max(from, start_[r]), b = std::min(to, start_[r + 1]);
            if (a < b) out.push_back(runs_[r].subspan(a - start_[r], b - a));
        }
        return out;
    }

private:
    Chain(std::vector<Tags> runs, std::span<const std::span<Tag>> writable, const Codec::ReadBack* read_back)
        : runs_(std::move(runs)), start_(runs_.size() + 1, 0) {
        for (std::size_t r = 0; r < runs_.size(); ++r) start_[r + 1] = start_[r] + runs_[r].size();
        frames_ = section_frames(writable, read_back);
    }

    std::size_t run_of(std::size_t i) const {
        return static_cast<std::size_t>(std::upper_bound(start_.begin(), start_.end(), i) - start_.begin()) - 1;
    }

    std::vector<Tags> runs_;
    std::vector<std::size_t> start_;  // where each run begins, then the end
    std::vector<std::size_t> frames_;  // `section_frames`
    bool noted_ = false;               // whether `zeros_` holds the places of every group 0
    std::vector<std::uint32_t> zeros_;
};

// The steps of `brivok_dxf::sections`, over the runs taken as one list.
std::vector<RunSection> sections_of(const Chain& tags) {
    std::vector<RunSection> out;
    for (brivok_dxf::SectionBounds& b : brivok_dxf::section_bounds(tags))
        out.push_back({std::move(b.name), tags.pieces(b.from, b.to), tags.heads(b.from, b.to)});
    return out;
}

}  // namespace

std::vector<RunSection> run_sections(std::span<const Tags> runs) {
    std::vector<RunSection> out;
    if (runs.size() == 1) {
        for (brivok_dxf::Section& s : brivok_dxf::sections(runs.front()))
            out.push_back({std::move(s.name), {s.tags}, {}});
        return out;
    }
    return sections_of(Chain(runs));
}

std::vector<RunSection> run_sections(std::span<const std::span<Tag>> runs, const Codec::ReadBack& read_back,
                                     std::vector<Tags>& cut) {
    if (runs.size() > 1) {
        const Chain tags(runs, read_back);
        cut.assign(tags.runs().begin(), tags.runs().end());
        return sections_of(tags);
    }
    // One run is read back in stretches side by side, then read as one list.
    cut.assign(runs.begin(), runs.end());
    if (runs.size() == 1) {
        const std::span<Tag> run = runs.front();
        constexpr std::size_t stretch = std::size_t{1} << 16;
        std::vector<std::size_t> eof((run.size() + stretch - 1) / stretch, SIZE_MAX);
        brivok_base::parallel_each(eof.size(), [&](std::size_t k) {
            const std::span<Tag> s = run.subspan(k * stretch, std::min(stretch, run.size() - k * stretch));
            if (const std::size_t e = read_back(s); e < s.size()) eof[k] = k * stretch + e;
        });
        for (const std::size_t e : eof)
            if (e != SIZE_MAX) {
                cut.front() = run.first(e + 1);
                break;
            }
    }
    return run_sections(cut);
}

// ---- The reader -----------------------------------------------------------------------------

Release DxfIn::release() const { return reader_.release; }
void DxfIn::keep_fit(KeptFit fit) { reader_.kept_fits.emplace_back(*shared_, std::move(fit)); }
void DxfIn::keep_shape_name(std::string name) { reader_.kept_shape_names.emplace_back(*shared_, std::move(name)); }

std::uint64_t DxfReader::name_lookup(Table t, std::string_view name) const {
    const auto& m = names[static_cast<std::size_t>(t)];
    auto it = m.find(upper(name));
    // A name with blanks about it that no record bears as it stands names the record without them.
    if (it == m.end()) {
        const std::string_view bare = brivok_base::ascii::trim(name, " ");
        if (bare.size() != name.size()) it = m.find(upper(bare));
    }
    return it == m.end() ? 0 : it->second;
}

void DxfIn::set_name(FieldSlot f, Table table, std::string_view target, std::uint8_t code) {
    if (f.slot < 0) return;
    const auto at = static_cast<std::size_t>(f.slot);
    field_at(at).v = HandleRef{code, 0};
    reader_.refs.push_back({*shared_, {at}, table, std::string(target), code});
}

void DxfIn::set_item_name(std::string_view list_name, std::size_t index, int slot, Table table, std::string_view target,
                          std::uint8_t code) {
    int at = rec_->schema ? rec_->schema->slot(list_name) : -1;
    if (at < 0 || slot < 0) return;
    reader_.refs.push_back({*shared_, {static_cast<std::size_t>(at), index, static_cast<std::size_t>(slot)}, table,
                            std::string(target), code});
}

void lighting_in(DxfIn& in) {
    in.set("use_default_lights", in.integer(292, 1));
    in.set("default_lighting", in.integer(282, 1));
    in.set("brightness", in.real(141));
    in.set("contrast", in.real(142));
    std::optional<std::uint32_t> rgb;
    if (in.has(421)) rgb = static_cast<std::uint32_t>(in.integer(421)) & 0xFFFFFF;
    in.set("ambient_color", cmc_pack(static_cast<std::int16_t>(in.integer(63, 250)), rgb));
    in.set_handle("sun", in.hex(361), 5);
}

void ucs_groups_in(DxfIn& in) {
    in.set("ucs_origin", in.point(110));
    in.set("ucs_x", in.point(111, {1, 0, 0}));
    in.set("ucs_y", in.point(112, {0, 1, 0}));
    in.set("ucs_ortho_type", in.integer(79));
    in.set("ucs_elevation", in.real(146));
    in.set_handle("named_ucs", in.hex(345), 5);
    in.set_handle("base_ucs", in.hex(346), 5);
}

namespace {

// `code_of` remembered on each thread: it walks the program's steps, for every group of every
// record a generic parser reads.
Code slot_code(const Block& block, int slot) {
    struct Entry {
        const Block* block = nullptr;
        int slot = -1;
        Code code = Code::Custom;
    };
    thread_local std::array<Entry, 256> memo{};
    Entry& e = memo[(reinterpret_cast<std::uintptr_t>(&block) / alignof(Block) * 37 + static_cast<std::size_t>(slot)) % memo.size()];
    if (e.block != &block || e.slot != slot) e = {&block, slot, code_of(block, slot)};
    return e.code;
}

}  // namespace

void parse_groups(DxfIn& in, const std::vector<Emit>& groups) {
    const Schema* s = in.rec().schema;
    for (const Emit& e : groups) {
        if (e.out == Out::Custom) {
            if (e.parse) e.parse(in);
            continue;
        }
        if (e.slot < 0) continue;
        const auto slot = static_cast<std::size_t>(e.slot);
        const std::string& name = s->block.names[slot];
        // The group's slot is the first of its name, the one a lookup by name finds.
        auto put = [&in, slot](auto v) { DxfIn::put<decltype(v)>(in.field_at(slot), std::move(v)); };
        const Tag* t = in.find(e.code);
        switch (e.out) {
            case Out::Plain: {
                Code c = slot_code(s->block, e.slot);
                bool point = c == Code::P3BD || c == Code::P2RD || c == Code::P3RD || c == Code::P2BD ||
                             c == Code::BE || (c == Code::Custom && is_point_code(e.code));
                if (point) {
                    Point3 fallback = e.omit_extrusion ? Point3{0, 0, 1} : Point3{e.omit_value, e.omit_value, e.omit_value};
                    if (t || e.omit || e.omit_extrusion) put(in.point_from(t, e.code, fallback));
                } else if (c == Code::TV || c == Code::TVD || c == Code::TU ||
                           (c == Code::Custom && brivok_dxf::kind_of(e.code) == brivok_dxf::ValueKind::Text)) {
                    if (t) {
                        // Made once, where it is kept.
                        if (t->value.is_text() || t->value.is_binary()) DxfIn::put<Text>(in.field_at(slot), t->text());
                        else DxfIn::put<Text>(in.field_at(slot), std::string_view(t->str()));
                    }
                } else if (c == Code::BD || c == Code::RD || c == Code::BT || c == Code::DDRef ||
                           (c == Code::Custom && brivok_dxf::kind_of(e.code) == brivok_dxf::ValueKind::Real)) {
                    if (t) put(finite(t->f64()));
                    else if (e.omit) put(e.omit_value);
                } else {
                    if (t) put(t->i64());
                    else if (e.omit) put(static_cast<std::int64_t>(e.omit_value));
                }
                break;
            }
            case Out::Deg:
                if (t) put(deg_to_rad(finite(t->f64())));
                break;
            case Out::Point2:
                if (t) put(in.point_from(t, e.code));
                break;
            case Out::Ref:
                if (t) put(HandleRef{5, DxfIn::hex(t)});
                break;
            case Out::Name: {
                Table table = Table::Style;
                if (name.find("dimstyle") != std::string::npos) table = Table::Dimstyle;
                else if (name.find("layer") != std::string::npos) table = Table::Layer;
                else if (name.find("ltype") != std::string::npos) table = Table::Ltype;
                else if (name.find("block") != std::string::npos) table = Table::Block;
                if (t) in.set_name(name, table, t->str(), 5);
                break;
            }
            default: break;
        }
    }
}

}  // namespace brivok_dwg::internal

namespace brivok_dwg::internal {

namespace {

struct TypeOf {
    std::uint16_t type;  // fixed DWG type, 0 for class-based records
    const Schema* schema;
};

// A place among 256 for a short text, from its length and its first and last eight bytes: where
// the names a reading looks up record after record (of types, of layers) differ, and cheaper
// than a hash of the whole text.
std::size_t short_text_slot(std::string_view s) noexcept {
    std::uint64_t head = 0, tail = 0;
    if (s.size() >= 8) {
        std::memcpy(&head, s.data(), 8);
        std::memcpy(&tail, s.data() + s.size() - 8, 8);
    } else {
        for (const char c : s) head = head << 8 | static_cast<unsigned char>(c);
    }
    const std::uint64_t h = (head * 0x9E3779B97F4A7C15u) ^ ((tail + s.size()) * 0xC2B2AE3D27D4EB4Fu);
    return static_cast<std::size_t>(h >> 56);
}

// Whether texts `a` and `b` are equal: the short texts of names are compared in place, their
// first and last words (which overlap), with no call out for their bytes.
bool same_text(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
    auto ends_same = [&a, &b, n]<class W>(W) {
        W x0, x1, y0, y1;
        std::memcpy(&x0, a.data(), sizeof(W));
        std::memcpy(&y0, b.data(), sizeof(W));
        std::memcpy(&x1, a.data() + n - sizeof(W), sizeof(W));
        std::memcpy(&y1, b.data() + n - sizeof(W), sizeof(W));
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    };
    if (n >= 8) return ends_same(std::uint64_t{});
    if (n >= 4) return ends_same(std::uint32_t{});
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The program of a DXF record name; the kinds of VERTEX, POLYLINE, DIMENSION and INSERT are
// told apart by their groups.
TypeOf type_of(std::string_view name, Tags t, std::uint16_t parent_type) {
    auto fixed = [](std::uint16_t n) { return TypeOf{n, schema_for_type(n)}; };
    auto has_marker = [&t](std::string_view m) {
        return std::any_of(t.begin(), t.end(), [m](const Tag& x) { return x.code == 100 && x.text() == m; });
    };
    auto int_of = [&t](int code) -> std::int64_t {
        for (const Tag& x : t)
            if (x.code == code) return x.i64();
        return 0;
    };
    static const std::pair<std::string_view, std::uint16_t> simple[] = {
        {"TEXT", 1}, {"ATTRIB", 2}, {"ATTDEF", 3}, {"BLOCK", 4}, {"ENDBLK", 5}, {"SEQEND", 6},
        {"ARC", 17}, {"CIRCLE", 18}, {"LINE", 19}, {"POINT", 27}, {"3DFACE", 28}, {"SOLID", 31},
        {"TRACE", 32}, {"SHAPE", 33}, {"VIEWPORT", 34}, {"ELLIPSE", 35}, {"SPLINE", 36}, {"RAY", 40},
        {"XLINE", 41}, {"DICTIONARY", 42}, {"MTEXT", 44}, {"LEADER", 45}, {"TOLERANCE", 46},
        {"MLINE", 47}, {"BLOCK_RECORD", 49}, {"LAYER", 51}, {"STYLE", 53}, {"LTYPE", 57}, {"VIEW", 61},
        {"UCS", 63}, {"VPORT", 65}, {"APPID", 67}, {"DIMSTYLE", 69}, {"GROUP", 72}, {"MLINESTYLE", 73},
        {"LWPOLYLINE", 77}, {"HATCH", 78}, {"XRECORD", 79}, {"ACDBPLACEHOLDER", 80}, {"LAYOUT", 82},
        {"MINSERT", 8}, {"ACAD_PROXY_ENTITY", proxy_entity_type}, {"ACAD_PROXY_OBJECT", proxy_object_type}};
    // Most records are of these types, and a scan compares many names: each is looked for at
    // its `short_text_slot`, unless two of them share it.
    struct Slot {
        std::string_view name;  // empty: no name here, or several
        TypeOf type{0, nullptr};
        bool shared = false;
    };
    static const std::array<Slot, 256> by_slot = [] {
        std::array<Slot, 256> slots{};
        for (const auto& [n, type] : simple) {
            Slot& s = slots[short_text_slot(n)];
            if (!s.name.empty() || s.shared) s = {{}, {0, nullptr}, true};
            else s = {n, {type, schema_for_type(type)}, false};
        }
        return slots;
    }();
    static const std::unordered_map<std::string_view, std::uint16_t> by_name(std::begin(simple), std::end(simple));
    if (const Slot& s = by_slot[short_text_slot(name)]; !s.shared) {
        if (!s.name.empty() && same_text(s.name, name)) return s.type;
    } else if (auto it = by_name.find(name); it != by_name.end()) {
        return fixed(it->second);
    }
    if (name == "INSERT") return fixed(int_of(70) > 1 || int_of(71) > 1 ? 8 : 7);
    if (name == "VERTEX") {
        if (has_marker("AcDbFaceRecord")) return fixed(14);
        if (has_marker("AcDbPolyFaceMeshVertex")) return fixed(13);
        if (has_marker("AcDbPolygonMeshVertex")) return fixed(12);
        if (has_marker("AcDb3dPolylineVertex")) return fixed(11);
        if (has_marker("AcDb2dVertex")) return fixed(10);
        std::int64_t f = int_of(70);
        if (parent_type == 29) return fixed(f & 64 ? 13 : 14);
        if (parent_type == 30) return fixed(12);
        if (parent_type == 16) return fixed(11);
        return fixed(10);
    }
    if (name == "POLYLINE") {
        std::int64_t f = int_of(70);
        if (f & 64) return fixed(29);
        if (f & 16) return fixed(30);
        if (f & 8) return fixed(16);
        return fixed(15);
    }
    if (name == "DIMENSION") {
        static constexpr std::uint16_t by_kind[7] = {21, 22, 24, 26, 25, 23, 20};
        std::int64_t kind = int_of(70) & 7;
        return fixed(by_kind[kind < 7 ? kind : 0]);
    }
    if (const Schema* s = schema_for_class(name)) return {s->type, s};
    // Every other fixed type by its name: the modeler entities and OLE frames among them, which
    // would otherwise go to the file as proxies of their groups.
    if (const Schema* s = schema_for_fixed_name(name)) return {s->type, s};
    return {0, nullptr};
}

// The table a symbol table entry belongs to, by the DXF table name.
std::optional<Table> table_of(std::string_view t) {
    static const std::pair<std::string_view, Table> m[] = {
        {"LAYER", Table::Layer}, {"LTYPE", Table::Ltype}, {"STYLE", Table::Style}, {"DIMSTYLE", Table::Dimstyle},
        {"BLOCK_RECORD", Table::Block}, {"UCS", Table::Ucs}, {"VIEW", Table::View}, {"VPORT", Table::Vport},
        {"APPID", Table::Appid}};
    for (auto [n, tab] : m)
        if (n == t) return tab;
    return std::nullopt;
}

std::uint16_t control_type(std::string_view t) {
    static const std::pair<std::string_view, std::uint16_t> m[] = {
        {"BLOCK_RECORD", 48}, {"LAYER", 50}, {"STYLE", 52}, {"LTYPE", 56}, {"VIEW", 60},
        {"UCS", 62}, {"VPORT", 64}, {"APPID", 66}, {"DIMSTYLE", 68}};
    for (auto [n, type] : m)
        if (n == t) return type;
    return 0;
}

// The room of the runs of groups let go, lent to the records read after them: its pages are in
// memory already, where fresh pages are first cleared by the system (the largest cost of making
// the records). What it cannot serve comes from the system as before. The lists stay, emptied,
// until the last record drawn from them is gone.
class RunRoom final : public LimitedResource {
public:
    RunRoom() : LimitedResource(UINT64_MAX) {}
    ~RunRoom() override = default;

    // Empties `list` (its groups go) and lends the room they took; `list` is left empty.
    void take(brivok_dxf::TagList& list) noexcept {
        const std::size_t bytes = list.size() * sizeof(Tag);
        list.clear();
        try {
            const std::scoped_lock lock(guard_);
            if (!closed_) {
                lists_.reserve(lists_.size() + 1);
                rooms_.reserve(rooms_.size() + 1);
                char* first = reinterpret_cast<char*>(list.data());
                // The pages the groups filled: room past them was never touched.
                auto* begin = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(first) + kAlign - 1) / kAlign * kAlign);
                auto* end = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(first + bytes) / kPage * kPage);
                lists_.push_back(std::move(list));
                if (end > begin) rooms_.push_back({begin, begin, end});
            }
        } catch (...) {
            // Without the memory to note it, the list is freed.
        }
        brivok_dxf::TagList().swap(list);
    }

    // Lends no more: the room not lent goes back to the system (it would otherwise be held as
    // long as the records).
    void close() noexcept {
        const std::scoped_lock lock(guard_);
        closed_ = true;
        for (; next_ < rooms_.size(); ++next_) {
            Room& r = rooms_[next_];
            brivok_base::release_pages(r.at, static_cast<std::size_t>(r.end - r.at));
            r.at = r.end;
        }
    }

    // Takes back the rest of the block that `arena` (drawn from here) fills now, when that block
    // was lent here: the arena will make no more records, and the rest, whose pages are in memory
    // already, serves the next arena instead of fresh pages (an arena's last block is about a
    // third of what it took, half of it left empty on average). The arena then holds the rest as
    // handed out, so that nothing it still makes can fall there.
    void take_rest_of(ArenaMemory& arena) noexcept {
        try {
            const auto [at, last] = arena.rest();
            if (!at) return;
            char* end = nullptr;
            {
                const std::scoped_lock lock(guard_);
                if (closed_) return;
                for (std::size_t k = lent_.size(); k-- > 0;)
                    // The newest block that holds the arena's next place: the rest of an older
                    // one is lent again only once its arena is done with it. An arena has made
                    // something in its block, so its next place is past the block's first.
                    if (lent_[k].first < at && at <= lent_[k].second) {
                        end = lent_[k].second;
                        break;
                    }
                if (!end || end != last) return;
                rooms_.reserve(rooms_.size() + 1);
            }
            auto* begin = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(at) + kAlign - 1) / kAlign * kAlign);
            if (begin >= end || static_cast<std::size_t>(end - begin) < kSmallest) return;
            arena.hand_out_rest();
            const std::scoped_lock lock(guard_);
            if (!closed_) rooms_.push_back({begin, begin, end});
        } catch (...) {
            // Without the memory to note it, the rest stays with its arena.
        }
    }

private:
    // The smallest block an arena asks for.
    static constexpr std::size_t kAlign = 64, kPage = 4096, kSmallest = std::size_t{1} << 16;
    struct Room {
        char* first;
        char* at;
        char* end;
    };

    void* do_allocate(std::size_t n, std::size_t align) override {
        if (align <= kAlign) {
            const std::scoped_lock lock(guard_);
            lent_.reserve(lent_.size() + 1);
            // The first room the block fits in; what is left of a room too short for the
            // smallest block goes back to the system.
            for (std::size_t k = next_; k < rooms_.size(); ++k) {
                Room& r = rooms_[k];
                const auto left = static_cast<std::size_t>(r.end - r.at);
                if (left >= n) {
                    char* p = r.at;
                    r.at += std::min(left, (n + kAlign - 1) / kAlign * kAlign);
                    lent_.push_back({p, p + n});
                    return p;
                }
                if (k == next_ && left < kSmallest) {
                    brivok_base::release_pages(r.at, left);
                    r.at = r.end;
                    ++next_;
                }
            }
        }
        void* p = spare_.allocate(n, align);
        if (n >= LimitedResource::system_block) {
            try {
                const std::scoped_lock lock(guard_);
                blocks_.emplace_back(p, n);
            } catch (...) {
                // Not noted, its pages are not given back early: they go with the process.
            }
        }
        return p;
    }
    void do_deallocate(void* p, std::size_t n, std::size_t align) override {
        {
            const std::scoped_lock lock(guard_);
            for (const Room& r : rooms_)
                if (static_cast<char*>(p) >= r.first && static_cast<char*>(p) < r.end) return;  // goes with the lists
            if (n >= LimitedResource::system_block)
                std::erase_if(blocks_, [p](const std::pair<void*, std::size_t>& b) { return b.first == p; });
        }
        spare_.deallocate(p, n, align);
    }
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }

public:
    // Gives the pages of everything lent and of every large block back to the system, side by
    // side: the records drawn from them read as zeros afterwards. Only for records that are
    // never read or freed again, those of a document left to the process's end.
    void give_back() noexcept {
        const std::scoped_lock lock(guard_);
        closed_ = true;
        const std::size_t n = lists_.size() + blocks_.size();
        try {
            brivok_base::parallel_each(n, [&](std::size_t k) {
                if (k < lists_.size()) {
                    brivok_dxf::TagList& list = lists_[k];
                    brivok_base::release_pages(list.data(), list.capacity() * sizeof(Tag));
                } else {
                    const auto& [p, size] = blocks_[k - lists_.size()];
                    brivok_base::release_pages(p, size);
                }
            });
        } catch (...) {
            // Without a thread, the pages go with the process.
        }
    }

private:
    std::mutex guard_;
    std::vector<std::pair<void*, std::size_t>> blocks_;  // the large blocks of `spare_` held
    std::vector<brivok_dxf::TagList> lists_;
    std::vector<Room> rooms_;
    std::vector<std::pair<char*, char*>> lent_;  // the blocks handed out of the rooms
    std::size_t next_ = 0;  // the first room with space left
    bool closed_ = false;
    LimitedResource spare_{UINT64_MAX};
};

// The room that the runs let go on this thread are lent to, while a reading tells of them.
thread_local RunRoom* lending_to = nullptr;

// Which of the runs of groups being read may go before the reading ends: a run whose groups
// are read only as records of BLOCKS and ENTITIES goes once the last of them is read, unless a
// view into it was kept (extended data, encoded once the application ids are known). The runs
// of the other sections stay to the caller.
class RunRelease {
public:
    RunRelease(std::span<const Tags> runs, const LetRunGo* let_go, RunRoom* room)
        : runs_(runs), let_go_(let_go), room_(room), users_(runs.size()), held_(runs.size()) {}

    bool active() const { return let_go_ != nullptr; }
    // Notes the pieces of a section; `records` when they are read as the records of BLOCKS or
    // ENTITIES where they are. Every section is noted before any is read.
    void note(std::span<const Tags> pieces, bool records) {
        if (!active()) return;
        for (const Tags piece : pieces)
            if (std::size_t r = run_of(piece); r < runs_.size()) {
                if (records) users_[r].fetch_add(1);
                else held_[r].store(true);
            }
    }
    void hold(const Tags piece) {
        if (std::size_t r = run_of(piece); r < runs_.size()) held_[r].store(true);
    }
    // The last record of `piece` is read.
    void piece_read(const Tags piece) {
        const std::size_t r = run_of(piece);
        if (r < runs_.size() && users_[r].fetch_sub(1) == 1 && !held_[r].load()) {
            struct Lend {
                RunRoom* was;
                explicit Lend(RunRoom* room) : was(std::exchange(lending_to, room)) {}
                ~Lend() { lending_to = was; }
            } lend(room_);
            (*let_go_)(r);
        }
    }

private:
    std::size_t run_of(const Tags piece) const {
        if (piece.empty()) return runs_.size();
        for (std::size_t r = 0; r < runs_.size(); ++r)
            if (!runs_[r].empty() && piece.data() >= runs_[r].data() && piece.data() < runs_[r].data() + runs_[r].size())
                return r;
        return runs_.size();  // a copy the reading made
    }

    std::span<const Tags> runs_;
    const LetRunGo* let_go_;
    RunRoom* room_;
    std::vector<std::atomic<int>> users_;   // pieces of records still to read
    std::vector<std::atomic<bool>> held_;   // something read keeps a view into the run
};

// The records of a section's pieces still to read, piece by piece: readers side by side each
// tell what they read, and the last reader of a piece hands it to the release.
class PiecesLeft {
public:
    PiecesLeft(RunRelease* release, const RecordRun& recs, std::span<const Tags> pieces)
        : release_(release && release->active() ? release : nullptr), pieces_(pieces), ends_(recs.piece_ends()),
          left_(pieces.size()) {
        if (!release_) return;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            left_[j].store(ends_[j] - begin(j));
            if (ends_[j] == begin(j)) release_->piece_read(pieces_[j]);
        }
    }
    // Records [from, to) are read; `kept` when a view into their groups was kept.
    void read(std::size_t from, std::size_t to, bool kept) {
        if (!release_ || from >= to) return;
        auto j = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), from) - ends_.begin());
        for (; j < pieces_.size() && begin(j) < to; ++j) {
            const std::size_t n = std::min(to, ends_[j]) - std::max(from, begin(j));
            if (kept) release_->hold(pieces_[j]);
            if (n > 0 && left_[j].fetch_sub(n) == n) release_->piece_read(pieces_[j]);
        }
    }

private:
    std::size_t begin(std::size_t j) const { return j == 0 ? 0 : ends_[j - 1]; }

    RunRelease* release_;
    std::span<const Tags> pieces_;
    std::span<const std::size_t> ends_;
    std::vector<std::atomic<std::size_t>> left_;
};

// An arena allocator whose next block asked on this thread is followed by `FieldRoom::after`
// bytes more, handed out with it at `FieldRoom::at`: a record's control block and its fields then
// take one allocation, not two. The ask is left beside the allocator, not in it, since a record's
// control block holds a copy of its allocator.
struct FieldRoom {
    static inline thread_local std::size_t after = 0;
    static inline thread_local void* at = nullptr;
};

template <class T>
struct WithFieldRoom : ArenaAllocator<T> {
    explicit WithFieldRoom(const std::shared_ptr<Arena>& a) : ArenaAllocator<T>(a) {}
    WithFieldRoom(const WithFieldRoom&) noexcept = default;
    template <class U>
    WithFieldRoom(const WithFieldRoom<U>& o) noexcept : ArenaAllocator<T>(o) {}

    T* allocate(std::size_t n) {
        constexpr std::size_t align = std::max(alignof(T), Fields::room_align);
        const std::size_t after = std::exchange(FieldRoom::after, 0);
        const std::size_t bytes = (n * sizeof(T) + align - 1) / align * align;
        char* p = static_cast<char*>(this->arena->memory.allocate(bytes + after, align));
        FieldRoom::at = after ? p + bytes : nullptr;
        return reinterpret_cast<T*>(p);
    }
};

class Reading {
public:
    // The records drawn from `source` where given (every reader of one reading shares it).
    explicit Reading(DxfReader& r, std::shared_ptr<LimitedResource> source = nullptr)
        : r_(r),
          source_(std::move(source)),
          arena_(source_ ? std::make_shared<Arena>(source_) : std::make_shared<Arena>()),
          records_(arena_) {}

    // `joined` keeps the copies of sections whose records run from one run into the next, read
    // joined; the document's records point into them until the reading is complete.
    void run(std::span<const Tags> runs, std::vector<RunSection> secs, std::deque<brivok_dxf::TagList>& joined,
             const LetRunGo* let_go = nullptr, RunRoom* room = nullptr) {
        RunRelease release(runs, let_go, room);
        release_ = &release;
        struct Done {
            RunRelease*& release;
            ~Done() { release = nullptr; }
        } done{release_};
        for (RunSection& sec : secs) {
            const bool records = sec.name == "BLOCKS" || sec.name == "ENTITIES";
            // The table entries are read record by record too: their pieces are read where they
            // are, as those of the two sections above, though they are never let go.
            const bool in_pieces = records || sec.name == "TABLES";
            if (sec.pieces.size() > 1 && (!in_pieces || !records_apart(sec.pieces))) {
                release.note(sec.pieces, false);
                brivok_dxf::TagList& copy = joined.emplace_back();
                for (const Tags piece : sec.pieces) copy.insert(copy.end(), piece.begin(), piece.end());
                sec.pieces.assign(1, Tags(copy));
                decltype(sec.heads)().swap(sec.heads);
            }
            // Only the records of these sections are made from the places noted.
            if (!in_pieces) decltype(sec.heads)().swap(sec.heads);
            release.note(sec.pieces, records);
        }
        // A TABLES section's entries are filed beside the reading of the BLOCKS section right
        // after it, which looks no entry up before they are (`filed_`); before any other
        // section is read.
        std::optional<TablesRead> unfiled;
        for (RunSection& sec : secs) {
            const Tags whole = sec.pieces.size() == 1 ? sec.pieces.front() : Tags();
            if (unfiled && sec.name == "BLOCKS") {
                std::atomic<bool> filed{false};
                std::exception_ptr failed;
                filed_ = &filed;
                struct Done {
                    std::atomic<bool>*& filed;
                    ~Done() { filed = nullptr; }
                } done{filed_};
                // The blocks on this thread, whose heap holds what the reading made so far.
                brivok_base::parallel_tasks(2, [&](std::size_t k) {
                    if (k == 0) {
                        blocks(sec.pieces, std::move(sec.heads));
                        return;
                    }
                    try {
                        file(*std::exchange(unfiled, std::nullopt));
                    } catch (...) {
                        failed = std::current_exception();
                    }
                    filed.store(true);
                    filed.notify_all();
                });
                if (failed) std::rethrow_exception(failed);
                continue;
            }
            if (unfiled) file(*std::exchange(unfiled, std::nullopt));
            if (sec.name == "HEADER") header(whole);
            else if (sec.name == "CLASSES") classes(whole);
            else if (sec.name == "TABLES") unfiled = tables(sec.pieces, std::move(sec.heads));
            else if (sec.name == "BLOCKS") blocks(sec.pieces, std::move(sec.heads));
            else if (sec.name == "ENTITIES") entities(sec.pieces, 0, std::move(sec.heads));
            else if (sec.name == "OBJECTS") objects(whole);
            else if (sec.name == "ACDSDATA") data_store(whole);
        }
        if (unfiled) file(*std::exchange(unfiled, std::nullopt));
    }

private:
    DxfReader& r_;
    RunRelease* release_ = nullptr;  // while `run` reads
    // Where the records read here and their fields come from: one growing buffer for each
    // reading, so that readings side by side do not each grow the heap in small steps.
    std::shared_ptr<LimitedResource> source_;
    std::shared_ptr<Arena> arena_;
    // Copied into each record made here: one made for each would count the arena's holders up
    // and down again at every record.
    WithFieldRoom<Record> records_;
    bool drawn_ = false;  // whether a record was drawn from `arena_`

    // ---- ACDSDATA ----

    // Files of R2013 and later keep the modeler data of solids, regions, bodies and surfaces in
    // the data store, the entity itself holding none: the data go to the entity's record (the
    // section follows the entities it names).
    void data_store(Tags tags) {
        std::unordered_map<std::uint64_t, std::string> asm_data;
        for (brivok_dxf::DataStoreItem& item : brivok_dxf::data_store_items(tags))
            if (item.name == "ASM_Data") asm_data.emplace(item.handle, std::move(item.bytes));
        if (asm_data.empty()) return;
        for (const std::shared_ptr<Record>& rec : r_.all) {
            if (!rec->entity || !rec->schema || rec->schema->slot("acis_data") < 0) continue;
            auto it = asm_data.find(rec->common.handle);
            if (it == asm_data.end() || !fv(*rec, "acis_data").bytes().empty()) continue;
            auto field = [&rec](std::string_view name) -> Value& {
                return rec->fields[static_cast<std::size_t>(rec->schema->slot(name))];
            };
            field("acis_empty").v = std::int64_t{0};
            field("acis_unknown").v = std::int64_t{0};
            field("acis_version").v = std::int64_t{2};
            field("acis_data").v = std::vector<std::uint8_t>(it->second.begin(), it->second.end());
        }
    }

    // ---- HEADER ----

    void header(Tags tags) {
        const auto defs = header_var_defs();
        static constexpr std::string_view flag_vars[] = {"CELWEIGHT", "ENDCAPS", "JOINSTYLE", "LWDISPLAY",
                                                         "XEDIT",     "EXTNAMES", "PSTYLEMODE", "OLESTARTUP",
                                                         "MEASUREMENT"};
        Header& h = r_.doc.header;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (tags[i].code != 9) continue;
            std::string name = tags[i].str();
            std::size_t j = i + 1;
            while (j < tags.size() && tags[j].code != 9) ++j;
            Tags value = tags.subspan(i + 1, j - i - 1);
            i = j - 1;
            if (value.empty() || name.size() < 2 || name[0] != '$') continue;
            std::string_view n = std::string_view(name).substr(1);
            if (n == "ACADVER") {
                if (auto v = release_from_code(upper(value[0].str()))) r_.release = *v;
                else if (upper(value[0].str()) == "AC1021") r_.release = Release::AC1021;
                continue;
            }
            if (n == "DWGCODEPAGE") {
                r_.doc.codepage = codepage_number(upper(value[0].str()));
                continue;
            }
            if (n == "ACADMAINTVER") continue;
            auto put = [&h](std::string_view static_name, Value v) {
                for (HeaderVar& x : h.vars)
                    if (x.name == static_name) {
                        x.value = std::move(v);
                        return;
                    }
                h.vars.push_back({static_name, std::move(v)});
            };
            bool done = false;
            for (std::string_view f : flag_vars)
                if (f == n) {
                    Value v;
                    v.v = value[0].i64();
                    put(f, std::move(v));
                    done = true;
                }
            // Kept for the variables that name them among the objects: no DWG header holds them.
            for (std::string_view c : {std::string_view("CMLEADERSTYLE"), std::string_view("CTABLESTYLE")})
                if (n == c) {
                    Value v;
                    v.v = value[0].str();
                    put(c, std::move(v));
                    done = true;
                }
            if (n == "CPSNID") {
                Value v;
                v.v = HandleRef{5, DxfIn::hex(&value[0])};
                put("CPSNID", std::move(v));
                done = true;
            }
            if (done) continue;
            const HeaderVarDef* def = nullptr;
            for (const HeaderVarDef& d : defs)
                if (d.name == n) def = &d;
            if (!def) continue;
            Value v;
            auto point = [&value](bool three) {
                Point3 p;
                for (const Tag& t : value) {
                    if (t.code == 10) p.x = t.f64();
                    else if (t.code == 20) p.y = t.f64();
                    else if (t.code == 30 && three) p.z = t.f64();
                }
                return p;
            };
            switch (def->code) {
                case HCode::B: case HCode::BS: case HCode::BL: case HCode::BLL: case HCode::RC: case HCode::RS:
                case HCode::CMC: case HCode::Cepsn:
                    v.v = value[0].i64();
                    break;
                case HCode::BD: case HCode::Date: case HCode::Span: {
                    double x = value[0].f64();
                    // ANGBASE comes in radians, as the drawing holds it and as DWG stores it.
                    if (!std::isfinite(x)) x = 0;
                    v.v = x;
                    break;
                }
                case HCode::TV: v.v = value[0].str(); break;
                case HCode::P2RD: v.v = point(false); break;
                case HCode::P3BD: v.v = point(true); break;
                case HCode::HD: v.v = HandleRef{0, DxfIn::hex(&value[0])}; break;
                case HCode::H: {
                    std::optional<Table> t;
                    if (n == "CLAYER") t = Table::Layer;
                    else if (n == "TEXTSTYLE" || n == "DIMTXSTY") t = Table::Style;
                    else if (n == "CELTYPE" || n == "DIMLTYPE" || n == "DIMLTEX1" || n == "DIMLTEX2") t = Table::Ltype;
                    else if (n == "DIMSTYLE") t = Table::Dimstyle;
                    else if (n == "CMLSTYLE") t = Table::MlineStyle;
                    else if (n == "DIMLDRBLK" || n == "DIMBLK" || n == "DIMBLK1" || n == "DIMBLK2") t = Table::Block;
                    else if (n == "UCSNAME" || n == "PUCSNAME" || n == "UCSBASE" || n == "PUCSBASE" ||
                             n == "UCSORTHOREF" || n == "PUCSORTHOREF")
                        t = Table::Ucs;
                    v.v = HandleRef{5, t ? 0 : DxfIn::hex(&value[0])};
                    if (t && !value[0].str().empty()) {
                        put(def->name, std::move(v));
                        for (std::size_t k = 0; k < h.vars.size(); ++k)
                            if (h.vars[k].name == def->name) r_.header_refs.push_back({k, *t, value[0].str()});
                        continue;
                    }
                    break;
                }
                default: continue;
            }
            if (n == "ANGBASE") h.angbase = v.real();
            else if (n == "ANGDIR") h.angdir = static_cast<std::int16_t>(v.integer());
            else if (n == "FILLETRAD") h.filletrad = v.real();
            else if (n == "CHAMFERA") h.chamfera = v.real();
            else if (n == "CHAMFERB") h.chamferb = v.real();
            else if (n == "ELEVATION") h.elevation = v.real();
            else if (n == "THICKNESS") h.thickness = v.real();
            put(def->name, std::move(v));
        }
    }

    // ---- CLASSES ----

    void classes(Tags tags) {
        for (const auto& rec : brivok_dxf::records(tags)) {
            if (rec.type != "CLASS") continue;
            Class c;
            for (const Tag& t : rec.tags) {
                switch (t.code) {
                    case 1: c.dxf = t.str(); break;
                    case 2: c.cpp = t.str(); break;
                    case 3: c.app = t.str(); break;
                    case 90: c.proxy_flags = static_cast<std::uint16_t>(t.i64()); break;
                    case 91: c.instances = static_cast<std::uint32_t>(t.i64()); break;
                    case 280: c.zombie = t.i64() != 0; break;
                    case 281: c.entity = t.i64() != 0; break;
                    default: break;
                }
            }
            if (c.dxf.empty()) {
                r_.class_at.push_back(0);
                continue;
            }
            auto dup = std::find_if(r_.doc.classes.begin(), r_.doc.classes.end(), [&c](const Class& k) { return k.dxf == c.dxf; });
            if (dup != r_.doc.classes.end()) {
                r_.class_at.push_back(dup->number);
                continue;
            }
            c.number = static_cast<std::uint16_t>(500 + r_.doc.classes.size());
            r_.class_at.push_back(c.number);
            r_.doc.classes.push_back(std::move(c));
        }
    }

    // ---- Records ----

    // A record in a form its type's program does not write (a dimension association with a
    // reference to an intersection or a perpendicular snap, and what the schema's own check
    // refuses). It is kept as a proxy with its groups.
    static bool beyond_program(const Schema& schema, Tags body) {
        if (schema.dxf_known) return !schema.dxf_known(body);
        if (!is(schema.name, "DIMASSOC")) return false;
        return std::any_of(body.begin(), body.end(), [](const Tag& x) {
            return x.code == 332 || (x.code == 72 && (x.i64() == 6 || x.i64() == 8 || x.i64() == 11));
        });
    }

    static bool proxy_may_stand_for(const Schema& s) {
        if (s.block.steps.empty() || table_of(s.name)) return false;
        for (std::string_view n : {"BLOCK", "ENDBLK", "POLYLINE", "INSERT", "MINSERT"})
            if (s.name == n) return false;
        return true;
    }

    // Reads the common groups of a record and hands the rest to the type's program. Returns
    // null for a type without one (counted as left out).
    std::shared_ptr<Record> record(const brivok_dxf::Record& src, std::uint16_t parent_type = 0,
                                   std::uint64_t default_owner = 0) {
        Tags all = src.tags;
        // One pass finds what the steps below look for: where the extended data begin (the
        // first 1001), and before them the first handle, the first subclass markers of the
        // entity, of a table entry and of a proxy, and whether there is any.
        const std::size_t n = all.size();
        std::size_t xd = n, handle_at = n, proxy_at = n, entity_at = n, entry_at = n;
        bool markers = false;
        for (std::size_t i = 0; i < n; ++i) {
            const Tag& x = all[i];
            if (x.code == 1001) {
                xd = i;
                break;
            }
            if ((x.code == 5 || x.code == 105) && handle_at == n) handle_at = i;
            if (x.code != 100) continue;
            markers = true;
            const std::string_view m = x.text();
            if (is(m, "AcDbEntity")) entity_at = std::min(entity_at, i);
            else if (is(m, "AcDbSymbolTableRecord")) entry_at = std::min(entry_at, i);
            else if (is(m, "AcDbProxyEntity") || is(m, "AcDbProxyObject")) proxy_at = std::min(proxy_at, i);
        }
        Tags body = all.subspan(0, xd);
        TypeOf t = type_of(src.type, body, parent_type);
        // A record under its class's name that holds a proxy's groups is that proxy; so is one
        // under the name of a type with a program, which the DWG reader kept whole. Not so an
        // end marker, whose program reads nothing (its groups hold all there is), nor the records
        // that others are filed under (table entries, blocks, parents of children), which are
        // read as their type.
        if (proxy_at < xd && (!t.schema || proxy_may_stand_for(*t.schema))) {
            const bool entity = is(all[proxy_at].text(), "AcDbProxyEntity");
            t = {entity ? proxy_entity_type : proxy_object_type, &proxy_schema(entity)};
        }
        // A type no program knows is kept as a proxy whose data are its groups; but the types
        // the writer makes by default (view styles) are left out and made anew.
        const bool foreign = (!t.schema && !src.type.empty() && !default_schema(src.type)) ||
                             (t.schema && beyond_program(*t.schema, body));
        if (foreign) {
            bool entity = in_entities_ || entity_at < xd;
            t = {entity ? proxy_entity_type : proxy_object_type, &proxy_schema(entity)};
        }
        std::uint64_t handle = handle_at < xd ? DxfIn::hex(&all[handle_at]) : 0;
        // A handle is kept as it is, however large, as the records that refer to it name it so;
        // only one past 2^63 is treated as absent (the record gets a new one), so that the seed
        // after the largest handle still fits.
        if (handle >= (std::uint64_t{1} << 63)) handle = 0;
        r_.max_handle = std::max(r_.max_handle, handle);
        if (!t.schema) {
            ++r_.stats.records_left_out;
            if (handle) r_.dropped.insert(handle);
            return nullptr;
        }
        const std::size_t fields = t.schema->block.names.size();
        if (fields) FieldRoom::after = Fields::room_size(fields);
        auto rec = std::allocate_shared<Record>(records_, &arena_->memory);
        drawn_ = true;
        rec->fields.take_room(std::exchange(FieldRoom::at, nullptr), fields);
        rec->type = t.type;
        rec->name = foreign ? RecordName(src.type) : t.schema->name;
        rec->entity = t.schema->entity;
        rec->schema = t.schema;
        Common& c = rec->common;
        c.handle = handle;
        // The head: reactors, extension dictionary and owner.
        bool owner_seen = false;
        std::size_t specific = 0;  // where the type's own groups begin
        for (std::size_t i = 0; i < body.size(); ++i) {
            const Tag& x = body[i];
            if (x.code == 102 && x.text().starts_with('{')) {
                std::string_view group = x.text();
                std::size_t j = i + 1;
                for (; j < body.size() && !(body[j].code == 102 && is(body[j].text(), "}")); ++j) {
                    if (body[j].code == 330 && is(group, "{ACAD_REACTORS")) c.reactors.push_back(DxfIn::hex(&body[j]));
                    if (body[j].code == 360 && is(group, "{ACAD_XDICTIONARY")) c.xdict = DxfIn::hex(&body[j]);
                }
                i = j;
                continue;
            }
            if (x.code == 330 && !owner_seen) {
                c.owner = DxfIn::hex(&x);
                owner_seen = true;
                continue;
            }
            if (x.code == 100) {
                specific = i;
                break;
            }
        }
        if (!owner_seen) c.owner = default_owner;
        if (rec->entity) entity_common(rec, body, entity_at);
        // The type's own groups: after the entity or table entry subclass, or after the head.
        Tags own = body.subspan(specific);
        std::size_t from = specific;  // where `own` begins in `body`
        // Whether `own` begins with the groups of an entity's common part, and with its head behind.
        bool common = false, past_head = false;
        for (const auto& [m, at] : {std::pair<std::string_view, std::size_t>{"AcDbEntity", entity_at},
                                    std::pair<std::string_view, std::size_t>{"AcDbSymbolTableRecord", entry_at}}) {
            if (at >= xd) continue;  // the marker is not there at all
            // The first marker of `own`: the first of the record's unless that one lies before.
            std::size_t i = at >= from ? at - from : 0;
            if (at < from)
                while (i < own.size() && !(own[i].code == 100 && own[i].text() == m)) ++i;
            if (i == own.size()) continue;
            std::size_t j = i + 1;
            while (j < own.size() && own[j].code != 100) ++j;
            // An entity of a type no program knows with no subclass of its own (as written
            // here) holds its own groups after those of its common part.
            if (foreign && rec->entity && m == "AcDbEntity" && j == own.size()) {
                own = own.subspan(i + 1);
                from += i + 1;
                common = past_head = true;
                break;
            }
            own = own.subspan(j);
            from += j;
        }
        if (!markers) {
            own = body;
            common = rec->entity;
        }
        DxfIn in(r_, rec, own);
        if (xd < all.size()) in.xdata = all.subspan(xd);
        if (foreign) foreign_groups(*rec, src.type, own, common, past_head);
        else parse_groups(in, t.schema->dxf);
        if (xd < all.size()) r_.xdata.emplace_back(rec, all.subspan(xd));
        r_.note_head(*rec);
        r_.all.push_back(rec);
        return rec;
    }

    // The groups of a record of a type no program knows, without those of its head (which a
    // record without subclass markers keeps among them). With `common`, those of an entity's
    // common part too, which `entity_common` took from among them and the entity writes again.
    void foreign_groups(Record& rec, std::string_view type, Tags own, bool common, bool past_head) {
        std::vector<Tag> kept;
        // Groups from a subclass marker on hold no head: a 330 among them is the record's own.
        bool owner = past_head || (!own.empty() && own.front().code == 100);
        for (std::size_t i = 0; i < own.size(); ++i) {
            const Tag& x = own[i];
            if (x.code == 102 && x.text().starts_with('{')) {
                while (i < own.size() && !(own[i].code == 102 && is(own[i].text(), "}"))) ++i;
                continue;
            }
            if (x.code == 5 || x.code == 105) continue;
            if (common && std::find(std::begin(kCommonCodes), std::end(kCommonCodes), x.code) != std::end(kCommonCodes)) continue;
            if (x.code == 330 && !owner) {
                owner = true;
                continue;
            }
            kept.push_back(x);
        }
        set_foreign_groups(rec, type, kept);
    }

    // The groups `entity_common` reads, which DxfOut::entity writes again from what they gave.
    static constexpr int kCommonCodes[] = {6, 8, 48, 60, 62, 67, 284, 347, 370, 380, 390, 420, 440};

    // The entity groups of the AcDbEntity subclass (or of the whole record without subclasses).
    // `marker` is the place of the first subclass marker AcDbEntity in `body` (its size when there is none).
    void entity_common(const std::shared_ptr<Record>& rec, Tags body, std::size_t marker) {
        Tags head = body;
        bool bounded = false;  // whether another subclass follows the head
        if (const std::size_t i = marker; i < body.size()) {
            std::size_t j = i + 1;
            while (j < body.size() && body[j].code != 100) ++j;
            head = body.subspan(i + 1, j - i - 1);
            bounded = j < body.size();
        }
        Common& c = rec->common;
        // The last of each name group: the names are made once, where they are kept.
        const Tag* layer = nullptr;
        const Tag* ltype = nullptr;
        const Tag* book = nullptr;
        // The graphics: the binary groups right after their size group.
        std::vector<std::uint8_t>* graphics = nullptr;
        for (const Tag& t : head) {
            if (t.code != 310) graphics = nullptr;
            switch (t.code) {
                case 92:
                case 160:
                    // A head that runs into the type's own groups may hold one of another meaning.
                    if (!bounded) break;
                    c.graphics = std::vector<std::uint8_t>();
                    graphics = &*c.graphics;
                    break;
                case 310:
                    if (graphics) {
                        const std::string b = brivok_dxf::hex_bytes(t.str());
                        graphics->insert(graphics->end(), b.begin(), b.end());
                    }
                    break;
                case 8: layer = &t; break;
                case 6: {
                    const std::string read = t.value.is_text() ? std::string() : t.str();
                    const std::string_view lt = t.value.is_text() ? t.text() : std::string_view(read);
                    // Blanks about ByLayer or ByBlock still give the flag, unless a linetype has
                    // that very name.
                    const std::string_view bare = brivok_base::ascii::trim(lt, " ");
                    const bool named = bare.size() != lt.size() &&
                                       names_->names[static_cast<std::size_t>(Table::Ltype)].contains(upper(lt));
                    if (!named && brivok_base::ascii::iequals(bare, "BYLAYER")) c.ltype_flags = 0;
                    else if (!named && brivok_base::ascii::iequals(bare, "BYBLOCK")) c.ltype_flags = 1;
                    else ltype = &t;
                    break;
                }
                case 62: {
                    std::int64_t v = t.i64();
                    c.color.index = static_cast<std::int16_t>(v < 0 ? -v : v);
                    if (c.color.index > 257) c.color.index = 256;
                    break;
                }
                case 420: c.color.set_rgb(static_cast<std::uint32_t>(t.i64()) & 0xFFFFFF); break;
                case 430: book = &t; break;
                case 440: c.color.set_transparency(static_cast<std::int32_t>(t.i64())); break;
                case 370: c.lineweight = static_cast<std::int16_t>(t.i64()); break;
                case 48: {
                    double s = t.f64();
                    c.ltype_scale = std::isfinite(s) ? s : 1.0;
                    break;
                }
                case 60: c.invisible = static_cast<std::int16_t>(t.i64() != 0); break;
                case 390:
                    c.set_plotstyle(DxfIn::hex(&t));
                    c.plotstyle_flags = c.plotstyle() ? 3 : 0;
                    break;
                // ByBlock, which no plot style object stands for.
                case 380:
                    if (t.i64() == 1 && c.plotstyle_flags != 3) c.plotstyle_flags = 1;
                    break;
                case 347:
                    c.set_material(DxfIn::hex(&t));
                    c.material_flags = c.material() ? 3 : 0;
                    break;
                case 284: c.shadow = static_cast<std::uint8_t>(t.i64()); break;
                case 67: c.entmode = t.i64() ? 1 : 2; break;
                default: break;
            }
        }
        r_.entity_names.push_back({rec.get(), layer ? kept_name(*layer) : nullptr,
                                   ltype ? kept_name(*ltype) : nullptr});
        // A colour book's colour is a true colour with its names.
        if (book && c.color.rgb()) {
            const std::string names = book->str();
            if (!brivok_base::ascii::trim(names, " ").empty()) r_.color_books.emplace_back(rec, names);
        }
    }

    // The text of a name group as kept once in the reading (null when empty).
    const std::string* kept_name(const Tag& t) {
        std::string made;
        const std::string_view s = t.value.is_text() || t.value.is_binary() ? t.text() : std::string_view(made = t.str());
        if (s.empty()) return nullptr;
        const std::string*& recent = recent_names_[short_text_slot(s)];
        if (recent && same_text(*recent, s)) return recent;
        auto it = kept_names_.find(s);
        if (it == kept_names_.end()) {
            const std::string& kept = r_.entity_name_texts.emplace_back(s);
            it = kept_names_.emplace(kept, &kept).first;
        }
        return recent = it->second;
    }

    // ---- TABLES ----

    // What reading a record of the TABLES section found, to be filed in file order.
    struct TableRecord {
        std::shared_ptr<Record> rec;
        std::string table;  // the table of a control record, the type of an entry
        std::string key;    // an entry's name in upper case
        bool control = false;
    };

    // Reads one record of the TABLES section into this reader's lists; `out.rec` stays null for
    // one that files nothing.
    void table_record(const brivok_dxf::Record& src, TableRecord& out) {
        if (is(src.type, "TABLE")) {
            std::string table;
            for (const Tag& t : src.tags)
                if (t.code == 2) {
                    table = t.str();
                    break;
                }
            std::uint16_t ct = control_type(table);
            if (!ct) return;
            auto rec = std::make_shared<Record>();
            rec->type = ct;
            rec->schema = schema_for_type(ct);
            rec->name = rec->schema->name;
            rec->fields.resize(rec->schema->block.names.size());
            bool in_xdict = false;
            for (const Tag& t : src.tags) {
                if (t.code == 5) rec->common.handle = DxfIn::hex(&t);
                if (t.code == 102) in_xdict = is(t.text(), "{ACAD_XDICTIONARY");
                if (t.code == 360 && in_xdict) rec->common.xdict = DxfIn::hex(&t);
            }
            r_.max_handle = std::max(r_.max_handle, rec->common.handle);
            for (std::size_t i = 0; i < src.tags.size(); ++i)
                if (src.tags[i].code == 1001) {
                    r_.xdata.emplace_back(rec, src.tags.subspan(i));
                    break;
                }
            r_.note_head(*rec);
            r_.all.push_back(rec);
            out = {std::move(rec), std::move(table), {}, true};
            return;
        }
        if (!table_of(src.type)) return;
        auto rec = record(src);
        if (!rec) return;
        const Tag* name = DxfIn::find(2, src.tags);
        out = {std::move(rec), std::string(src.type), upper(name ? name->str() : std::string()), false};
    }

    // What the records of a TABLES section gave, to be filed (`file`).
    struct TablesRead {
        std::vector<TableRecord> found;
        std::array<std::size_t, static_cast<std::size_t>(Table::Count)> entries{};  // of each table
    };

    // A long section's records are read side by side, each run into a reader of its own, as the
    // entities are (`entity_runs`); what they found is left to be filed in file order.
    TablesRead tables(std::span<const Tags> pieces, std::vector<std::vector<std::uint32_t>> heads) {
        const RecordRun recs(pieces, std::move(heads));
        const std::size_t n = recs.size();
        TablesRead out;
        std::vector<TableRecord>& found = out.found;
        found.resize(n);
        // A table entry costs more than most entities: runs of a thousand are worth a reader.
        const std::size_t parts = n < 8192 ? 1 : std::min(4 * brivok_base::hardware_threads(), n / 1024);
        using Counts = std::array<std::size_t, static_cast<std::size_t>(Table::Count)>;
        Counts& entries = out.entries;
        if (parts < 2) {
            const HoldersLater later;  // as in `entity_run`
            for (std::size_t i = 0; i < n; ++i) table_record(recs[i], found[i]);
        } else {
            std::vector<Counts> counts(parts);
            in_readers(parts, [&](Reading& reading, std::size_t k) {
                Counts c{};  // kept to the part until it ends: side by side, neighbouring counts share a line
                const HoldersLater later;  // as in `entity_run`
                for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) {
                    reading.table_record(recs[i], found[i]);
                    if (found[i].rec && !found[i].control) ++c[static_cast<std::size_t>(*table_of(found[i].table))];
                }
                counts[k] = c;
            });
            for (const Counts& c : counts)
                for (std::size_t t = 0; t < c.size(); ++t) entries[t] += c[t];
        }
        return out;
    }

    // Files the entries and control records of a TABLES section in file order.
    void file(TablesRead&& read) {
        const auto& entries = read.entries;
        // A long table's names are filed into room made for all of them, not grown step by step.
        for (std::size_t t = 0; t < entries.size(); ++t)
            if (entries[t] > 0) r_.names[t].reserve(r_.names[t].size() + entries[t]);
        // Entries come table by table: each table is looked up once for a row of its entries.
        std::string_view last;
        DxfReader::TableData* data = nullptr;
        std::unordered_map<std::string, std::uint64_t>* names = nullptr;
        for (TableRecord& f : read.found) {
            if (!f.rec) continue;
            if (f.control) {
                r_.tables[f.table].control = std::move(f.rec);
                continue;
            }
            if (!data || f.table != last) {
                data = &r_.tables[f.table];
                names = &r_.names[static_cast<std::size_t>(*table_of(f.table))];
                last = f.table;
            }
            names->emplace(std::move(f.key), f.rec->common.handle);
            data->entries.push_back(std::move(f.rec));
        }
    }

    // ---- BLOCKS and ENTITIES ----

    // The entities of a run of records, with the children of POLYLINE and INSERT given to them.
    void entities(std::span<const Tags> pieces, std::uint64_t owner, std::vector<std::vector<std::uint32_t>> heads = {}) {
        const RecordRun recs(pieces, std::move(heads));
        PiecesLeft left(release_, recs, pieces);
        in_entities_ = true;
        entity_runs(recs, owner, left);
        in_entities_ = false;
    }

    static bool is_child(std::string_view type) { return is(type, "VERTEX") || is(type, "ATTRIB") || is(type, "SEQEND"); }

    // The records of a long run are independent but for the children that follow their parent:
    // runs that begin at a record other than a child are read side by side, each into a reader
    // of its own, and what they gathered is joined in file order, as one reading would leave it.
    void entity_runs(const RecordRun& recs, std::uint64_t owner, PiecesLeft& left) {
        const std::size_t n = recs.size();
        // Records differ much in their cost, and the other threads wait for the last run: many
        // short runs per thread, so that the wait is short.
        const std::size_t parts = current_block_ ? 1 : std::min(16 * brivok_base::hardware_threads(), n / 4096);
        if (parts < 2) {
            const std::size_t views = r_.xdata.size();
            entity_run(recs, 0, n, owner);
            left.read(0, n, r_.xdata.size() != views);
            return;
        }
        std::vector<std::size_t> cut(parts + 1, n);
        cut[0] = 0;
        for (std::size_t k = 1; k < parts; ++k) {
            std::size_t at = std::max(cut[k - 1], n * k / parts);
            while (at < n && is_child(recs[at].type)) ++at;
            cut[k] = at;
        }
        in_readers(parts, [&](Reading& reading, std::size_t k) {
            reading.in_entities_ = true;
            // A run's lists hold at most one entry a record: made once rather than grown, which
            // would move every entry made so far again and again.
            const std::size_t records = cut[k + 1] - cut[k];
            reading.r_.all.reserve(records);
            reading.r_.top.reserve(records);
            reading.r_.heads.reserve_more(records);
            reading.r_.entity_names.reserve_more(records);
            reading.entity_run(recs, cut[k], cut[k + 1], owner);
            left.read(cut[k], cut[k + 1], !reading.r_.xdata.empty());
        });
    }

    // `read(reading, k)` for k < parts side by side, each into a reader of its own, the parts
    // taken by the next free thread; what they gathered is then joined in their order, as one
    // reading would leave it. A failure is that of the first part that failed, as one reading
    // would meet it first.
    template <class Read>
    void in_readers(std::size_t parts, Read&& read) {
        std::vector<std::unique_ptr<DxfReader>> readers(parts);
        std::vector<std::exception_ptr> failed(parts);
        std::mutex families;  // `r_.children`, which each part's families join as it ends
        brivok_base::parallel_each(parts, [&](std::size_t k) {
            try {
                readers[k] = std::make_unique<DxfReader>();
                DxfReader& part = *readers[k];
                part.release = r_.release;
                Reading reading(part, source_);
                read(reading, k);
                // The part is read: no record is drawn from its arena again.
                if (auto* room = dynamic_cast<RunRoom*>(source_.get()); room && reading.drawn_)
                    room->take_rest_of(reading.arena_->memory);
                // Families are looked up by their parent only, each in one part: joined in any
                // order, as the parts end, rather than one part after another in the joining.
                if (!part.children.empty()) {
                    const std::scoped_lock lock(families);
                    r_.children.merge(part.children);
                }
            } catch (...) {
                failed[k] = std::current_exception();
            }
        });
        for (const std::exception_ptr& e : failed)
            if (e) std::rethrow_exception(e);
        join(readers);
    }

    // What the readers of runs gathered, in their order, after what this one holds. The room
    // of each list is made first, the pages of all of them faulted in together in short slices on
    // every core (a list on a thread of its own waits for the longest); then every reader's part
    // of every list is moved to its place side by side, beside the joining of the rest. The
    // entities' names, the longest list, keep the parts' runs as they are.
    void join(std::vector<std::unique_ptr<DxfReader>>& parts) {
        std::vector<std::function<void()>> lists_moves[4];
        std::vector<std::pair<std::byte*, std::size_t>> fresh;  // rooms whose pages are to be made present
        std::vector<std::function<void()>> fills;              // each list grown into its room
        auto room = [&](std::vector<std::function<void()>>& moves, auto& to, auto member) {
            using List = std::remove_reference_t<decltype(to)>;
            const std::size_t was = to.size();
            std::size_t total = 0;
            for (auto& part : parts) total += ((*part).*member).size();
            if (total == 0) return;
            std::shared_ptr<List> old;
            if (to.capacity() < was + total) {
                // Growing would move what the list holds on one thread: the list is made anew, and
                // what it held is moved there side by side with the parts. With room to spare for
                // the records read and made after.
                old = std::make_shared<List>(std::move(to));
                to = List();
                to.reserve(was + total + (was + total) / 8);
            }
            const std::size_t unmade = old ? 0 : was;  // the first place whose page may be fresh
            fresh.emplace_back(reinterpret_cast<std::byte*>(to.data() + unmade),
                               (was + total - unmade) * sizeof(typename List::value_type));
            fills.emplace_back([&moves, &to, &parts, member, old, was, total] {
                to.resize(was + total);
                constexpr std::size_t step = 65536;
                if (old)
                    for (std::size_t from = 0; from < was; from += step)
                        moves.emplace_back([&to, old, from, n = std::min(step, was - from)] {
                            const auto first = old->begin() + static_cast<std::ptrdiff_t>(from);
                            std::move(first, first + static_cast<std::ptrdiff_t>(n), to.begin() + static_cast<std::ptrdiff_t>(from));
                        });
                std::size_t at = was;
                for (auto& part : parts) {
                    List& list = (*part).*member;
                    if (list.empty()) continue;
                    moves.emplace_back([&to, &list, at] {
                        std::move(list.begin(), list.end(), to.begin() + static_cast<std::ptrdiff_t>(at));
                        List().swap(list);
                    });
                    at += list.size();
                }
            });
        };
        room(lists_moves[0], r_.all, &DxfReader::all);
        room(lists_moves[1], r_.top, &DxfReader::top);
        room(lists_moves[2], r_.xdata, &DxfReader::xdata);
        room(lists_moves[3], r_.refs, &DxfReader::refs);
        constexpr std::size_t slice = std::size_t{1} << 20;
        std::vector<std::pair<std::byte*, std::size_t>> slices;
        for (const auto& [at, bytes] : fresh)
            for (std::size_t from = 0; from < bytes; from += slice)
                slices.emplace_back(at + from, std::min(slice, bytes - from));
        // The rest beside the pages, in one task (the families were joined as their parts ended).
        auto rest = [&] {
            for (auto& part : parts) {
                r_.max_handle = std::max(r_.max_handle, part->max_handle);
                r_.heads_whole = r_.heads_whole && part->heads_whole;
                r_.stats.records_left_out += part->stats.records_left_out;
                r_.dropped.insert(part->dropped.begin(), part->dropped.end());
                std::move(part->kept_fits.begin(), part->kept_fits.end(), std::back_inserter(r_.kept_fits));
                std::move(part->kept_shape_names.begin(), part->kept_shape_names.end(),
                          std::back_inserter(r_.kept_shape_names));
                std::move(part->color_books.begin(), part->color_books.end(), std::back_inserter(r_.color_books));
            }
        };
        brivok_base::parallel_each(slices.size() + 2, [&](std::size_t k) {
            if (k == 0) rest();
            else if (k == 1)
                for (auto& part : parts) {
                    // Kept in the parts' runs.
                    r_.entity_names.append(std::move(part->entity_names));
                    r_.entity_name_texts.splice(r_.entity_name_texts.end(), part->entity_name_texts);
                    r_.heads.append(std::move(part->heads));
                }
            else
                brivok_base::populate_pages_here(slices[k - 2].first, slices[k - 2].second);
        });
        brivok_base::parallel_each(fills.size(), [&](std::size_t k) { fills[k](); });
        std::vector<std::function<void()>> moves;
        for (auto& list : lists_moves) std::move(list.begin(), list.end(), std::back_inserter(moves));
        brivok_base::parallel_each(moves.size(), [&](std::size_t k) { moves[k](); });
    }

    void entity_run(const RecordRun& recs, std::size_t from, std::size_t to, std::uint64_t owner) {
        // Each record made copies the arena's allocator a few times over: the arena's count of its
        // holders is changed once at the end, not at every copy (a locked step each). Meanwhile
        // the reading's own allocator holds the arena, and the records made here are reached
        // through this reading only, so none goes before the count is made.
        const HoldersLater later;
        std::shared_ptr<Record> parent;
        bool attribs = false;
        for (std::size_t i = from; i < to; ++i) {
            const auto& src = recs[i];
            std::string_view type = src.type;
            bool child = is_child(type);
            if (child && parent) {
                if (!attribs && is(type, "ATTRIB")) continue;
                auto rec = record(src, parent->type, parent->common.handle);
                if (!rec) continue;
                rec->common.owner = parent->common.handle;
                r_.children[parent.get()].push_back(rec);
                if (is(type, "SEQEND")) parent.reset();
                continue;
            }
            if (child) {
                ++r_.stats.records_left_out;  // a child without its parent
                continue;
            }
            auto rec = record(src, 0, owner);
            parent.reset();
            if (!rec) continue;
            if (!rec->common.owner) rec->common.owner = owner;
            if (current_block_) current_block_->entities.push_back(rec);
            const std::string_view name = rec->name;  // compared by length first
            if (is(name, "POLYLINE")) parent = rec;
            if (is(name, "INSERT") || is(name, "MINSERT")) {
                attribs = DxfIn::find(66, src.tags) && DxfIn::find(66, src.tags)->i64() != 0;
                if (attribs) parent = rec;
            }
            r_.top.push_back(std::move(rec));  // no count taken and given back for each entity
        }
    }

    void blocks(std::span<const Tags> pieces, std::vector<std::vector<std::uint32_t>> heads) {
        const RecordRun recs(pieces, std::move(heads));
        PiecesLeft left(release_, recs, pieces);
        in_entities_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{in_entities_};
        // Blocks are read side by side in runs that begin at a BLOCK record, as the entities are
        // (`entity_runs`); their definitions are then taken in file order.
        const std::size_t n = recs.size();
        const std::size_t parts = n < 8192 ? 1 : std::min(16 * brivok_base::hardware_threads(), n / 2048);
        if (parts < 2) {
            std::vector<std::pair<std::uint64_t, BlockDef>> defs;
            const std::size_t views = r_.xdata.size();
            block_run(recs, 0, n, defs);
            left.read(0, n, r_.xdata.size() != views);
            r_.blocks.reserve(r_.blocks.size() + defs.size());
            take_blocks(defs);
            return;
        }
        // Each run begins at a BLOCK record, the first from its share of the records on; the
        // records are looked at only there (each look at a record's type is a far load).
        std::vector<std::size_t> cut(parts + 1, n);
        cut[0] = 0;
        for (std::size_t k = 1; k < parts; ++k) {
            std::size_t at = std::max(cut[k - 1], n * k / parts);
            while (at < n && !is(recs[at].type, "BLOCK")) ++at;
            cut[k] = at;
        }
        std::vector<std::vector<std::pair<std::uint64_t, BlockDef>>> defs(parts);
        in_readers(parts, [&](Reading& reading, std::size_t k) {
            reading.names_ = &r_;
            reading.filed_ = filed_;
            reading.in_entities_ = true;
            reading.block_run(recs, cut[k], cut[k + 1], defs[k]);
            left.read(cut[k], cut[k + 1], !reading.r_.xdata.empty());
        });
        std::size_t all = 0;
        for (const auto& part : defs) all += part.size();
        r_.blocks.reserve(r_.blocks.size() + all);
        for (std::size_t k = 0; k < parts; ++k) take_blocks(defs[k]);
    }

    // The blocks of records [from, to), each with its block record's handle.
    void block_run(const RecordRun& recs, std::size_t from, std::size_t to,
                   std::vector<std::pair<std::uint64_t, BlockDef>>& defs) {
        const HoldersLater later;  // as in `entity_run`
        // Each record is asked for once here: one made from its noted place is made anew each time.
        for (std::size_t i = from; i < to; ++i) {
            const brivok_dxf::Record src = recs[i];
            if (!is(src.type, "BLOCK")) continue;
            std::size_t end = i + 1;
            brivok_dxf::Record last;  // the record at `end`, where `end` < `to`
            for (; end < to; ++end) {
                last = recs[end];
                if (is(last.type, "ENDBLK") || is(last.type, "BLOCK")) break;
            }
            auto begin = record(src);
            if (!begin) continue;
            BlockDef def;
            def.begin = begin;
            const Tags bt = src.tags;
            for (const Tag& t : bt) {
                switch (t.code) {
                    case 2: if (def.name.empty()) def.name = t.str(); break;
                    case 70: def.flags = t.i64(); break;
                    case 10: def.base.x = t.f64(); break;
                    case 20: def.base.y = t.f64(); break;
                    case 30: def.base.z = t.f64(); break;
                    case 1: def.xref_path = t.str(); break;
                    case 4: def.description = caret_decoded(t.str()); break;
                    default: break;
                }
            }
            std::uint64_t br = begin->common.owner;
            if (!br) {
                if (filed_) filed_->wait(false);
                br = names_->name_lookup(Table::Block, def.name);
            }
            begin->common.owner = br;
            current_block_ = &def;
            entity_run(recs, i + 1, end, br);
            current_block_ = nullptr;
            if (end < to && is(last.type, "ENDBLK")) {
                def.end = record(last, 0, br);
                if (def.end) def.end->common.owner = br;
                i = end;
            } else {
                i = end - 1;
            }
            defs.emplace_back(br, std::move(def));
        }
    }

    // The first definition of a block record is its own; the others have none. Each is looked up
    // once, in the map the caller made room in for all of them (a smaller reserve here would
    // shrink it again).
    void take_blocks(std::vector<std::pair<std::uint64_t, BlockDef>>& defs) {
        for (auto& [br, def] : defs) {
            if (!br) {
                r_.orphan_blocks.push_back(std::move(def));
                continue;
            }
            auto [at, made] = r_.blocks.try_emplace(br);
            if (made) at->second = std::move(def);
            else r_.orphan_blocks.push_back(std::move(def));
        }
    }

    // ---- OBJECTS ----

    void objects(Tags tags) {
        // A cell style map is a record of its own in DWG up to R2007; from R2010 its table style
        // takes it in. Both are kept, and the writer drops the record for the later releases.
        std::unordered_map<std::uint64_t, Tags> cell_style_maps;
        for (const auto& src : brivok_dxf::records(tags)) {
            // An entity here belongs to the object that owns it, not to a space.
            if (auto rec = record(src); rec && rec->entity) rec->common.entmode = 0;
            if (src.type != "CELLSTYLEMAP") continue;
            std::uint64_t h = DxfIn::hex(DxfIn::find(5, src.tags));
            if (h && !cell_style_maps.contains(h)) cell_style_maps.emplace(h, src.tags);
        }
        if (!cell_style_maps.empty()) fold_cell_style_maps(cell_style_maps);
    }

    // Each table style whose extension dictionary names a cell style map takes that map's cell
    // styles. Maps no style names stay records only.
    void fold_cell_style_maps(std::unordered_map<std::uint64_t, Tags>& maps) {
        std::unordered_map<std::uint64_t, const Record*> dictionaries;
        for (const auto& rec : r_.all)
            if (rec->name == "DICTIONARY") dictionaries.emplace(rec->common.handle, rec.get());
        for (const auto& rec : r_.all) {
            if (rec->name != "TABLESTYLE" || !rec->common.xdict || !rec->schema) continue;
            auto d = dictionaries.find(rec->common.xdict);
            if (d == dictionaries.end()) continue;
            std::uint64_t target = 0;
            for (auto item : fv(*d->second, "items").items())
                if (item.size() > 1 && item[0].text() == "ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP")
                    target = item[1].handle();
            auto m = maps.find(target);
            if (!target || m == maps.end()) continue;
            Tags groups = m->second;
            for (std::size_t i = 0; i < groups.size(); ++i)
                if (groups[i].code == 100 && groups[i].text() == "AcDbCellStyleMap") {
                    groups = groups.subspan(i + 1);
                    break;
                }
            // The styles made from the rows go, with the text style names they were to take.
            auto styles = static_cast<std::size_t>(rec->schema->slot("styles"));
            std::erase_if(r_.refs, [&rec, styles](const NameRef& ref) {
                return ref.rec == rec && !ref.path.empty() && ref.path[0] == styles;
            });
            DxfIn in(r_, rec, groups);
            tablestyle_cell_styles_in(in, groups);
            maps.erase(m);
        }
    }

    BlockDef* current_block_ = nullptr;
    bool in_entities_ = false;  // reading the ENTITIES or BLOCKS section
    // The names kept in r_.entity_name_texts.
    std::unordered_map<std::string_view, const std::string*> kept_names_;
    // Names met lately, by `short_text_slot`, looked at before the map: a drawing's entities share
    // a few dozen layers, and the map hashes the whole text at every entity.
    std::array<const std::string*, 256> recent_names_{};
    const DxfReader* names_ = &r_;  // where table entries are looked up by name
    // Set once the entries looked up there are filed, while they are being filed beside.
    std::atomic<bool>* filed_ = nullptr;
};

}  // namespace

}  // namespace brivok_dwg::internal

namespace brivok_dwg::internal {

namespace {

// Lets go of what a reading gathered, on every core: its lists in runs, its blocks and the
// children of its parents bucket by bucket. The records stay held by the document.
void drop_reading(DxfReader& r) {
    std::vector<std::function<void()>> tasks;
    const std::size_t threads = brivok_base::hardware_threads();
    auto runs_of = [&](auto& list) {
        const std::size_t n = list.size(), parts = std::max<std::size_t>(1, std::min(threads, n / 16384));
        for (std::size_t k = 0; k < parts && n > 0; ++k)
            tasks.emplace_back([&list, from = n * k / parts, to = n * (k + 1) / parts] {
                for (std::size_t i = from; i < to; ++i) list[i] = {};
            });
    };
    auto buckets_of = [&](auto& map) {
        const std::size_t n = map.bucket_count(), parts = std::max<std::size_t>(1, std::min(threads, n / 4096));
        for (std::size_t k = 0; k < parts && !map.empty(); ++k)
            tasks.emplace_back([&map, from = n * k / parts, to = n * (k + 1) / parts] {
                for (std::size_t b = from; b < to; ++b)
                    for (auto it = map.begin(b); it != map.end(b); ++it) it->second = {};
            });
    };
    runs_of(r.all);
    runs_of(r.top);
    for (auto& run : r.entity_names.runs()) runs_of(run);
    runs_of(r.refs);
    runs_of(r.xdata);
    buckets_of(r.blocks);
    buckets_of(r.children);
    brivok_base::parallel_each(tasks.size(), [&](std::size_t k) { tasks[k](); });
    // The entities' names are in as many runs as were read: those go side by side too.
    auto& names = r.entity_names.runs();
    brivok_base::parallel_each(names.size(), [&](std::size_t k) { std::vector<DxfReader::EntityNames>().swap(names[k]); });
    for (auto* list : {&r.all, &r.top}) std::vector<std::shared_ptr<Record>>().swap(*list);
    RunList<DxfReader::EntityNames>().swap(r.entity_names);
    r.entity_name_texts.clear();
    std::vector<NameRef>().swap(r.refs);
    decltype(r.xdata)().swap(r.xdata);
    r.blocks.clear();
    r.children.clear();
}

}  // namespace

void let_run_go(brivok_dxf::TagList& list) noexcept {
    if (lending_to) lending_to->take(list);
    else brivok_dxf::TagList().swap(list);
}

std::expected<DxfRead, std::string> read_dxf(std::span<const std::uint8_t> bytes) {
    auto tags = brivok_dxf::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!tags) return std::unexpected(tags.error().message());
    return read_dxf_tags(*tags);
}

std::expected<DxfRead, std::string> read_dxf_tags(std::span<const brivok_dxf::Tag> tags) {
    return read_dxf_runs(std::span<const Tags>(&tags, 1));
}

namespace {

// The reading and the copies of sections it joined are held apart from the document it makes:
// once it is complete they are spent, and the taker lets them go. The room the runs lent, held
// by the records drawn from it, is held here too for `pages_given_back`.
struct RunsSpent {
    DxfReader reader;
    std::deque<brivok_dxf::TagList> joined;
    std::shared_ptr<RunRoom> room;
    ~RunsSpent() {
        // Without the memory for the side by side release, the lists go as they are.
        try {
            drop_reading(reader);
        } catch (...) {
        }
    }
};
// Tells a reading of runs by its deleter.
struct RunsSpentDeleter {
    void operator()(RunsSpent* s) const noexcept { delete s; }
};

}  // namespace

void leave_for_good(std::shared_ptr<void> held) noexcept {
    // Kept where no end of the process frees it: its records may read as zeros by then.
    static std::mutex guard;
    static auto* kept = new (std::nothrow) std::vector<std::shared_ptr<void>>();
    try {
        const std::scoped_lock lock(guard);
        if (kept) kept->push_back(std::move(held));
    } catch (...) {
        // Without the memory to hold it, it goes with its last other holder, record by record:
        // the pages given back afterwards are then only those the room itself still holds.
    }
}

std::shared_ptr<void> pages_given_back(const DxfRead& read) {
    if (std::get_deleter<RunsSpentDeleter>(read.spent) == nullptr) return nullptr;
    std::shared_ptr<RunRoom> room = static_cast<const RunsSpent*>(read.spent.get())->room;
    if (!room) return nullptr;
    try {
        return std::shared_ptr<void>(room.get(), [room](void*) mutable { room->give_back(); });
    } catch (...) {
        return nullptr;
    }
}

std::expected<DxfRead, std::string> read_dxf_runs(std::span<const Tags> runs) { return read_dxf_runs(runs, nullptr); }

namespace {

// `read_dxf_runs` of runs whose sections are `secs`, or are to be found when `find`.
std::expected<DxfRead, std::string> read_sections(std::span<const Tags> runs, std::vector<RunSection> secs,
                                                  const LetRunGo& let_go, bool find) {
    std::size_t groups = 0;
    for (const Tags run : runs) groups += run.size();
    // What the tokenizer refuses in text: no groups at all, or more than it reads.
    if (groups == 0) return std::unexpected(brivok_dxf::DxfError::not_dxf().message());
    if (groups > brivok_dxf::default_group_limit)
        return std::unexpected(brivok_dxf::DxfError::too_large(groups, brivok_dxf::default_group_limit).message());
    if (find) secs = run_sections(runs);
    auto spent = std::shared_ptr<RunsSpent>(new RunsSpent, RunsSpentDeleter{});
    DxfReader& r = spent->reader;
    // The runs let go lend their room to the records read after them.
    auto room = let_go ? std::make_shared<RunRoom>() : nullptr;
    spent->room = room;
    Reading(r, room).run(runs, std::move(secs), spent->joined, let_go ? &let_go : nullptr, room.get());
    if (room) room->close();
    complete(r);
    // Completion matches records by their names as read; the texts become the file's after it.
    guard_escapes(r.doc);
    DxfRead out{std::move(r.doc), r.stats, std::move(spent)};
    return out;
}

}  // namespace

std::expected<DxfRead, std::string> read_dxf_runs(std::span<const Tags> runs, const LetRunGo& let_go) {
    return read_sections(runs, {}, let_go, true);
}

std::expected<DxfRead, std::string> read_dxf_runs(std::span<const std::span<Tag>> runs, const LetRunGo& let_go,
                                                  const Codec::ReadBack& read_back) {
    std::vector<Tags> cut;
    std::vector<RunSection> secs = run_sections(runs, read_back, cut);
    return read_sections(cut, std::move(secs), let_go, false);
}

}  // namespace brivok_dwg::internal
