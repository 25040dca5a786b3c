// Byte streams and the capped line reader that the server and the remote back end share.
//
// `Reader` and `Writer` are the two ends the server runs between: file descriptors for the
// console program (standard input and output), strings in tests. `LineReader` splits a reader
// into lines of at most a given size, so neither a client nor a peer can make the program hold
// an unbounded line.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivok_mcp {

class Reader {
public:
    virtual ~Reader();
    // Up to buffer.size() bytes: how many arrived (0 at the end of the input), or the error text.
    // Blocks until at least one byte or the end.
    virtual std::expected<std::size_t, std::string> read(std::span<char> buffer) = 0;
};

class Writer {
public:
    virtual ~Writer();
    // All of the text, or the error text.
    virtual std::expected<void, std::string> write(std::string_view text) = 0;
    virtual std::expected<void, std::string> flush() = 0;
};

// A file descriptor the caller keeps open; interrupted calls are retried, errors are the
// system's texts.
class FdReader final : public Reader {
public:
    explicit FdReader(int fd) : fd_(fd) {}
    std::expected<std::size_t, std::string> read(std::span<char> buffer) override;

private:
    int fd_;
};

class FdWriter final : public Writer {
public:
    explicit FdWriter(int fd) : fd_(fd) {}
    std::expected<void, std::string> write(std::string_view text) override;
    std::expected<void, std::string> flush() override;

private:
    int fd_;
};

// Reads a text given whole.
class StringReader final : public Reader {
public:
    explicit StringReader(std::string text) : text_(std::move(text)) {}
    std::expected<std::size_t, std::string> read(std::span<char> buffer) override;

private:
    std::string text_;
    std::size_t pos_ = 0;
};

// Collects what is written.
class StringWriter final : public Writer {
public:
    std::expected<void, std::string> write(std::string_view text) override;
    std::expected<void, std::string> flush() override { return {}; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// One line of a `LineReader`.
struct Line {
    std::string text;     // without its line feed; empty when the line was too long
    bool ended = false;   // it ended with a line feed (the input's last line may not)
    bool too_long = false;  // it was longer than the cap; its bytes were read and dropped
};

class LineReader {
public:
    // `cap`: the longest line kept, in bytes, not counting the line feed.
    LineReader(Reader& reader, std::size_t cap, std::size_t buffer_size = 65536);

    // The next line; none at the end of the input; the reader's error text on failure.
    std::expected<std::optional<Line>, std::string> next();
    // Bytes read from the reader that no line has taken yet.
    bool buffered() const { return begin_ != end_; }

private:
    Reader& reader_;
    std::size_t cap_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace brivok_mcp
