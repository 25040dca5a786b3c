#include "dwg/bridge.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/crew.hpp"
#include "base/file.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "base/quote.hpp"
#include "base/utf8.hpp"
#include "dwg/codec.hpp"
#include "dwg/document.hpp"
#include "dwg/error.hpp"
#include "dwg/internal/drop.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dxf/codepage.hpp"
#include "dxf/group_code.hpp"

namespace brivok_dwg {

bool is_dwg(std::span<const std::uint8_t> b) {
    auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    return b.size() >= 7 && b[0] == 'A' && b[1] == 'C' && b[2] == '1' && b[3] == '0' &&
           digit(b[4]) && digit(b[5]);
}

std::string mb(std::uint64_t bytes) {
    double m = static_cast<double>(bytes) / 1048576.0;
    if (m < 100) return fmt::format("{:.1f} MB", m);
    return fmt::format("{} MB", std::llround(m));
}

std::string unsupported(std::string_view version) {
    std::string years;
    for (Release r : all_releases) {
        if (!years.empty()) years += ", ";
        years += release_year(r);
    }
    return fmt::format("DWG version `{}` can't be written (Brivok writes {})", brivok_base::quote::text(version), years);
}

std::expected<void, std::string> CappedWriter::write_all(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    if (hit_ || data.size() > limit_ || bytes_.size() > limit_ - data.size()) {
        hit_ = true;
        return std::unexpected(err::size_limit_reached());
    }
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return {};
}

namespace {

// The bytes a text's reading back may change: those of line breaks, of escapes and of all but
// ASCII.
constexpr auto changing = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t c = 0x80; c < 256; ++c) t[c] = 1;
    t['\r'] = t['\n'] = t['\\'] = 1;
    return t;
}();

// `read_back_one` of a group it could not pass over as it is: a text here holds some byte that
// reading back may change.
bool read_back_changing(brivok_dxf::Tag& t, std::string& scratch) {
    using brivok_dxf::ValueKind;
    brivok_dxf::Value& v = t.value;
    switch (brivok_dxf::kind_of(t.code)) {
    case ValueKind::Text: {
        if (!v.is_text()) {
            // A number in a text group reads back as its digits, binary data as its hex text.
            scratch.clear();
            v.append_str(scratch);
            v.set_text(scratch);
        }
        // Written as text, an ill-formed byte becomes U+FFFD; groups must not carry it on.
        if (!brivok_base::utf8::valid(v.text())) v.set_text(brivok_base::utf8::lossy(v.text()));
        std::string_view text = v.text();
        bool line_break = false, backslash = false;
        for (char c : text) {
            line_break |= c == '\r' || c == '\n';
            backslash |= c == '\\';
        }
        if (!line_break && !(backslash && brivok_dxf::has_unicode_escape(text))) return t.code == 0 && text == "EOF";
        scratch.assign(text);
        std::replace(scratch.begin(), scratch.end(), '\r', ' ');
        std::replace(scratch.begin(), scratch.end(), '\n', ' ');
        v.set_text(brivok_dxf::has_unicode_escape(scratch) ? brivok_dxf::unescape_unicode(scratch) : scratch);
        break;
    }
    case ValueKind::Real:
        if (!v.is_real() || !std::isfinite(v.real())) v.set_real(v.as_f64());
        break;
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
        if (!v.is_int()) v.set_integer(v.as_i64());
        break;
    case ValueKind::Bool:
        if (!v.is_bool()) v.set_boolean(v.as_i64() != 0);
        break;
    case ValueKind::Binary:
        if (!v.is_binary()) {
            scratch.clear();
            v.append_str(scratch);
            v.set_binary(brivok_base::ascii::trim(scratch));
        }
        break;
    }
    return false;
}

// The variant each kind of value reads back as.
constexpr brivok_dxf::Value::Type read_as[] = {
    brivok_dxf::Value::Text, brivok_dxf::Value::Real, brivok_dxf::Value::Int, brivok_dxf::Value::Int,
    brivok_dxf::Value::Int,  brivok_dxf::Value::Bool, brivok_dxf::Value::Binary};
static_assert(std::size(read_as) == static_cast<std::size_t>(brivok_dxf::ValueKind::Binary) + 1);

// `read_back` of one group; true when it is the 0 EOF that ends the list. Nearly every group
// already holds what it reads back as: that is told without a jump on its kind, which the
// mixed kinds of a list would mispredict group after group.
inline bool read_back_one(brivok_dxf::Tag& t, std::string& scratch) {
    const brivok_dxf::Value& v = t.value;
    const std::string_view text = v.text();  // empty but for texts and binary data
    std::uint8_t any = 0;
    for (const char c : text) any |= changing[static_cast<unsigned char>(c)];
    // `real()` is 0 but for reals.
    const bool as_is = v.type() == read_as[static_cast<std::size_t>(brivok_dxf::kind_of(t.code))] && !any &&
                       std::isfinite(v.real());
    if (as_is) [[likely]]
        return t.code == 0 && text == "EOF";
    return read_back_changing(t, scratch);
}

