// Data extraction: the block references of the active drawing with their attribute values as a
// table of named columns and rows, delivered as the JSON result, as a comma- or tab-separated
// file and as a table entity.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/cmd/kit/tables.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Insert;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::extract {

// At most this many attribute tag columns; a table entity takes at most kMaxTableRows rows.
inline constexpr std::size_t kMaxTagColumns = 190;
inline constexpr std::size_t kMaxTableRows = 1998;
inline constexpr std::size_t kMaxTableColumns = 200;

struct Options {
    std::string blocks = "*";  // block name patterns, comma-separated
    std::string tags = "*";    // attribute tag patterns
    bool combine = true;       // identical rows once, with a count
};

using TagValues = std::vector<std::pair<std::string, std::string>>;

// One block reference taken by the extraction.
struct Found {
    std::string name;    // the block's stored name, else the reference's own text
    std::string handle;  // upper-case hexadecimal
    std::string layer;
    TagValues values;    // tags upper-cased (a-z only)
    double x = 0;
    double y = 0;
    double rotation = 0;  // degrees
    bool defined = false;  // the drawing has the block
};

// A cell of the output: a member count, a number or a text.
struct Cell {
    std::variant<std::uint64_t, double, std::string> value;

    // Counts in decimal, numbers with four decimals (trailing zeros and point dropped, "-0" as
    // "0"), texts as they are.
    std::string text() const;
    // Counts and numbers as JSON numbers (null when not finite), texts as strings.
    Json json() const;
};

struct Output {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

// The reference's (tag, value) pairs, then the defaults of its block's constant definitions
// whose tags it does not have.
TagValues values(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Insert& ref);
// The columns and rows of the found references: combined (Count, Name, tags; one row per
// distinct name and values, in key order) or one row per reference (Name, Handle, Layer,
// Position X, Position Y, Rotation, tags; stable by upper-cased name).
Output table(const std::vector<Found>& found, const std::vector<std::string>& tags, bool combine);
// The file text: the column names, then the rows, every line ending in CR LF.
std::string csv(const Output& out, char separator);
// The CSV field of a text (engine/cmd/kit/tables.hpp).
using kit::tables::csv_field;
// TAB when the extension of the path's last component is "txt" (any case), else a comma.
char separator_for(std::string_view path);

// The whole extraction: gathering (the "handles"/"handle" of `params` when either key is there,
// else model space and every layout), the table, the file, the table entity.
std::expected<Json, EngineError> extract(Session& session, const Json& params, const Options& options,
                                         const std::optional<std::string>& file, std::optional<brivok_geom::Vec2> at,
                                         const std::optional<std::string>& title);

}  // namespace brivok_engine::cmd::extract
