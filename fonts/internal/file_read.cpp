#include "fonts/internal/file_read.hpp"

#include <fstream>
#include <system_error>

namespace brivok_fonts::internal {

std::shared_ptr<const FontBytes> read_font_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > kMaxFontFileBytes) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<FontBytes>(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
    // The file may have shrunk between the size query and the read.
    bytes->resize(static_cast<std::size_t>(in.gcount()));
    if (bytes->empty()) return nullptr;
    return bytes;
}

}  // namespace brivok_fonts::internal
