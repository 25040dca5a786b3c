#include "dxf/tag_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dxf/codepage.hpp"
#include "dxf/group_code.hpp"
#include "dxf/internal/utf8.hpp"
#include "dxf/number.hpp"

namespace brivok_dxf {

namespace {

// Lines of the text, each without its LF; the part after the last LF is a line when it is not
// empty.
class Lines {
public:
    explicit Lines(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}
    bool next(std::string_view& line) noexcept {
        if (p_ == end_) return false;
        auto lf = static_cast<const char*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
        const char* line_end = lf ? lf : end_;
        line = std::string_view(p_, static_cast<std::size_t>(line_end - p_));
        p_ = lf ? lf + 1 : end_;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

std::uint64_t count_lf(std::string_view s) noexcept {
    std::uint64_t n = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p != end) {
        auto lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lf) break;
        ++n;
        p = lf + 1;
    }
    return n;
}

// The common code line: ASCII blanks, an optional sign, up to nine digits, ASCII blanks (CR
// included). Anything else, blank lines too, goes the general way.
bool fast_code(std::string_view line, std::int32_t& code) noexcept {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p != end && (*p == ' ' || *p == '\t')) ++p;
    bool neg = false;
    if (p != end && (*p == '-' || *p == '+')) neg = *p++ == '-';
    const char* digits = p;
    std::int32_t v = 0;
    while (p != end && *p >= '0' && *p <= '9' && p - digits < 9) v = v * 10 + (*p++ - '0');
    if (p == digits) return false;
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (p != end) return false;
    code = neg ? -v : v;
    return true;
}

// The general code line: Unicode-trimmed, a signed 32-bit decimal integer. Returns false for
// a blank line; sets `error` for anything else that is not a code.
bool slow_code(std::string_view line, std::int32_t& code, std::uint64_t line_no,
               std::optional<DxfError>& error) {
    std::string_view t = trim(line);
    if (t.empty()) return false;
    auto v = parse_int(t);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) {
        error = DxfError::bad_code(std::string(internal::first_chars(t, 40)), line_no);
        return false;
    }
    code = static_cast<std::int32_t>(*v);
    return true;
}

Value text_value(std::string_view s) {
    if (has_unicode_escape(s)) return Value::text(unescape_unicode(s));
    return Value::text(s);
}

std::int64_t int_of_line(std::string_view t) noexcept {
    if (auto i = parse_int(t)) return *i;
    if (auto d = parse_real(t)) return saturate_to_i64(*d);
    return 0;
}

Value ascii_value(ValueKind kind, std::string_view line) {
    switch (kind) {
    case ValueKind::Text:
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        return text_value(line);
    case ValueKind::Real: {
        auto d = parse_real(trim(line));
        return Value::real(d && std::isfinite(*d) ? *d : 0.0);
    }
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64: return Value::integer(int_of_line(trim(line)));
    case ValueKind::Bool: {
        auto i = parse_int(trim(line));
        return Value::boolean(i && *i != 0);
    }
    case ValueKind::Binary: return Value::binary(trim(line));
    }
    return Value::text(line);
}

template <class T>
T load_le(const unsigned char* p) noexcept {
    // Files are little-endian, as is every machine this builds for.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void append_hex(std::string& out, const unsigned char* p, std::size_t n) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
}

}  // namespace

bool is_binary(std::string_view bytes) noexcept {
    return bytes.size() >= binary_sentinel.size() &&
           std::memcmp(bytes.data(), binary_sentinel.data(), binary_sentinel.size()) == 0;
}

std::expected<TagList, DxfError> parse(std::string_view bytes) {
    return parse_with_limit(bytes, default_group_limit);
}

std::expected<TagList, DxfError> parse_with_limit(std::string_view bytes, std::uint64_t limit) {
    if (is_binary(bytes)) return parse_binary_with_limit(bytes.substr(binary_sentinel.size()), limit);
    // An oversized file is refused after one scan, before decoding costs anything.
    std::uint64_t estimate = (count_lf(bytes) + 1) / 2;
    if (estimate > limit) return std::unexpected(DxfError::too_large(estimate, limit));
    codepage::Decoded text = codepage::decode_ascii_file(bytes);
    return parse_ascii_with_limit(text.view(), limit);
}

std::expected<TagList, DxfError> parse_ascii_with_limit(std::string_view text,
                                                        std::uint64_t limit) {
    TagList tags;
    // Two lines per group in a well-formed file: one allocation for the whole list.
    tags.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count_lf(text) / 2 + 1, limit + 1)));
    Lines lines(text);
    std::uint64_t line_no = 0;
    std::string_view line;
    std::optional<DxfError> error;
    while (lines.next(line)) {
        ++line_no;
        std::int32_t code;
        if (!fast_code(line, code) && !slow_code(line, code, line_no, error)) {
            if (error) return std::unexpected(std::move(*error));
            continue;  // a blank line where a code belongs
        }
        if (!lines.next(line)) return std::unexpected(DxfError::unexpected_eof());
        ++line_no;
        tags.push_back(Tag{code, ascii_value(kind_of(code), line)});
        if (tags.size() > limit) return std::unexpected(DxfError::too_large(tags.size(), limit));
        if (code == 0 && tags.back().is(0, "EOF")) break;
    }
    if (tags.empty()) return std::unexpected(DxfError::not_dxf());
    return tags;
}

