// The plot style table file (.ctb, .stb): one table as pretty-printed JSON with its format tag.
#include "doc/plot_style.hpp"

#include <fmt/format.h>

#include "doc/internal/trim.hpp"
#include "doc/json.hpp"

namespace brivok_doc::plotstyle {

namespace {

constexpr std::string_view kTag = "brivokPlotStyleTable";
constexpr std::uint64_t kVersion = 1;
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

// The messages of the file codec.
DocError too_large() { return DocError::other("the plot style table file is too large"); }
DocError not_json(std::string_view why) { return DocError::other(fmt::format("not a Brivok plot style table: {}", why)); }
DocError no_tag() { return DocError::other(fmt::format("not a Brivok plot style table (no `{}`)", kTag)); }
DocError newer(std::uint64_t v) {
    return DocError::other(fmt::format("plot style table format version {} is newer than this Brivok reads", v));
}
// No version 0 was ever written; calling it "newer" would mislead.
DocError version_zero() { return DocError::other("unsupported plot style table format version 0"); }
DocError bad_table(std::string_view why) { return DocError::other(fmt::format("bad plot style table: {}", why)); }
DocError unwritable() {
    return DocError::other("the plot style table can't be written: it holds text that is not valid UTF-8");
}

}  // namespace

std::expected<std::string, DocError> PlotStyleTable::to_file_text() const {
    json::Value v = json::to_value(*this);
    v[std::string(kTag)] = kVersion;
    std::string text = json::dump(v, true);
    // Text that is not UTF-8 would make a file that no reader takes back: refuse to write it.
    if (!internal::is_utf8(text)) return std::unexpected(unwritable());
    return text;
}

std::expected<PlotStyleTable, DocError> PlotStyleTable::from_file_text(std::string_view text) {
    if (text.size() > kMaxFileBytes) return std::unexpected(too_large());
    auto value = json::parse(text);
    if (!value) return std::unexpected(not_json(value.error()));
    if (!value->is_object()) return std::unexpected(no_tag());
    auto tag = value->find(std::string(kTag));
    if (tag == value->end() || !tag->is_number_unsigned()) return std::unexpected(no_tag());
    const auto version = tag->get<std::uint64_t>();
    if (version == 0) return std::unexpected(version_zero());
    if (version > kVersion) return std::unexpected(newer(version));
    auto table = read_plot_style_table_value(*value);
    if (!table) return std::unexpected(bad_table(table.error()));
    return std::move(*table).sanitized();
}

}  // namespace brivok_doc::plotstyle
