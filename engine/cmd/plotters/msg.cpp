#include "engine/cmd/plotters/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::plotters::msg {

namespace quote = brivok_base::quote;

std::string no_paper(std::string_view device, std::string_view requested) {
    return fmt::format("`{}` has no paper `{}`", quote::text(device), quote::text(requested));
}

std::string exists(std::string_view name) { return fmt::format("plotter `{}` already exists", quote::text(name)); }

std::string file_exists(std::string_view file) {
    return fmt::format("a plotter file `{}` already exists", quote::text(file));
}

std::string built_in_set(std::string_view name) {
    return fmt::format("`{0}` is built in: make a copy with action new, from `{0}`", quote::text(name));
}

std::string built_in_delete(std::string_view name) {
    return fmt::format("`{}` is built in and can't be deleted", quote::text(name));
}

std::string built_in_load(std::string_view name) {
    return fmt::format("`{}` is a built-in plotter's name: pass another `name`", quote::text(name));
}

std::string write_failed(std::string_view path, std::string_view reason) {
    return fmt::format("{}: {}", quote::text(path, 4096), reason);
}

std::string size_mm(std::string_view key, double max) {
    return fmt::format("`{}` must be a size in mm, up to {}", key, max);
}

std::string unknown_action(std::string_view action) {
    return fmt::format("unknown action `{}` (list, get, new, set, delete, load, save)", quote::text(action));
}

std::string device_line(std::string_view name, std::string_view kind, std::string_view output, std::size_t papers) {
    return fmt::format("{} ({}, {}, {} paper sizes)", name, kind, output, papers);
}

std::string typed_exists(std::string_view name) { return fmt::format("Plotter \"{}\" already exists.", name); }

std::string created(std::string_view name) { return fmt::format("Plotter \"{}\" created.", name); }

std::string deleted(std::string_view name) { return fmt::format("Plotter \"{}\" deleted.", name); }

std::string not_found(std::string_view name) { return fmt::format("Plotter \"{}\" not found.", name); }

std::string typed_built_in(std::string_view name) {
    return fmt::format("\"{}\" is built in; create a new plotter first.", name);
}

std::string paper_added(std::string_view paper, std::string_view device) {
    return fmt::format("Paper \"{}\" added to \"{}\".", paper, device);
}

}  // namespace brivok_engine::cmd::plotters::msg
