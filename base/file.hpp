// The thin layer over the operating system's files: bounded whole-file reading and atomic
// replacement. Everything that reads or writes a user's file whole goes through these two.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivok_base {

// The cap of a whole-file read where no other is given: 512 MiB.
inline constexpr std::uint64_t kReadCap = std::uint64_t{512} << 20;

struct FileError {
    enum class Kind : std::uint8_t {
        System,      // the system refused; `reason` holds its text
        NotRegular,  // a directory, a device, a pipe, ...
        TooLarge,    // more than the cap
        ReadOnly,    // a file the user may not change
        BadPath,     // a path no file can have: empty, or holding a NUL character
    };
    Kind kind = Kind::System;
    std::string reason;  // the system's text, or the message of the kind
};

// A path that names no file is refused before the system sees it: an empty one ("no file name
// given") and one holding a NUL character ("the path holds a NUL character"), which the system
// would take as cut at the NUL, so that a file of one format would be written under the name of
// another. None for a path that may name a file.
std::optional<FileError> bad_path(std::string_view path);

// The whole content of a regular file of at most `cap` bytes. Other kinds of file (directories,
// devices, pipes) are refused before anything is read, and a file that grows past the cap
// while it is read is refused too. The reason texts: those of `bad_path`, the system's message,
// "not a regular file" or "larger than {cap in MiB} MB".
std::expected<std::vector<std::uint8_t>, FileError> read_file(const std::string& path,
                                                              std::uint64_t cap = kReadCap);

// A whole file's bytes, held either in a vector, in a mapping of the file (the large files
// read_file_bytes reads) or in pages of their own. Move-only.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(std::vector<std::uint8_t> bytes) : vec_(std::move(bytes)), size_(vec_.size()) {}
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    const std::uint8_t* data() const { return pages_ != nullptr ? pages_ : vec_.data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    operator std::span<const std::uint8_t>() const { return {data(), size_}; }
    // Whether the file lost its end while its mapping was read: the bytes past the new end read
    // as zeros. Only a large file, which is mapped, can tell; the others were read whole at once.
    bool shrank() const;

private:
    friend std::expected<FileBytes, FileError> read_file_bytes(const std::string& path, std::uint64_t cap);
    std::vector<std::uint8_t> vec_;
    std::uint8_t* pages_ = nullptr;  // mapped, `mapped_` bytes long
    std::size_t mapped_ = 0;
    std::size_t size_ = 0;
    int slot_ = -1;  // the mapped-file slot of a mapping of the file itself
};

// Lets go of the memory of the whole pages inside [p, p + n) when they are part of a large file
// that read_file_bytes mapped: a reader done with a part of the bytes keeps the process smaller.
// Should they be read again they come back from the file. Anything else is left alone.
void release_read_pages(const void* p, std::size_t n) noexcept;
// The same in pieces on every core, for a whole file's pages at once (about 5 ms a hundred
// megabytes on one thread). Not from a task of a parallel step, which has the cores.
void release_read_pages_apart(const void* p, std::size_t n) noexcept;

// read_file with the same checks, outcomes and texts, for files that may be large: a large
// regular file is mapped (or, where it cannot be, read by parts side by side into pages of its
// own).
std::expected<FileBytes, FileError> read_file_bytes(const std::string& path, std::uint64_t cap = kReadCap);

// Replaces `path` with `bytes` atomically: the bytes go to a new file created exclusively beside
// the target under a unique name "<target>.<pid>-<hex>.brivok-tmp", a long name cut to leave room
// for the rest (never through an existing
// name or a link), are flushed to the disk (a large file also as it grows, beside the writing),
// and the file is renamed over the target. On any
// failure the target is left as it was and the temporary file is removed; the reason is the
// system's text.
// - The paths `bad_path` refuses are refused with its texts.
// - A symbolic link stays: the file at the end of its chain is the one replaced.
// - A target that exists and is not a regular file (a directory, a device, a FIFO, a socket),
//   itself or at the end of its links, is refused as "not a regular file" and stays as it is:
//   a save never puts a file in the place of a device.
// - A replaced file keeps its permission bits, and its owner and group where the process may set
//   them (where the group cannot be kept, its bits are narrowed to what others may).
// - A file the user may not write is refused ("the file is read-only") and keeps its content.
// - SIGINT and SIGTERM, where the program leaves them to their default action, remove the
//   temporary files being written before the process ends.
// - After a save, the temporary files of the same target left by processes that no longer run
//   are removed; a file whose writer may still run (its pid runs, or it is locked) is kept.
std::expected<void, FileError> write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes);
std::expected<void, FileError> write_file_atomic(const std::string& path, std::string_view bytes);
// The same with the bytes given in pieces, one after the other (a large text made in parts need
// not be joined first).
std::expected<void, FileError> write_file_atomic(const std::string& path, std::span<const std::string> pieces);

// Pieces of a file's bytes handed over one at a time, in order, as they are made.
class PieceSource {
public:
    virtual ~PieceSource() = default;
    // The next piece; none once all are given.
    virtual std::optional<std::string> next() = 0;
    // Asked once every piece is given: bytes laid over the start of the file before it is made
    // durable, for a head that tells of what follows it (the first piece held room for it).
    // Empty: nothing is laid over.
    virtual std::string head_last() { return {}; }
};
// Pieces made beforehand, handed over in turn.
class PieceList final : public PieceSource {
public:
    explicit PieceList(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
    std::optional<std::string> next() override {
        if (at_ == pieces_.size()) return std::nullopt;
        return std::move(pieces_[at_++]);
    }

private:
    std::vector<std::string> pieces_;
    std::size_t at_ = 0;
};
// For a process that ends once its file is written: when a large file's last flush keeps it
// waiting, the memory the allocator holds free (the pieces written, among them) goes back to
// the system beside that wait (`trim_free_memory_aside`), rather than at the process's end,
// after it. Off by default: a step after the save would fault that memory in afresh.
void give_back_free_memory_at_last_flush(bool on) noexcept;

// The same with the pieces taken from `source` as it makes them: each is written, and let go,
// while the next ones are being made. A source that throws fails the write (the target stays
// as it was, the temporary file is removed); the exception goes no further.
std::expected<void, FileError> write_file_atomic(const std::string& path, PieceSource& source);

}  // namespace brivok_base