// `read_back` of groups [from, to); returns where the first 0 EOF among them is, `to` if none.
std::size_t read_back_run(std::span<brivok_dxf::Tag> tags, std::size_t from, std::size_t to) {
    std::string scratch;
    for (std::size_t i = from; i < to; ++i)
        if (read_back_one(tags[i], scratch)) return i;
    return to;
}

}  // namespace

std::expected<void, std::string> CappedTags::put(std::span<brivok_dxf::Tag> tags) {
    if (tags.empty()) return {};
    const Prepared p = prepare(tags);
    if (hit_ || p.cost > limit_ || size_ > limit_ - p.cost) {
        hit_ = true;
        return std::unexpected(err::size_limit_reached());
    }
    if (p.eof != SIZE_MAX && eof_ == SIZE_MAX) eof_ = tags_.size() + p.eof;
    tags_.insert(tags_.end(), std::make_move_iterator(tags.begin()), std::make_move_iterator(tags.end()));
    size_ += p.cost;
    return {};
}

std::expected<void, std::string> CappedTags::put_runs(std::span<brivok_dxf::TagList> runs) {
    // The outcome of putting each run in turn: the runs pass the limit together or not at all.
    // Each group read back once counted, while it is at hand.
    std::vector<Prepared> prepared(runs.size());
    brivok_base::parallel_each(runs.size(), [&](std::size_t k) { prepared[k] = prepare(runs[k]); });
    return put_prepared(runs, prepared);
}

TagSink::Prepared CappedTags::prepare(std::span<brivok_dxf::Tag> run) const {
    std::string scratch;
    Prepared p;
    for (std::size_t i = 0; i < run.size(); ++i) {
        brivok_dxf::Tag& t = run[i];
        p.cost += cost(t);
        if (reading_back_ && read_back_one(t, scratch) && p.eof == SIZE_MAX) p.eof = i;
    }
    return p;
}

std::expected<void, std::string> CappedTags::put_prepared(std::span<brivok_dxf::TagList> runs,
                                                          std::span<const Prepared> prepared) {
    std::uint64_t n = 0, count = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        count += runs[k].size();
        n += prepared[k].cost;
    }
    if (count == 0) return {};
    if (hit_ || n > limit_ || size_ > limit_ - n) {
        hit_ = true;
        return std::unexpected(err::size_limit_reached());
    }
    std::vector<std::size_t> at(runs.size());
    std::size_t end = tags_.size();
    for (std::size_t k = 0; k < runs.size(); ++k) {
        at[k] = end;
        if (prepared[k].eof != SIZE_MAX && eof_ == SIZE_MAX) eof_ = end + prepared[k].eof;
        end += runs[k].size();
    }
    // A put comes every millisecond or two on many cores: starting threads for each would take a
    // good part of that, so the threads are kept for the sink's life.
    const bool apart = runs.size() >= 2 && end - at.front() >= kept_from;
    if (apart && !crew_) crew_ = std::make_unique<brivok_base::Crew>(brivok_base::hardware_threads());
    prefault(end, lend(end));
    // The new room's groups are made by the moves, side by side, not first made empty on this
    // thread and then moved over; and written past the caches, the room not read in first.
    // Nothing between the growth and the moves can fail and leave a group unset.
    const std::function<void(std::size_t)> move_in = [&](std::size_t k) noexcept {
        brivok_dxf::move_into_unset(runs[k].data(), runs[k].size(), tags_.data() + at[k]);
        runs[k].clear();  // the room stays for the writer's next runs
    };
    brivok_dxf::grow_unset(tags_, end - tags_.size());
    if (apart) {
        try {
            crew_->each(runs.size(), move_in);
        } catch (...) {
            // The crew could not start: no run was taken.
        }
    }
    // Those left (all where the crew took none): a run moved is empty.
    for (std::size_t k = 0; k < runs.size(); ++k)
        if (!runs[k].empty()) move_in(k);
    size_ += n;
    return {};
}

std::size_t CappedTags::lend(std::size_t end) {
    if (!lent_ || end <= tags_.size() || end > tags_.capacity()) return 0;
    return brivok_base::fill_lent_pages(tags_.data() + tags_.size(), (end - tags_.size()) * sizeof(brivok_dxf::Tag));
}

void CappedTags::prefault(std::size_t end, std::size_t lent) {
    // Taken side by side here rather than one page after another as the list grows into its room;
    // pages lent are there already, and asking for them again, on threads started each time,
    // took longer than the moves.
    if (end <= tags_.size() || end > tags_.capacity()) return;
    const std::size_t bytes = (end - tags_.size()) * sizeof(brivok_dxf::Tag);
    if (lent >= bytes) return;
    brivok_base::populate_pages(reinterpret_cast<unsigned char*>(tags_.data() + tags_.size()) + lent, bytes - lent);
}

