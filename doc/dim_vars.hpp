// The dimension variables: the 67 DIM* header variables, each standing for one field of a
// dimension style (doc/dim_style.hpp), and the field table behind field_name and apply_fields.
//
// The variable names are also the header variable names (upper case, no "$"). The style fields
// "name" and "annotative" have no variable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brivok_doc {
struct Drawing;
namespace header {
class HVal;
}
}  // namespace brivok_doc

namespace brivok_doc::tables {

// How a field's value is typed, which decides how apply_fields converts a given value.
enum class DimFieldType : std::uint8_t {
    Double,
    Byte,        // 0 to 255
    Lineweight,  // a 16-bit DXF lineweight code (-3 to 211 when applied by key)
    Bool,
    Text,
    Color,
};

struct DimField {
    std::string_view key;  // the JSON key, the member name of DimStyle
    std::string_view var;  // the DIM* variable; empty for "name" and "annotative"
    DimFieldType type;
};

// The 69 fields of DimStyle in declaration order.
std::span<const DimField> dim_fields();

// The 67 variables in the order of the variable table (DIMSCALE, DIMASZ, DIMEXO, ... DIMJOGANG),
// which differs from the field order in places (DIMBLK1 and DIMBLK2 follow DIMBLK).
std::span<const DimField> dim_vars();

// The field of a JSON key or variable name, exactly as spelled (no case folding); none when
// there is no such field. DimStyle::field_name folds case first.
const DimField* dim_field(std::string_view key_or_var);

// Whether a DIM* variable (upper case) holding the value is one the drawing's current style
// takes for its field, as Drawing::dim_overrides reads it (the default style standing in when
// there is no current one); false for any other name.
bool dim_var_takes(const Drawing& drawing, std::string_view var, const header::HVal& value);
// The keys of a fields object (as DimStyle::apply_fields reads them) whose value names a text
// style, linetype or arrow block the drawing does not hold, or one of an xref (a name with "|",
// which the saved file leaves out), as given and in byte order: a file keeps such a name as a
// handle, so it would not come back. An empty linetype (none given) is
// held, and so is an empty arrow or "." (the closed filled one); a built-in arrow is held when
// `builtin_arrow` says so (its block is made on saving), and arrows go unchecked without it.
std::vector<std::string> unheld_names(const Drawing& drawing, const nlohmann::json& fields,
                                      bool (*builtin_arrow)(std::string_view) = nullptr);
// The table a field's name refers to, as messages name it ("text style", "linetype", "block");
// empty for a field that names no record of the drawing.
std::string_view named_record(std::string_view key_or_var);
// The current style's value of a DIM* variable (upper case) as the header holds one: a real, a
// text, or an integer for the other kinds (a colour as its number); none for any other name or
// without a current style.
std::optional<header::HVal> dim_var_value(const Drawing& drawing, std::string_view var);

}  // namespace brivok_doc::tables
