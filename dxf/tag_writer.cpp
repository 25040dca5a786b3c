#include "dxf/tag_writer.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/file.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "dxf/codepage.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_reader.hpp"

namespace brivok_dxf {

namespace {

// Text as written: CR and LF become spaces; UTF-8 or escaped ASCII as `unicode` says.
void append_text(std::string& out, std::string_view s, bool unicode) {
    if (!unicode) {
        escape_unicode(s, out);
        return;
    }
    std::size_t start = out.size();
    out += s;
    for (std::size_t i = start; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

template <class T>
void append_le(std::string& out, T v) {
    char buf[sizeof v];
    std::memcpy(buf, &v, sizeof v);
    out.append(buf, sizeof v);
}

std::int64_t clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) noexcept {
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

namespace {

// The lines of the codes 0-999 made once (each padded to 8 bytes, copied whole): every group
// of a file starts with one.
struct CodeLines {
    char line[1000][8];
    constexpr CodeLines() : line{} {
        for (int code = 0; code < 1000; ++code) {
            char* l = line[code];
            l[0] = code >= 100 ? static_cast<char>('0' + code / 100) : ' ';
            l[1] = code >= 10 ? static_cast<char>('0' + code / 10 % 10) : ' ';
            l[2] = static_cast<char>('0' + code % 10);
            l[3] = '\r';
            l[4] = '\n';
        }
    }
};
constexpr CodeLines kCodeLines;

// A group's code right-aligned in three columns and its line end; `buf` holds 16.
std::size_t code_to(char* buf, std::int32_t code) {
    if (code >= 0 && code <= 999) {
        std::memcpy(buf, kCodeLines.line[code], 8);
        return 5;
    }
    char digits[12];
    auto r = std::to_chars(digits, digits + sizeof digits, code);
    auto len = static_cast<std::size_t>(r.ptr - digits);
    std::size_t n = 0;
    while (n + len < 3) buf[n++] = ' ';  // -1 is written " -1"
    std::memcpy(buf + n, digits, len);
    n += len;
    buf[n++] = '\r';
    buf[n++] = '\n';
    return n;
}

// A real, integer or boolean value and its line end; `buf` holds `kNumberRoom`.
constexpr std::size_t kNumberRoom = max_real_chars + 24;
std::size_t number_to(char* buf, const Value& value) {
    std::size_t n = 0;
    switch (value.type()) {
    case Value::Real: n = format_real_to(buf, value.real()); break;
    case Value::Int: n = static_cast<std::size_t>(std::to_chars(buf, buf + 24, value.integer()).ptr - buf); break;
    case Value::Bool: buf[n++] = value.boolean() ? '1' : '0'; break;
    case Value::Text:
    case Value::Binary: break;
    }
    buf[n++] = '\r';
    buf[n++] = '\n';
    return n;
}

}  // namespace

void AsciiWriter::put(std::int32_t code, const Value& value) {
    // Numbers are formatted on the stack and appended with their line ends in one go.
    char buf[16 + kNumberRoom];
    std::size_t n = code_to(buf, code);
    switch (value.type()) {
    case Value::Text:
        out_.append(buf, n);
        append_text(out_, value.text(), unicode_);
        out_ += "\r\n";
        return;
    case Value::Binary:
        out_.append(buf, n);
        out_ += value.text();
        out_ += "\r\n";
        return;
    case Value::Real:
    case Value::Int:
    case Value::Bool: break;
    }
    n += number_to(buf + n, value);
    out_.append(buf, n);
}

BinaryWriter::BinaryWriter(std::string& out, bool unicode, bool sentinel) : out_(out), unicode_(unicode) {
    if (sentinel) out_.append(reinterpret_cast<const char*>(binary_sentinel.data()), binary_sentinel.size());
}

void BinaryWriter::put(std::int32_t code, const Value& value) {
    if (code < -32768 || code > 32767) return;
    auto code16 = static_cast<std::int16_t>(code);
    switch (kind_of(code)) {
    case ValueKind::Text: {
        append_le(out_, code16);
        std::size_t start = out_.size();
        if (value.is_text())
            append_text(out_, value.text(), unicode_);
        else
            value.append_str(out_);
        // A NUL would end the string early.
        std::size_t w = start;
        for (std::size_t i = start; i < out_.size(); ++i)
            if (out_[i] != '\0') out_[w++] = out_[i];
        out_.resize(w);
        out_ += '\0';
        return;
    }
    case ValueKind::Real:
        append_le(out_, code16);
        append_le(out_, value.as_f64());
        return;
    case ValueKind::Int16:
        append_le(out_, code16);
        append_le(out_, static_cast<std::int16_t>(clamp(value.as_i64(), INT16_MIN, INT16_MAX)));
        return;
    case ValueKind::Int32:
        append_le(out_, code16);
        append_le(out_, static_cast<std::int32_t>(clamp(value.as_i64(), INT32_MIN, INT32_MAX)));
        return;
    case ValueKind::Int64:
        append_le(out_, code16);
        append_le(out_, value.as_i64());
        return;
    case ValueKind::Bool:
        append_le(out_, code16);
        out_ += static_cast<char>(value.as_i64() != 0 ? 1 : 0);
        return;
    case ValueKind::Binary: {
        scratch_.clear();
        value.append_str(scratch_);
        std::string bytes = hex_bytes(scratch_);
        std::size_t pos = 0;
        do {
            std::size_t n = std::min<std::size_t>(255, bytes.size() - pos);
            append_le(out_, code16);
            out_ += static_cast<char>(static_cast<unsigned char>(n));
            out_.append(bytes, pos, n);
            pos += n;
        } while (pos < bytes.size());
        return;
    }
    }
}

namespace {

// Lists of twice this many groups or more are cut into pieces that threads write at once; each
// group's text depends on that group alone, so the joined pieces are the bytes one thread writes.
constexpr std::size_t kParallelGroups = std::size_t{1} << 17;

// Whether some byte of `w` is `c`: a zero byte of w ^ c·0x01..01 (exactly, whatever the bytes).
constexpr bool has_byte(std::uint64_t w, unsigned char c) noexcept {
    const std::uint64_t x = w ^ (0x0101010101010101ULL * c);
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// How writing groups straight into a text's room stopped.
enum class Stop { Done, Room, Slow };

// The groups of `tags` from `i` on written at `p`, as `AsciiWriter` writes them, while each fits
// before `end` (with the room its formatting takes) and needs no escapes; `i` and `p` are left
// past the last one written. Most groups are a few bytes: an append of a string per group, or a
// buffer of its own copied on, costs more than their text.
Stop put_direct(char*& p, char* const end, std::span<const Tag> tags, std::size_t& i, bool unicode) noexcept {
    for (; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        const Value& v = t.value;
        if (!v.is_text() && !v.is_binary()) {
            if (static_cast<std::size_t>(end - p) < 16 + kNumberRoom) return Stop::Room;
            p += code_to(p, t.code);
            p += number_to(p, v);
            continue;
        }
        const std::string_view s = v.text();
        if (static_cast<std::size_t>(end - p) < 16 + s.size() + 2) return Stop::Room;
        char* const at = p;
        p += code_to(p, t.code);
        if (!s.empty()) std::memcpy(p, s.data(), s.size());
        if (v.is_text()) {
            // CR and LF become spaces; other bytes beyond ASCII need the escapes of the slow way.
            // Eight bytes at a time are passed over while none of them is one of those.
            const std::uint64_t high = unicode ? 0 : 0x8080808080808080ULL;
            std::size_t j = 0;
            for (; j + 8 <= s.size(); j += 8) {
                std::uint64_t w;
                std::memcpy(&w, p + j, 8);
                if (!has_byte(w, '\r') && !has_byte(w, '\n') && (w & high) == 0) continue;
                break;
            }
            for (; j < s.size(); ++j) {
                const auto c = static_cast<unsigned char>(p[j]);
                if (c == '\r' || c == '\n') p[j] = ' ';
                else if (c >= 0x80 && !unicode) {
                    p = at;
                    return Stop::Slow;
                }
            }
        }
        p += s.size();
        *p++ = '\r';
        *p++ = '\n';
    }
    return Stop::Done;
}

// The text of `tags` appended to `out`, written in its room where that suffices (callers reserve
// it generously: pages never written are never touched).
void append_groups(std::string& out, std::span<const Tag> tags, bool unicode) {
    std::size_t i = 0, room = out.capacity();
    while (i < tags.size()) {
        const std::size_t at = out.size();
        Stop stop = Stop::Done;
        out.resize_and_overwrite(std::max(room, at), [&](char* text, std::size_t n) {
            char* p = text + at;
            stop = put_direct(p, text + n, tags, i, unicode);
            return static_cast<std::size_t>(p - text);
        });
        if (stop == Stop::Slow) {
            AsciiWriter(out, unicode).put(tags[i++]);
            room = out.capacity();
        } else if (stop == Stop::Room) {
            room = std::max(2 * out.capacity(), out.size() + 16 + kNumberRoom + tags[i].value.text().size() + 4096);
        }
    }
}

void ascii_piece(std::span<const Tag> tags, bool unicode, std::string& out) {
    out.reserve(tags.size() * 24);
    append_groups(out, tags, unicode);
}

// The binary groups of a piece; the first piece of a file starts with the sentinel.
void binary_piece(std::span<const Tag> tags, bool unicode, bool first, std::string& out) {
    out.reserve((first ? binary_sentinel.size() : 0) + tags.size() * 12);
    BinaryWriter w(out, unicode, first);
    for (const Tag& t : tags) w.put(t);
}

std::size_t group_count(std::span<const std::span<const Tag>> lists) {
    std::size_t groups = 0;
    for (const auto& l : lists) groups += l.size();
    return groups;
}

std::string ascii_whole(std::span<const std::span<const Tag>> lists, std::size_t groups, bool unicode) {
    std::string out;
    out.reserve(groups * 16);
    for (const auto& l : lists) append_groups(out, l, unicode);
    return out;
}

// Pieces of about the same size, none across two lists, several for each thread: a thread
// takes the next piece left when it is done, so pieces dear to write (long texts, many reals) do
// not hold up the others.
// `owners`, when given, gets the list of each piece.
std::vector<std::span<const Tag>> piece_spans(std::span<const std::span<const Tag>> lists, std::size_t groups,
                                              std::vector<std::size_t>* owners = nullptr) {
    const std::size_t want = std::min<std::size_t>(8 * brivok_base::hardware_threads(), groups / kParallelGroups);
    std::vector<std::span<const Tag>> spans;
    for (std::size_t j = 0; j < lists.size(); ++j) {
        const std::span<const Tag> l = lists[j];
        const std::size_t k = std::max<std::size_t>(1, (l.size() * want + groups - 1) / groups);
        for (std::size_t i = 0; i < k; ++i) {
            const std::size_t a = l.size() * i / k, b = l.size() * (i + 1) / k;
            if (b > a) {
                spans.push_back(l.subspan(a, b - a));
                if (owners != nullptr) owners->push_back(j);
            }
        }
    }
    return spans;
}

// The text of a large list set in pieces made side by side.
std::vector<std::string> ascii_side_by_side(std::span<const std::span<const Tag>> lists, std::size_t groups, bool unicode) {
    const std::vector<std::span<const Tag>> spans = piece_spans(lists, groups);
    const std::size_t n = spans.size();
    std::vector<std::string> pieces(n);
    brivok_base::parallel_each(n, [&](std::size_t i) { ascii_piece(spans[i], unicode, pieces[i]); });
    return pieces;
}

std::string binary_whole(std::span<const std::span<const Tag>> lists, std::size_t groups, bool unicode) {
    std::string out;
    out.reserve(binary_sentinel.size() + groups * 12);
    BinaryWriter w(out, unicode);
    for (const auto& l : lists)
        for (const Tag& t : l) w.put(t);
    return out;
}

// The pieces of a large list made by threads of its own, taken in order as they are done; the
// taker makes pieces itself while the one it waits for is not.
class PieceMaker final : public brivok_base::PieceSource {
public:
    PieceMaker(std::span<const std::span<const Tag>> lists, bool unicode, bool binary,
               std::function<void(std::size_t)> list_done)
        : unicode_(unicode), binary_(binary), list_done_(std::move(list_done)) {
        const std::size_t groups = group_count(lists);
        if (groups < 2 * kParallelGroups) {
            pieces_.push_back(binary ? binary_whole(lists, groups, unicode) : ascii_whole(lists, groups, unicode));
            state_.assign(1, State::Made);
            return;
        }
        spans_ = piece_spans(lists, groups, list_done_ ? &owners_ : nullptr);
        if (list_done_) {
            unmade_ = std::vector<std::atomic<std::size_t>>(lists.size());
            for (const std::size_t j : owners_) unmade_[j].fetch_add(1, std::memory_order_relaxed);
        }
        pieces_.resize(spans_.size());
        errors_.resize(spans_.size());
        state_.assign(spans_.size(), State::Waiting);
        // One thread fewer than the cores: the taker writes what is made, and makes pieces too
        // when it would wait.
        const std::size_t helpers = std::min(spans_.size(), brivok_base::hardware_threads()) - 1;
        threads_.reserve(helpers);
        for (std::size_t k = 0; k < helpers; ++k) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // the taker makes what no thread does
            }
        }
    }
    PieceMaker(const PieceMaker&) = delete;
    PieceMaker& operator=(const PieceMaker&) = delete;
    ~PieceMaker() override {
        stop_.store(true, std::memory_order_relaxed);
        threads_.clear();
    }

    std::optional<std::string> next() override {
        if (taken_ == state_.size()) return std::nullopt;
        const std::size_t i = taken_;
        std::unique_lock lock(mutex_);
        while (state_[i] != State::Made) {
            lock.unlock();
            if (!make_one()) {
                lock.lock();
                made_.wait(lock, [&] { return state_[i] == State::Made; });
            } else {
                lock.lock();
            }
        }
        ++taken_;
        if (!errors_.empty() && errors_[i]) std::rethrow_exception(errors_[i]);
        return std::move(pieces_[i]);
    }

private:
    enum class State : std::uint8_t { Waiting, Made };

    // Makes the next piece nobody has taken; false when none is left.
    bool make_one() {
        const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= spans_.size()) return false;
        std::string text;
        std::exception_ptr error;
        try {
            if (binary_)
                binary_piece(spans_[i], unicode_, i == 0, text);
            else
                ascii_piece(spans_[i], unicode_, text);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            pieces_[i] = std::move(text);
            errors_[i] = error;
            state_[i] = State::Made;
        }
        made_.notify_all();
        // After the piece is handed over, so that the taker does not wait for it; the source's
        // end (which joins the threads) waits for it.
        if (list_done_ && unmade_[owners_[i]].fetch_sub(1, std::memory_order_acq_rel) == 1) list_done_(owners_[i]);
        return true;
    }
    void work() {
        while (!stop_.load(std::memory_order_relaxed) && make_one()) {
        }
    }

    bool unicode_;
    bool binary_;
    std::function<void(std::size_t)> list_done_;
    std::vector<std::size_t> owners_;               // each piece's list, with `list_done_`
    std::vector<std::atomic<std::size_t>> unmade_;  // each list's pieces not yet made
    std::vector<std::span<const Tag>> spans_;
    std::vector<std::string> pieces_;
    std::vector<std::exception_ptr> errors_;
    std::vector<State> state_;
    std::size_t taken_ = 0;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable made_;
    std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

}  // namespace

std::unique_ptr<brivok_base::PieceSource> ascii_piece_source(std::span<const std::span<const Tag>> lists, bool unicode,
                                                             std::function<void(std::size_t)> list_done) {
    return std::make_unique<PieceMaker>(lists, unicode, false, std::move(list_done));
}

std::unique_ptr<brivok_base::PieceSource> binary_piece_source(std::span<const std::span<const Tag>> lists, bool unicode,
                                                              std::function<void(std::size_t)> list_done) {
    return std::make_unique<PieceMaker>(lists, unicode, true, std::move(list_done));
}

void append_ascii(std::string& out, std::span<const Tag> tags, bool unicode) { append_groups(out, tags, unicode); }

std::vector<std::string> write_ascii_pieces(std::span<const std::span<const Tag>> lists, bool unicode) {
    const std::size_t groups = group_count(lists);
    if (groups < 2 * kParallelGroups) {
        std::vector<std::string> one;
        one.push_back(ascii_whole(lists, groups, unicode));
        return one;
    }
    return ascii_side_by_side(lists, groups, unicode);
}

std::string write_ascii_lists(std::span<const std::span<const Tag>> lists, bool unicode) {
    const std::size_t groups = group_count(lists);
    if (groups < 2 * kParallelGroups) return ascii_whole(lists, groups, unicode);
    std::vector<std::string> pieces = ascii_side_by_side(lists, groups, unicode);
    const std::size_t n = pieces.size();
    const std::size_t threads = std::min(n, brivok_base::hardware_threads());
    std::string out;
    std::vector<std::size_t> at(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) at[i + 1] = at[i] + pieces[i].size();
    // The pieces copied into place side by side, into pages made present the same way.
    out.resize_and_overwrite(at[n], [&](char* p, std::size_t size) {
        brivok_base::populate_pages(p, size);
        brivok_base::parallel_tasks(threads, [&](std::size_t k) {
            for (std::size_t i = n * k / threads; i < n * (k + 1) / threads; ++i) {
                std::memcpy(p + at[i], pieces[i].data(), pieces[i].size());
                std::string().swap(pieces[i]);
            }
        });
        return size;
    });
    return out;
}

std::string write_ascii_as(std::span<const Tag> tags, bool unicode) {
    const std::span<const Tag> one[] = {tags};
    return write_ascii_lists(one, unicode);
}

std::string write_ascii(std::span<const Tag> tags) { return write_ascii_as(tags, false); }

std::string write_binary(std::span<const Tag> tags, bool unicode) {
    std::string out;
    out.reserve(22 + tags.size() * 12);
    BinaryWriter w(out, unicode);
    for (const Tag& t : tags) w.put(t);
    return out;
}

std::string hex_bytes(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

}  // namespace brivok_dxf