std::expected<TagList, DxfError> parse_binary_with_limit(std::string_view bytes,
                                                         std::uint64_t limit) {
    if (bytes.empty()) return std::unexpected(DxfError::not_dxf());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    TagList tags;
    // A group takes at least 3 bytes and usually about 10; the list grows if needed.
    tags.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size / 10 + 1, limit + 1)));
    codepage::BinaryText strings;
    std::string scratch;
    std::size_t pos = 0;
    auto eof = [] { return std::unexpected(DxfError::unexpected_eof()); };
    while (pos < size) {
        if (size - pos < 2) return eof();
        auto raw = load_le<std::uint16_t>(data + pos);
        std::size_t v = pos + 2;
        if (raw == 255) {
            if (size - pos < 4) return eof();
            raw = load_le<std::uint16_t>(data + pos + 2);
            v = pos + 4;
        }
        auto code = static_cast<std::int32_t>(static_cast<std::int16_t>(raw));
        std::size_t left = size - v;
        Value value;
        switch (kind_of(code)) {
        case ValueKind::Text: {
            auto nul = static_cast<const unsigned char*>(std::memchr(data + v, 0, left));
            if (!nul) return eof();
            std::string_view s(bytes.data() + v, static_cast<std::size_t>(nul - (data + v)));
            if (internal::is_ascii(s)) {
                // Every decoder returns ASCII unchanged: skip the decoding, keep the state.
                strings.observe(code, s);
                value = text_value(s);
            } else {
                value = text_value(strings.string(code, s));
            }
            pos = static_cast<std::size_t>(nul - data) + 1;
            break;
        }
        case ValueKind::Real:
            if (left < 8) return eof();
            value = Value::real(load_le<double>(data + v));
            pos = v + 8;
            break;
        case ValueKind::Int16:
            if (left < 2) return eof();
            value = Value::integer(load_le<std::int16_t>(data + v));
            pos = v + 2;
            break;
        case ValueKind::Int32:
            if (left < 4) return eof();
            value = Value::integer(load_le<std::int32_t>(data + v));
            pos = v + 4;
            break;
        case ValueKind::Int64:
            if (left < 8) return eof();
            value = Value::integer(load_le<std::int64_t>(data + v));
            pos = v + 8;
            break;
        case ValueKind::Bool:
            if (left < 1) return eof();
            value = Value::boolean(data[v] != 0);
            pos = v + 1;
            break;
        case ValueKind::Binary: {
            if (left < 1) return eof();
            std::size_t n = data[v];
            if (left - 1 < n) return eof();
            scratch.clear();
            append_hex(scratch, data + v + 1, n);
            value = Value::binary(scratch);
            pos = v + 1 + n;
            break;
        }
        }
        tags.push_back(Tag{code, std::move(value)});
        if (tags.size() > limit) return std::unexpected(DxfError::too_large(tags.size(), limit));
        if (code == 0 && tags.back().is(0, "EOF")) break;
    }
    if (tags.empty()) return std::unexpected(DxfError::not_dxf());
    return tags;
}

std::vector<Section> sections(std::span<const Tag> tags) {
    std::vector<Section> out;
    const std::size_t n = tags.size();
    std::size_t i = 0;
    while (i < n) {
        if (!tags[i].is(0, "SECTION")) {
            ++i;
            continue;
        }
        Section s;
        std::size_t start = i + 1;
        if (start < n && tags[start].code == 2) {
            s.name = tags[start].str();
            ++start;
        }
        std::size_t end = start;
        while (end < n && !tags[end].is(0, "ENDSEC")) ++end;
        s.tags = tags.subspan(start, end - start);
        out.push_back(std::move(s));
        i = end + 1;
    }
    return out;
}

Records records(std::span<const Tag> tags) {
    Records r;
    r.items_.reserve(static_cast<std::size_t>(
        std::count_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 0; })));
    const std::size_t n = tags.size();
    std::size_t i = 0;
    while (i < n && tags[i].code != 0) ++i;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && tags[j].code != 0) ++j;
        const Tag& head = tags[i];
        std::string_view type;
        if (head.value.is_text() || head.value.is_binary()) {
            type = head.value.text();
        } else {
            r.names_.push_back(head.str());
            type = r.names_.back();
        }
        r.items_.push_back(Record{type, tags.subspan(i + 1, j - i - 1), &head});
        i = j;
    }
    return r;
}

}  // namespace brivok_dxf
