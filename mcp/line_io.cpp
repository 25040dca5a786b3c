#include "mcp/line_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace brivok_mcp {

Reader::~Reader() = default;
Writer::~Writer() = default;

std::expected<std::size_t, std::string> FdReader::read(std::span<char> buffer) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        return std::unexpected(std::string(std::strerror(errno)));
    }
}

std::expected<void, std::string> FdWriter::write(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::string(std::strerror(errno)));
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Nothing is buffered above the descriptor.
std::expected<void, std::string> FdWriter::flush() { return {}; }

std::expected<std::size_t, std::string> StringReader::read(std::span<char> buffer) {
    const std::size_t n = std::min(buffer.size(), text_.size() - pos_);
    std::memcpy(buffer.data(), text_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::expected<void, std::string> StringWriter::write(std::string_view text) {
    text_ += text;
    return {};
}

LineReader::LineReader(Reader& reader, std::size_t cap, std::size_t buffer_size)
    : reader_(reader), cap_(cap), buffer_(std::max<std::size_t>(buffer_size, 1)) {}

std::expected<std::optional<Line>, std::string> LineReader::next() {
    Line line;
    bool any = false;
    for (;;) {
        if (begin_ == end_) {
            auto n = reader_.read(buffer_);
            if (!n) return std::unexpected(std::move(n.error()));
            if (*n == 0) {
                if (!any) return std::optional<Line>();
                return std::optional<Line>(std::move(line));
            }
            begin_ = 0;
            end_ = *n;
        }
        any = true;
        const char* start = buffer_.data() + begin_;
        const char* stop = buffer_.data() + end_;
        const char* lf = std::find(start, stop, '\n');
        const std::size_t take = static_cast<std::size_t>(lf - start);
        if (!line.too_long) {
            if (line.text.size() + take > cap_) {
                line.too_long = true;
                line.text = std::string();
            } else {
                line.text.append(start, take);
            }
        }
        begin_ += take;
        if (lf != stop) {
            ++begin_;
            line.ended = true;
            return std::optional<Line>(std::move(line));
        }
    }
}

std::string_view trim_white(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    int32_t begin = 0;
    while (begin < n) {
        int32_t i = begin;
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = i;
    }
    int32_t end = n;
    while (end > begin) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(s, begin, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = i;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool is_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (i + len > n) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace brivok_mcp