CappedTags::CappedTags(std::uint64_t limit) : limit_(limit) {}
CappedTags::~CappedTags() = default;

void CappedTags::reserve(std::uint64_t count) {
    tags_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, limit_ / sizeof(brivok_dxf::Tag))));
}


std::size_t read_back_stretch(std::span<brivok_dxf::Tag> groups) { return read_back_run(groups, 0, groups.size()); }

void read_back(brivok_dxf::TagList& tags) {
    // Groups are independent: a long list is read back in runs side by side. The groups after
    // the first 0 EOF go, whatever became of them.
    const std::size_t n = tags.size();
    const std::size_t parts = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), n / 65536));
    std::vector<std::size_t> eof(parts, n);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        const std::size_t to = n * (k + 1) / parts;
        if (std::size_t at = read_back_run(tags, n * k / parts, to); at < to) eof[k] = at;
    });
    for (std::size_t at : eof)
        if (at < n) {
            tags.resize(at + 1);
            return;
        }
}

namespace {

// Inside a catch: what the fault the codec threw says ("not enough memory" for a refused
// allocation, else its own text), so that a failure says which record and why.
std::string fault_text() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    } catch (const std::length_error&) {
        return "not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return {};
}

// Stretches of about 2^16 groups or more over lists that follow one another, in file order,
// none across two lists.
struct Stretch {
    std::size_t list, from, to;
};

std::vector<Stretch> stretches(const std::vector<brivok_dxf::TagList>& lists) {
    std::vector<Stretch> out;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const std::size_t n = lists[l].size();
        const std::size_t cut = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), n / 65536));
        for (std::size_t k = 0; k < cut && n > 0; ++k) out.push_back({l, n * k / cut, n * (k + 1) / cut});
    }
    return out;
}

// Lets go of the lists, emptied here, on a thread of its own beside the encoding that follows:
// their groups side by side, then the lists. A letting go still under way when the next begins
// is waited for first, so that at most one is, and the process's end waits for the last.
void drop_parts(std::vector<brivok_dxf::TagList>& parts) {
    struct Parts {
        std::vector<brivok_dxf::TagList> lists;
        ~Parts() {
            if (lists.size() == 1) {
                internal::drop_in_parts(lists.front());
                return;
            }
            const std::vector<Stretch> s = stretches(lists);
            brivok_base::parallel_each(s.size(), [&](std::size_t k) {
                brivok_dxf::TagList& list = lists[s[k].list];
                for (std::size_t i = s[k].from; i < s[k].to; ++i) list[i] = brivok_dxf::Tag();
            });
            brivok_base::parallel_each(lists.size(), [&](std::size_t k) { brivok_dxf::TagList().swap(lists[k]); });
        }
    };
    std::shared_ptr<Parts> held;
    try {
        held = std::make_shared<Parts>();
    } catch (const std::bad_alloc&) {
        Parts here{std::move(parts)};
        return;
    }
    held->lists.swap(parts);
    brivok_base::let_go_left_running(std::move(held));
}

}  // namespace

void read_back(std::vector<brivok_dxf::TagList>& parts) {
    const std::vector<Stretch> s = stretches(parts);
    std::vector<std::size_t> eof(s.size(), SIZE_MAX);
    brivok_base::parallel_each(s.size(), [&](std::size_t k) {
        if (std::size_t at = read_back_run(parts[s[k].list], s[k].from, s[k].to); at < s[k].to) eof[k] = at;
    });
    for (std::size_t k = 0; k < s.size(); ++k)
        if (eof[k] != SIZE_MAX) {
            parts[s[k].list].resize(eof[k] + 1);
            parts.resize(s[k].list + 1);
            return;
        }
}

void table_merges(TableData& t) {
    if (t.merges.empty()) return;
    for (const auto& row : t.rows)
        for (const auto& c : row)
            if (c.merge_width >= 2 || c.merge_height >= 2) return;
    const std::uint64_t rows = t.rows.size(), cols = t.columns;
    if (rows == 0 || cols == 0) return;
    constexpr std::uint64_t most = 65'536;
    std::uint64_t cells = rows > std::numeric_limits<std::uint64_t>::max() / cols
                              ? std::numeric_limits<std::uint64_t>::max()
                              : rows * cols;
    std::uint64_t n = std::min({cells, most, static_cast<std::uint64_t>(t.merges.size())});
    constexpr std::uint64_t span_cap = std::numeric_limits<std::int32_t>::max();
    for (std::uint64_t i = 0; i < n; ++i) {
        MergeRange r = t.merges[i];
        r.bottom = std::min(r.bottom, rows - 1);
        r.right = std::min(r.right, cols - 1);
        if (r.top > r.bottom || r.left > r.right) continue;
        if (r.top == r.bottom && r.left == r.right) continue;
        auto colspan = static_cast<std::int32_t>(std::min(r.right - r.left + 1, span_cap));
        auto rowspan = static_cast<std::int32_t>(std::min(r.bottom - r.top + 1, span_cap));
        for (std::uint64_t row = r.top; row <= r.bottom; ++row) {
            auto& cells_of_row = t.rows[row];
            for (std::uint64_t col = r.left; col <= r.right && col < cells_of_row.size(); ++col) {
                TableCell& c = cells_of_row[col];
                c.merged = 1;
                bool anchor = row == r.top && col == r.left;
                c.merge_width = anchor ? colspan : 0;
                c.merge_height = anchor ? rowspan : 0;
            }
        }
    }
}

