/*
 * Builds the handle readers from the shared JSON helpers by passing them read_handle or
 * read_handles, so lists and whole texts take numbers by the same rule.
 */
#include "doc/handle_json.hpp"

namespace brivok_doc::json {

Read<Handle> read_handle(Reader& r) {
    auto v = read_u64(r);
    if (!v) return std::unexpected(std::move(v.error()));
    return Handle(*v);
}

Read<std::vector<Handle>> read_handles(Reader& r) { return read_seq<Handle>(r, read_handle); }

Read<Handle> read_handle_text(std::string_view text) { return read_text<Handle>(text, read_handle); }

Read<std::vector<Handle>> read_handles_text(std::string_view text) {
    return read_text<std::vector<Handle>>(text, read_handles);
}

}  // namespace brivok_doc::json
