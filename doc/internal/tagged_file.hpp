// Settings files stored as pretty-printed JSON objects carrying a format tag and version
// (plot style tables, plotter configurations): the envelope checks and messages they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "doc/error.hpp"
#include "doc/json.hpp"

namespace brivok_doc::internal {

struct TaggedFile {
    std::string_view tag;   // the member holding the format version
    std::uint64_t version;  // the newest version this build reads and the one it writes
    std::size_t max_bytes;
    std::string_view what;  // "plot style table", "plotter configuration"
};

// The value with its tag added, as text; text that is not UTF-8 is refused, since no reader
// would take the file back.
std::expected<std::string, DocError> write_tagged(json::Value value, const TaggedFile& file);

// The file's JSON object once size, syntax, tag and version pass.
std::expected<json::Value, DocError> read_tagged(std::string_view text, const TaggedFile& file);

}  // namespace brivok_doc::internal