namespace {

// Shortest decimal that reads back to the same value, in plain (not exponent) notation.
std::string plain_real(double v) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) return "nan";
    return std::string(buf, res.ptr);
}

bool reads_back_finite(const std::string& s) {
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(v);
}

bool contains(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

}  // namespace

namespace {

// The header variables completed after reading DWG, each with its value as the text writes it.
struct HeaderRow {
    std::string_view name;
    int code;
    std::string value;
};

std::array<HeaderRow, 7> header_rows(const Header& h) {
    return {{
        {"$ANGBASE", 50, plain_real(h.angbase)},
        {"$ANGDIR", 70, std::to_string(h.angdir)},
        {"$FILLETRAD", 40, plain_real(h.filletrad)},
        {"$CHAMFERA", 40, plain_real(h.chamfera)},
        {"$CHAMFERB", 40, plain_real(h.chamferb)},
        {"$ELEVATION", 40, plain_real(h.elevation)},
        {"$THICKNESS", 40, plain_real(h.thickness)},
    }};
}

}  // namespace

void complete_header(Bytes& dxf, const Header& h) {
    constexpr std::string_view head = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n";
    constexpr std::string_view endsec = "\r\n  0\r\nENDSEC\r\n";
    std::string_view text(reinterpret_cast<const char*>(dxf.data()), dxf.size());
    if (!text.starts_with(head)) return;
    auto at = text.find(endsec);
    if (at == std::string_view::npos) return;
    const std::size_t insert_at = at + 2;  // the start of the "  0" line
    std::string_view header_text = text.substr(0, insert_at);

    std::string block;
    for (const HeaderRow& r : header_rows(h)) {
        if (contains(header_text, std::string(r.name) + "\r\n")) continue;
        if (!reads_back_finite(r.value)) continue;
        block += fmt::format("  9\r\n{}\r\n{:>3}\r\n{}\r\n", r.name, r.code, r.value);
    }
    dxf.insert(dxf.begin() + static_cast<std::ptrdiff_t>(insert_at), block.begin(), block.end());
}

void complete_header(brivok_dxf::TagList& dxf, const Header& h) {
    using brivok_dxf::Tag;
    if (dxf.size() < 2 || !dxf[0].is(0, "SECTION") || !dxf[1].is(2, "HEADER")) return;
    auto end = std::find_if(dxf.begin() + 2, dxf.end(), [](const Tag& t) { return t.is(0, "ENDSEC"); });
    if (end == dxf.end()) return;
    auto present = [&](std::string_view name) {
        return std::any_of(dxf.begin(), end, [&](const Tag& t) {
            return (t.value.is_text() || t.value.is_binary()) && t.value.text().ends_with(name);
        });
    };
    brivok_dxf::TagList block;
    for (const HeaderRow& r : header_rows(h)) {
        if (present(r.name) || !reads_back_finite(r.value)) continue;
        block.push_back(Tag::text(9, r.name));
        // The value as reading its text gives it.
        double v = 0;
        std::from_chars(r.value.data(), r.value.data() + r.value.size(), v);
        block.push_back(r.code == 70 ? Tag::integer(r.code, static_cast<std::int64_t>(v)) : Tag::real(r.code, v));
    }
    dxf.insert(end, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
}

namespace native {

namespace {

bool table_style_flags_apply(Release r) { return r >= Release::AC1024; }

template <class F>
void for_each_table_style(Document& doc, F f) {
    for (auto& o : doc.objects) {
        if (!o || !o->table_style) continue;
        if (o.use_count() > 1) o = std::make_shared<Record>(*o);
        f(*o->table_style);
    }
}

// The input cap and the DWG read.
std::expected<Document, std::string> read_checked(const Codec& codec, std::span<const std::uint8_t> dwg,
                                                  std::uint64_t max_in) {
    if (dwg.size() > max_in) return std::unexpected(err::too_large(dwg.size(), max_in));
    std::expected<Document, std::string> read = std::unexpected(std::string());
    try {
        read = codec.read_dwg(dwg);
    } catch (...) {
        return std::unexpected(err::reader_failed(fault_text()));
    }
    if (!read) return std::unexpected(err::reader(read.error()));
    return read;
}

// The repairs between reading DWG and writing DXF.
void repair_read(Document& doc) {
    // Entities are repaired in runs side by side.
    const std::size_t n = doc.entities.size();
    const std::size_t parts = std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), n / 16384));
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        const std::size_t end = n * (k + 1) / parts;
        for (std::size_t i = n * k / parts; i < end; ++i) {
            // The lines read of a record (its count of owners, its raw range, its table) are
            // fetched some records ahead: each is a cold line the pass would wait for.
            if (i + 16 < end)
                if (const Record* ahead = doc.entities[i + 16].get()) {
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) - 16);
                    __builtin_prefetch(&ahead->common.raw);
                    __builtin_prefetch(&ahead->table);
                }
            auto& e = doc.entities[i];
            if (!e) continue;
            if (e.use_count() > 1) e = std::make_shared<Record>(*e);
            e->common.raw.reset();
            if (e->table) table_merges(*e->table);
        }
    });
    if (table_style_flags_apply(doc.release)) {
        for_each_table_style(doc, [](TableStyleData& s) {
            s.title_suppressed = (s.flags & 1) != 0;
            s.header_suppressed = (s.flags & 2) != 0;
        });
    }
}

