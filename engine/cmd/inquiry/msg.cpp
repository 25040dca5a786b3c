#include "engine/cmd/inquiry/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::inquiry::msg {

std::string must_be_string(std::string_view key) { return fmt::format("`{}` must be a string", key); }

std::string space_words(std::string_view given) {
    return fmt::format("`space` must be current, model, all or a layout name, got {}", given);
}
std::string not_an_object_handle(std::string_view given) {
    return fmt::format("`object`: {} is not an object handle", given);
}

std::string block_count(std::string_view name, std::uint64_t count, std::string_view scope, std::uint64_t nested) {
    if (nested != 0) return fmt::format("Block {}: {} in {} ({} nested).", brivok_base::quote::text(name), count, scope, nested);
    return fmt::format("Block {}: {} in {}.", brivok_base::quote::text(name), count, scope);
}
std::string like_count(std::string_view kind, std::size_t n, std::string_view scope) {
    return fmt::format("{}: {} like the selected one in {}.", kind, n, scope);
}
std::string no_references(std::string_view scope) { return fmt::format("No block references in {}.", scope); }
std::string references_in(std::string_view scope) { return fmt::format("Block references in {}:", scope); }
std::string count_line(std::string_view name, std::uint64_t n, std::uint64_t nested) {
    if (nested != 0) return fmt::format("\n  {}: {} ({} nested)", name, n, nested);
    return fmt::format("\n  {}: {}", name, n);
}
std::string total_line(std::uint64_t total) { return fmt::format("\n  Total: {}", total); }
std::string no_object(std::string_view hex) { return fmt::format("no object with handle {}", hex); }
std::string no_shape(std::string_view kind) { return fmt::format("a {} can't be counted by shape", kind); }
std::string no_layout(std::string_view name) {
    return fmt::format("no layout named \"{}\"", brivok_base::quote::text(name));
}
std::string layout_scope(std::string_view name) { return fmt::format("layout {}", name); }
std::string table_inserted(std::size_t rows) { return fmt::format("Table of {} block(s) inserted.", rows); }
std::string table_cut(std::size_t rows, std::size_t names) {
    return fmt::format("\nOnly the first {} of {} block names fit in a table.", rows, names);
}

}  // namespace brivok_engine::cmd::inquiry::msg
