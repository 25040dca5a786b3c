// File names and extensions and the other pure rules of the document module.
#include <fmt/format.h>

#include "base/ascii.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"

namespace brivok_engine::cmd::file {

namespace ascii = brivok_base::ascii;

bool is_dxf(std::string_view path) {
    auto ext = extension(path);
    return !ext || ext->empty() || ascii::iequals(*ext, "dxf");
}

bool is_drawing_file(std::string_view path) {
    auto ext = extension(path);
    return !ext || ext->empty() || ascii::iequals(*ext, "dxf") || ascii::iequals(*ext, "dwg") ||
           ascii::iequals(*ext, "dwt");
}

bool drops_unknown(std::string_view path) {
    auto ext = extension(path);
    return ext && (ascii::iequals(*ext, "dwg") || ascii::iequals(*ext, "dwt"));
}

std::string version_list() {
    std::string out;
    for (Release r : kReleases) {
        if (!out.empty()) out += ", ";
        out += release_year(r);
    }
    return out;
}

std::optional<std::string> not_saved_message(const NotSaved& types) {
    if (types.empty()) return std::nullopt;
    std::string items;
    for (const auto& [name, count] : types) {
        if (!items.empty()) items += ", ";
        items += fmt::format("{} {}", count, name);
    }
    return msg::not_saved(items);
}

}  // namespace brivok_engine::cmd::file
