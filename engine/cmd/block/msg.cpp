/*
 * Builds the block commands' messages that carry a value, each as a new string that the caller
 * owns. Names go through q before they are put into the text, except in defined_blocks, which
 * quotes each name with quote::path. Parameter keys and the text of a read warning go in as given.
 * No state is kept between calls.
 */
#include "engine/cmd/block/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::blocks::msg {

namespace {
// A name, tag or other value the user gave, as messages show it.
std::string q(std::string_view s) { return brivok_base::quote::text(s); }
}  // namespace

// The limit is spelled out in the text, so it has to change together with the bound that
// within_reach tests.
std::string point_out_of_reach(std::string_view key) { return fmt::format("`{}` must be at most 1e12 in x and y", key); }
std::string value_out_of_reach(std::string_view key) { return fmt::format("`{}` must be at most 1e12", key); }
std::string references_itself(std::string_view name) { return fmt::format("Block \"{}\" references itself.", q(name)); }
std::string no_block(std::string_view name) { return fmt::format("no block `{}`", q(name)); }
std::string not_valid_name(std::string_view name) { return fmt::format("\"{}\" is not a valid block name", q(name)); }
std::string xref_not_exploded(std::string_view name) {
    return fmt::format("Block \"{}\" is an external reference: it cannot be exploded.", q(name));
}
std::string xref_not_redefined(std::string_view name) {
    return fmt::format("Block \"{}\" is an external reference: it cannot be redefined.", q(name));
}
std::string xref_attributes_fixed(std::string_view name) {
    return fmt::format("Block \"{}\" comes from an external reference: its attributes cannot be changed.", q(name));
}
// Only the file name is quoted; the warning follows word for word.
std::string read_warning(std::string_view file, std::string_view text) {
    return fmt::format("{}: warning: {}", q(file), text);
}
std::string defined_blocks(const std::vector<std::string>& names, std::string_view none) {
    // Names read from a file may hold control bytes; each is shown whole, however long.
    std::string joined;
    // The separator goes in front of every name but the first, so `A` and `B` give `A, B` with no
    // comma left at the end.
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + brivok_base::quote::path(n);
    // The view points into `joined`, which lives until format has copied it into the result. An
    // empty list shows `none` instead, which may itself be empty.
    return fmt::format("Defined blocks: {}", names.empty() ? none : std::string_view(joined));
}
std::string defined_with(std::string_view name, std::size_t n) {
    return fmt::format("Block \"{}\" defined with {} object(s).", q(name), n);
}
std::string redefine_prompt(std::string_view name) {
    return fmt::format("Block \"{}\" already exists. Redefine it?", q(name));
}

}  // namespace brivok_engine::cmd::blocks::msg
