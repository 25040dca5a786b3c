#include "dxf/tag_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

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

void AsciiWriter::put(std::int32_t code, const Value& value) {
    // Numbers are formatted on the stack and appended with their line ends in one go.
    char buf[16 + max_real_chars];
    std::size_t n;
    if (code >= 0 && code <= 999) {
        buf[0] = code >= 100 ? static_cast<char>('0' + code / 100) : ' ';
        buf[1] = code >= 10 ? static_cast<char>('0' + code / 10 % 10) : ' ';
        buf[2] = static_cast<char>('0' + code % 10);
        n = 3;
    } else {
        char digits[12];
        auto r = std::to_chars(digits, digits + sizeof digits, code);
        auto len = static_cast<std::size_t>(r.ptr - digits);
        n = 0;
        while (n + len < 3) buf[n++] = ' ';  // -1 is written " -1"
        std::memcpy(buf + n, digits, len);
        n += len;
    }
    buf[n++] = '\r';
    buf[n++] = '\n';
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
    case Value::Real: n += format_real_to(buf + n, value.real()); break;
    case Value::Int: {
        auto r = std::to_chars(buf + n, buf + sizeof buf, value.integer());
        n = static_cast<std::size_t>(r.ptr - buf);
        break;
    }
    case Value::Bool: buf[n++] = value.boolean() ? '1' : '0'; break;
    }
    buf[n++] = '\r';
    buf[n++] = '\n';
    out_.append(buf, n);
}

BinaryWriter::BinaryWriter(std::string& out, bool unicode) : out_(out), unicode_(unicode) {
    out_.append(reinterpret_cast<const char*>(binary_sentinel.data()), binary_sentinel.size());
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

void ascii_piece(std::span<const Tag> tags, bool unicode, std::string& out) {
    out.reserve(tags.size() * 16);
    AsciiWriter w(out, unicode);
    for (const Tag& t : tags) w.put(t);
}

}  // namespace

void append_ascii(std::string& out, std::span<const Tag> tags, bool unicode) {
    AsciiWriter w(out, unicode);
    for (const Tag& t : tags) w.put(t);
}

std::string write_ascii_lists(std::span<const std::span<const Tag>> lists, bool unicode) {
    std::string out;
    std::size_t groups = 0;
    for (const auto& l : lists) groups += l.size();
    if (groups < 2 * kParallelGroups) {
        AsciiWriter w(out, unicode);
        out.reserve(groups * 16);
        for (const auto& l : lists)
            for (const Tag& t : l) w.put(t);
        return out;
    }
    // Pieces of about the same size, none across two lists.
    const std::size_t want = std::min<std::size_t>(16, groups / kParallelGroups);
    std::vector<std::span<const Tag>> spans;
    for (const auto& l : lists) {
        const std::size_t k = std::max<std::size_t>(1, (l.size() * want + groups - 1) / groups);
        for (std::size_t i = 0; i < k; ++i) {
            const std::size_t a = l.size() * i / k, b = l.size() * (i + 1) / k;
            if (b > a) spans.push_back(l.subspan(a, b - a));
        }
    }
    const std::size_t n = spans.size();
    const std::size_t threads = std::min(n, brivok_base::hardware_threads());
    std::vector<std::string> pieces(n);
    brivok_base::parallel_tasks(threads, [&](std::size_t k) {
        for (std::size_t i = n * k / threads; i < n * (k + 1) / threads; ++i) ascii_piece(spans[i], unicode, pieces[i]);
    });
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