// The DXF writer's run into a capped sink, then its outcome: the cap first, whatever the writer
// returned, then the writer's own error.
template <class Sink, class Write>
std::expected<void, std::string> write_capped(Document& doc, std::uint64_t input_size, std::uint64_t max_out,
                                              Sink& sink, Write write) {
    std::expected<void, std::string> written;
    try {
        repair_read(doc);
        // The groups never read a record's bytes as stored: the object data goes before they
        // are made.
        doc.object_data.reset();
        written = write(doc, sink);
    } catch (...) {
        return std::unexpected(err::dxf_writer_failed(fault_text()));
    }
    if (sink.hit()) return std::unexpected(err::output_cap(input_size, max_out));
    if (!written) return std::unexpected(err::dxf_writer(written.error()));
    return {};
}

std::atomic<bool> leave_to_exit{false};

// A read's records go on every core, each thread freeing a run of them.
void drop_records(Document& doc) noexcept {
    try {
        internal::drop_in_parts(doc.entities);
        internal::drop_in_parts(doc.objects);
    } catch (...) {
        // Where no thread or list could be had, those left go with the document, one by one.
    }
}

// The document, held for the caller to let go of; the records then go as `drop_records` takes them.
std::shared_ptr<void> held_records(Document&& doc) {
    auto held = std::make_unique<Document>(std::move(doc));
    return std::shared_ptr<void>(held.release(), [](void* p) {
        auto* d = static_cast<Document*>(p);
        drop_records(*d);
        delete d;
    });
}

std::expected<void, std::string> write_out(const Codec& codec, const Document& doc, Bytes& out) {
    return codec.write_dwg(doc, out);
}
std::expected<void, std::string> write_out(const Codec& codec, const Document& doc, std::vector<std::string>& out) {
    return codec.write_dwg_pieces(doc, out);
}

// The file's pieces handed to a sink as they are made.
struct Fed {
    PieceSink* sink = nullptr;
};
std::expected<void, std::string> write_out(const Codec& codec, const Document& doc, Fed& out) {
    return codec.write_dwg_fed(doc, *out.sink);
}

// The document of a read, let go on every core when this goes.
struct SpentDocument {
    DxfRead read;
    ~SpentDocument() { drop_records(read.doc); }
};

// A DXF read's document made ready for its DWG write.
struct ForWrite {
    DxfRead read;
    // A document left to the exit and handed to the caller is held for good (in `kept`), and
    // what is handed over (`pages_back`) gives its records' pages back.
    std::shared_ptr<void> pages_back;
    std::shared_ptr<DxfRead> kept;
    Document& doc() { return kept ? kept->doc : read.doc; }
};

// The DXF read's outcome, ready for the write; `spent` tells whether the caller takes the
// document encoded to let go of.
template <class Read>
std::expected<ForWrite, std::string> read_for_write(Read read_dxf, bool spent) {
    std::expected<DxfRead, std::string> read = std::unexpected(std::string());
    try {
        read = read_dxf();
    } catch (...) {
        return std::unexpected(err::dxf_reader_failed(fault_text()));
    }
    if (!read) return std::unexpected(err::dxf_reader(read.error()));
    ForWrite w;
    // Given back beside the file's write, not at the process's end.
    if (leave_to_exit.load(std::memory_order_relaxed) && spent) w.pages_back = internal::pages_given_back(*read);
    if (w.pages_back) {
        w.kept = std::make_shared<DxfRead>(std::move(*read));
        internal::leave_for_good(w.kept);
    }
    // What the reading spent beside the document goes before the write, whose memory it then
    // is; a process that ends after its file leaves it to the exit.
    if (!w.pages_back && leave_to_exit.load(std::memory_order_relaxed)) brivok_base::keep_to_exit(std::move(read->spent));
    read->spent.reset();
    if (!w.pages_back) w.read = std::move(*read);
    return w;
}

