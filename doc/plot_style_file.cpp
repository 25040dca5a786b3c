// The plot style table file (.ctb, .stb): one table as pretty-printed JSON with its format tag.
#include "doc/plot_style.hpp"

#include <fmt/format.h>

#include "doc/internal/tagged_file.hpp"
#include "doc/json.hpp"

namespace brivok_doc::plotstyle {

namespace {

constexpr internal::TaggedFile kFile{"brivokPlotStyleTable", 1, std::size_t{4} << 20, "plot style table"};

DocError bad_table(std::string_view why) { return DocError::other(fmt::format("bad plot style table: {}", why)); }

}  // namespace

std::expected<std::string, DocError> PlotStyleTable::to_file_text() const {
    return internal::write_tagged(json::to_value(*this), kFile);
}

std::expected<PlotStyleTable, DocError> PlotStyleTable::from_file_text(std::string_view text) {
    auto value = internal::read_tagged(text, kFile);
    if (!value) return std::unexpected(std::move(value.error()));
    auto table = read_plot_style_table_value(*value);
    if (!table) return std::unexpected(bad_table(table.error()));
    return std::move(*table).sanitized();
}

}  // namespace brivok_doc::plotstyle
