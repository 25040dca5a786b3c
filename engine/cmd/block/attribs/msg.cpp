#include "engine/cmd/block/attribs/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"
#include <fmt/ranges.h>

namespace brivok_engine::cmd::attribs::msg {

namespace {
// A name, tag or other value the user gave, as messages show it.
std::string q(std::string_view s) { return brivok_base::quote::text(s); }
}  // namespace

namespace {
std::string_view s_unless_one(std::size_t n) { return n == 1 ? "" : "s"; }
}  // namespace

std::string tag_required_for(std::string_view action) { return fmt::format("`tag` is required for \"{}\"", q(action)); }
std::string unknown_action(std::string_view action) {
    return fmt::format("unknown action \"{}\" (list, edit, remove, up, down, order or sync)", q(action));
}
std::string no_attdefs(std::string_view name) { return fmt::format("Block \"{}\" has no attribute definitions.", q(name)); }
std::string not_available(std::string_view word) { return fmt::format("{} is not available yet.", word); }
std::string cannot_find_layer(std::string_view name) { return fmt::format("Cannot find layer \"{}\".", q(name)); }
std::string no_tag(std::string_view block, std::string_view tag) {
    return fmt::format("Block \"{}\" has no attribute tagged \"{}\".", q(block), q(tag));
}
std::string tag_taken(std::string_view block, std::string_view tag) {
    return fmt::format("Block \"{}\" already has an attribute tagged \"{}\".", q(block), q(tag));
}
std::string layer_not_found(std::string_view name) { return fmt::format("Layer \"{}\" not found.", q(name)); }
std::string listed_twice(std::string_view tag) { return fmt::format("\"{}\" is listed twice.", q(tag)); }
std::string order_count(std::size_t n) {
    return fmt::format("The order must list each of the {} attribute tags once.", n);
}
std::string blocks_with_attributes(const std::vector<std::string>& names) {
    // Names read from a file may hold control bytes; each is shown whole, however long.
    std::vector<std::string> shown;
    shown.reserve(names.size());
    for (const std::string& n : names) shown.push_back(brivok_base::quote::path(n));
    return fmt::format("Blocks with attributes: {}", fmt::join(shown, ", "));
}
std::string synchronized(std::string_view name, std::size_t n) {
    return fmt::format("ATTSYNC block {}: {} reference{} synchronized.", q(name), n, s_unless_one(n));
}
std::string selected(std::size_t n) { return fmt::format("{} attribute{} selected.", n, s_unless_one(n)); }
std::string changed(std::size_t n) { return fmt::format("{} attribute{} changed.", n, s_unless_one(n)); }
std::string shown(std::string_view tag, std::string_view value) { return fmt::format("{} = {}", q(tag), q(value)); }
std::string block_count(std::string_view name, std::size_t n) {
    return fmt::format("Block {}: {} reference{} in the drawing.", q(name), n, s_unless_one(n));
}
std::string definition_line(std::string_view tag, std::string_view prompt, std::string_view value,
                            std::string_view flags) {
    return fmt::format("  {}  prompt \"{}\"  default \"{}\"{}", q(tag), q(prompt), q(value), flags);
}
std::string sync_confirm(std::string_view name) { return fmt::format("ATTSYNC block {}?", q(name)); }
std::string block_option(std::string_view name) { return fmt::format("Block {}: enter an option", q(name)); }
std::string property_prompt(std::string_view tag) { return fmt::format("Attribute {}: enter property to change", q(tag)); }
std::string value_for(std::string_view tag) { return fmt::format("Enter value for {}", q(tag)); }

}  // namespace brivok_engine::cmd::attribs::msg