// The release, the repairs and the DWG write of a read, as one buffer or as the pieces the
// writer makes. The document encoded goes to `spent` when it is given (for the caller to let go
// beside what it does next), else before this returns.
template <class Out>
std::expected<Out, std::string> encode_read(const Codec& codec, Release release, ForWrite& w,
                                            std::shared_ptr<void>* spent, Out out) {
    std::expected<void, std::string> written;
    Document& doc = w.doc();
    try {
        doc.release = release;
        if (table_style_flags_apply(release)) {
            for_each_table_style(doc, [](TableStyleData& s) {
                s.flags = static_cast<std::uint16_t>((s.flags & ~3u) | (s.title_suppressed ? 1u : 0u) |
                                                     (s.header_suppressed ? 2u : 0u));
            });
        }
        written = write_out(codec, doc, out);
        if (w.pages_back) {
            *spent = std::move(w.pages_back);
        } else if (leave_to_exit.load(std::memory_order_relaxed)) {
            brivok_base::keep_to_exit(std::move(w.read));
        } else if (spent) {
            *spent = std::make_shared<SpentDocument>(std::move(w.read));
        } else {
            drop_records(doc);
        }
    } catch (...) {
        return std::unexpected(err::dwg_writer_failed(fault_text()));
    }
    if (!written) return std::unexpected(err::dwg_writer(written.error()));
    return out;
}

// The DXF read's outcome, then its write (`encode_read`).
template <class Out = Bytes, class Read>
std::expected<Out, std::string> encode(const Codec& codec, Release release, Read read_dxf,
                                       std::shared_ptr<void>* spent = nullptr, Out out = Out()) {
    auto w = read_for_write(std::move(read_dxf), spent != nullptr);
    if (!w) return std::unexpected(std::move(w.error()));
    return encode_read<Out>(codec, release, *w, spent, std::move(out));
}

std::optional<Release> writable(std::string_view version) {
    return release_from_code(brivok_base::ascii::upper(brivok_base::ascii::trim(version)));
}

}  // namespace

std::expected<Bytes, std::string> dwg_to_dxf_with(const Codec& codec,
                                                  std::span<const std::uint8_t> dwg,
                                                  std::uint64_t max_in, std::uint64_t max_out, Findings* findings) {
    auto doc = read_checked(codec, dwg, max_in);
    if (!doc) return std::unexpected(std::move(doc.error()));
    if (findings) *findings = doc->findings;
    CappedWriter sink(max_out);
    auto written = write_capped(*doc, dwg.size(), max_out, sink,
                                [&](const Document& d, CappedWriter& s) { return codec.write_dxf(d, s); });
    if (!written) return std::unexpected(std::move(written.error()));
    try {
        Bytes out = sink.take();
        complete_header(out, doc->header);
        return out;
    } catch (...) {
        return std::unexpected(err::dxf_writer_failed(fault_text()));
    }
}

std::expected<Bytes, std::string> dwg_to_dxf_with(std::span<const std::uint8_t> dwg,
                                                  std::uint64_t max_in, std::uint64_t max_out, Findings* findings) {
    return dwg_to_dxf_with(native_codec(), dwg, max_in, max_out, findings);
}

std::expected<Bytes, std::string> dwg_to_dxf(std::span<const std::uint8_t> dwg) {
    return dwg_to_dxf_with(dwg, max_dwg_input, max_dxf_output);
}

std::expected<brivok_dxf::TagList, std::string> dwg_to_tags_with(const Codec& codec,
                                                                 std::span<const std::uint8_t> dwg,
                                                                 std::uint64_t max_in, std::uint64_t max_out,
                                                                 Findings* findings, std::shared_ptr<void>* records) {
    auto doc = read_checked(codec, dwg, max_in);
    if (!doc) return std::unexpected(std::move(doc.error()));
    if (findings) *findings = doc->findings;
    CappedTags sink(max_out);
    sink.read_back_as_put();
    // DWG holds about one group in four bytes; room for twice that spares the list its regrowth,
    // and the part never written costs no memory.
    sink.reserve(dwg.size() / 2);
    std::expected<void, std::string> written;
    {
        // The records' pages, let go as the groups are made, become the list's room; those not
        // taken go back before the groups are read.
        const brivok_base::LendFreedPages lending;
        sink.take_lent_pages();
        written = write_capped(*doc, dwg.size(), max_out, sink,
                               [&](Document& d, CappedTags& s) { return codec.write_dxf_tags_letting_go(d, s); });
    }
    if (!written) return std::unexpected(std::move(written.error()));
    try {
        const std::size_t eof = sink.eof();
        brivok_dxf::TagList out = sink.take();
        // The groups were read back as they came; those after the first 0 EOF go.
        if (eof < out.size()) out.resize(eof + 1);
        complete_header(out, doc->header);
        if (records != nullptr) *records = held_records(std::move(*doc));
        else drop_records(*doc);
        return out;
    } catch (...) {
        return std::unexpected(err::dxf_writer_failed(fault_text()));
    }
}

