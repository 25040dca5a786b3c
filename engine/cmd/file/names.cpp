// File names and extensions and the other pure rules of the document module.
#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"

namespace brivok_engine::cmd::file {

namespace ascii = brivok_base::ascii;
namespace utf8 = brivok_base::utf8;

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last component after dropping empty and "." components, or none.
std::optional<std::string_view> last_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = i;
        while (j < path.size() && !is_separator(path[j])) ++j;
        std::string_view part = path.substr(i, j - i);
        if (!part.empty() && part != ".") last = part;
        i = j + 1;
    }
    return last;
}

constexpr unsigned char kBinarySentinel[22] = {0x41, 0x75, 0x74, 0x6F, 0x43, 0x41, 0x44, 0x20,
                                                0x42, 0x69, 0x6E, 0x61, 0x72, 0x79, 0x20, 0x44,
                                                0x58, 0x46, 0x0D, 0x0A, 0x1A, 0x00};

}  // namespace

std::string file_name(std::string_view path) {
    auto last = last_component(path);
    if (!last || *last == "..") return utf8::lossy(path);
    return utf8::lossy(*last);
}

std::optional<std::string> extension(std::string_view path) {
    auto last = last_component(path);
    if (!last || *last == "..") return std::nullopt;
    auto dot = last->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::string(last->substr(dot + 1));
}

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

bool is_binary_dxf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof kBinarySentinel) return false;
    for (std::size_t i = 0; i < sizeof kBinarySentinel; ++i) {
        if (bytes[i] != kBinarySentinel[i]) return false;
    }
    return true;
}

std::span<const std::uint8_t> binary_dxf_sentinel() { return kBinarySentinel; }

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
