// Reading records of a face's name table through FreeType.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FT_FaceRec_;

namespace brivok_fonts::internal {

// The text of a name record by name id, as UTF-8: an English record (Windows US English, else
// Macintosh English) when there is one, else the first record with that id. Windows and Unicode
// platform records are UTF-16BE; Macintosh records are read as Latin-1.
std::optional<std::string> sfnt_name(FT_FaceRec_* face, std::uint16_t name_id);

}  // namespace brivok_fonts::internal