std::expected<brivok_dxf::TagList, std::string> dwg_to_tags_with(std::span<const std::uint8_t> dwg,
                                                                 std::uint64_t max_in, std::uint64_t max_out,
                                                                 Findings* findings, std::shared_ptr<void>* records) {
    return dwg_to_tags_with(native_codec(), dwg, max_in, max_out, findings, records);
}

std::expected<Bytes, std::string> convert(const Codec& codec, std::span<const std::uint8_t> dxf,
                                          Release release) {
    return encode(codec, release, [&] { return codec.read_dxf(dxf); });
}

std::expected<Bytes, std::string> convert(std::span<const std::uint8_t> dxf, Release release) {
    return convert(native_codec(), dxf, release);
}

std::expected<Bytes, std::string> convert_tags(const Codec& codec, brivok_dxf::TagList dxf, Release release) {
    std::vector<brivok_dxf::TagList> parts;
    parts.push_back(std::move(dxf));
    return convert_parts(codec, std::move(parts), release);
}

// The groups of lists that follow one another read into a document.
std::expected<DxfRead, std::string> read_parts(const Codec& codec, std::vector<brivok_dxf::TagList>& dxf) {
    std::vector<std::span<brivok_dxf::Tag>> runs(dxf.begin(), dxf.end());
    // The groups are read back in the reading's first pass over them, not in one of their own.
    // The runs read only as records go as soon as they are read, on the thread that read
    // them last: the groups of a large drawing are never all held beside its records.
    auto read = codec.read_dxf_runs_reading_back(runs, read_back_stretch,
                                                 [&dxf](std::size_t k) { internal::let_run_go(dxf[k]); });
    // The rest are done with once read: they go before the write, on every core.
    drop_parts(dxf);
    return read;
}

template <class Out>
std::expected<Out, std::string> convert_parts_as(const Codec& codec, std::vector<brivok_dxf::TagList> dxf,
                                                 Release release, std::shared_ptr<void>* spent = nullptr,
                                                 Out out = Out()) {
    return encode<Out>(codec, release, [&] { return read_parts(codec, dxf); }, spent, std::move(out));
}

namespace {

// The pieces of a save taken as they come: the document is read on the caller's thread, then
// encoded on a thread of its own, each piece taken as soon as it is made: the file is written
// beside the encoding. (The read stays on the caller's thread, whose memory freed before it
// reuses.) What the save spent goes on a thread of its own once the last piece is taken, beside
// the file's flush.
class FedSource final : public brivok_base::PieceSource, public PieceSink {
public:
    explicit FedSource(const Codec& codec) : codec_(codec) {}
    ~FedSource() override {
        // Pieces nobody will take are not held while the save still being made ends.
        const std::scoped_lock lock(guard_);
        untaken_ = true;
        ready_.clear();
    }
    // Returns once the first piece is made or the save has ended: a failure as a value comes
    // before any piece (the reading's), and is given here.
    std::expected<void, std::string> start(std::vector<brivok_dxf::TagList> dxf, Release release) {
        std::expected<ForWrite, std::string> read = std::unexpected(std::string());
        try {
            read = read_for_write([&] { return read_parts(codec_, dxf); }, true);
        } catch (...) {
            return std::unexpected(err::dwg_writer_failed(fault_text()));
        }
        if (!read) return std::unexpected(std::move(read.error()));
        read_ = std::move(*read);
        release_ = release;
        try {
            worker_ = std::jthread([this] { make(); });
            // What this thread's allocator holds free (the groups and what the reading spent), a
            // thread of its own cannot take: it goes back while the encoding begins, so that the
            // encoding's fresh memory does not come on top of it.
            brivok_base::trim_free_memory();
        } catch (const std::system_error&) {
            make();
        }
        std::unique_lock lock(guard_);
        changed_.wait(lock, [this] { return ended_ || !ready_.empty(); });
        if (ended_ && failed_) return std::unexpected(*failed_);
        return {};
    }
    void put(std::string piece) override {
        const std::scoped_lock lock(guard_);
        if (untaken_) return;
        ready_.push_back(std::move(piece));
        changed_.notify_all();
    }
    void head(std::string bytes) override {
        const std::scoped_lock lock(guard_);
        head_ = std::move(bytes);
    }
    std::optional<std::string> next() override {
        std::unique_lock lock(guard_);
        changed_.wait(lock, [this] { return ended_ || !ready_.empty(); });
        if (!ready_.empty()) {
            std::string piece = std::move(ready_.front());
            ready_.pop_front();
            return piece;
        }
        if (failed_) throw std::runtime_error(*failed_);
        if (spent_) letting_ = brivok_base::let_go_beside(std::move(spent_));
        return std::nullopt;
    }
    std::string head_last() override {
        const std::scoped_lock lock(guard_);
        return head_;
    }

private:
    void make() {
        std::shared_ptr<void> spent;
        std::optional<std::string> failed;
        try {
            auto made = encode_read<Fed>(codec_, release_, read_, &spent, Fed{this});
            if (!made) failed = std::move(made.error());
        } catch (...) {
            failed = err::dwg_writer_failed(fault_text());
        }
        const std::scoped_lock lock(guard_);
        failed_ = std::move(failed);
        spent_ = std::move(spent);
        ended_ = true;
        changed_.notify_all();
    }

    const Codec& codec_;
    ForWrite read_;
    Release release_{};
    std::mutex guard_;
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    std::string head_;
    std::optional<std::string> failed_;
    std::shared_ptr<void> spent_;
    bool ended_ = false;
    bool untaken_ = false;
    std::jthread letting_;
    std::jthread worker_;  // last: joined before the rest goes
};

}  // namespace

std::expected<Bytes, std::string> convert_parts(const Codec& codec, std::vector<brivok_dxf::TagList> dxf,
                                                Release release) {
    return convert_parts_as<Bytes>(codec, std::move(dxf), release);
}

std::expected<Bytes, std::string> dxf_to_dwg_as(const Codec& codec,
                                                std::span<const std::uint8_t> dxf,
                                                std::string_view version) {
    if (auto r = writable(version)) return convert(codec, dxf, *r);
    return std::unexpected(unsupported(version));
}

std::expected<Bytes, std::string> dxf_to_dwg_as(std::span<const std::uint8_t> dxf,
                                                std::string_view version) {
    return dxf_to_dwg_as(native_codec(), dxf, version);
}

std::expected<Bytes, std::string> tags_to_dwg_as(const Codec& codec, brivok_dxf::TagList dxf,
                                                 std::string_view version) {
    if (auto r = writable(version)) return convert_tags(codec, std::move(dxf), *r);
    return std::unexpected(unsupported(version));
}

std::expected<Bytes, std::string> tags_to_dwg_as(brivok_dxf::TagList dxf, std::string_view version) {
    return tags_to_dwg_as(native_codec(), std::move(dxf), version);
}

void leave_documents_to_exit(bool on) { leave_to_exit.store(on, std::memory_order_relaxed); }

std::expected<Bytes, std::string> parts_to_dwg_as(const Codec& codec, std::vector<brivok_dxf::TagList> dxf,
                                                  std::string_view version) {
    if (auto r = writable(version)) return convert_parts(codec, std::move(dxf), *r);
    return std::unexpected(unsupported(version));
}

std::expected<Bytes, std::string> parts_to_dwg_as(std::vector<brivok_dxf::TagList> dxf, std::string_view version) {
    return parts_to_dwg_as(native_codec(), std::move(dxf), version);
}

std::expected<std::vector<std::string>, std::string> parts_to_dwg_pieces_as(const Codec& codec,
                                                                            std::vector<brivok_dxf::TagList> dxf,
                                                                            std::string_view version) {
    if (auto r = writable(version)) return convert_parts_as<std::vector<std::string>>(codec, std::move(dxf), *r);
    return std::unexpected(unsupported(version));
}

std::expected<std::vector<std::string>, std::string> parts_to_dwg_pieces_as(std::vector<brivok_dxf::TagList> dxf,
                                                                            std::string_view version) {
    return parts_to_dwg_pieces_as(native_codec(), std::move(dxf), version);
}

std::expected<std::unique_ptr<brivok_base::PieceSource>, std::string> parts_to_dwg_source(
    std::vector<brivok_dxf::TagList> dxf, std::string_view version) {
    return parts_to_dwg_source(native_codec(), std::move(dxf), version);
}

std::expected<std::unique_ptr<brivok_base::PieceSource>, std::string> parts_to_dwg_source(
    const Codec& codec, std::vector<brivok_dxf::TagList> dxf, std::string_view version) {
    const std::optional<Release> r = writable(version);
    if (!r) return std::unexpected(unsupported(version));
    std::unique_ptr<FedSource> source;
    try {
        source = std::make_unique<FedSource>(codec);
    } catch (...) {
        return std::unexpected(err::dwg_writer_failed(fault_text()));
    }
    if (auto started = source->start(std::move(dxf), *r); !started) return std::unexpected(std::move(started.error()));
    return source;
}

}  // namespace native

}  // namespace brivok_dwg
