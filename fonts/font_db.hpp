// The font database: the TrueType and OpenType faces found in the font folders, looked up by
// name. A font name from a drawing is only ever a name: a path in it is cut to its last
// component and matched against the files the scan found, so nothing outside the font folders is
// opened. The process's database is built on first use and only read afterwards (safe from any
// thread); each font file is read once and its bytes shared by every face and text that uses it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/ttf_face.hpp"

namespace brivok_fonts {

class Environment;

// One face found by the scan.
struct FontFaceEntry {
    std::filesystem::path path;
    std::uint32_t index = 0;        // face index within the file
    std::string family;             // "DejaVu Sans"
    std::string style;              // "Bold Oblique"
    std::string full_name;          // "DejaVu Sans Bold Oblique"
    std::string postscript_name;    // "DejaVuSans-BoldOblique"
    bool bold = false;
    bool italic = false;
};

class FontDb {
public:
    FontDb();
    ~FontDb();
    FontDb(FontDb&&) noexcept;
    FontDb& operator=(FontDb&&) noexcept;

    // Scans the folders (recursively, at most 16 levels deep and 20,000 font files) for .ttf, .otf,
    // .ttc and .otc files. Unreadable folders and files are skipped.
    static FontDb scan(const std::vector<std::filesystem::path>& folders);
    // The process's database over font_folders(Environment::system()), built once on first call.
    static const FontDb& system();

    const std::vector<FontFaceEntry>& entries() const;

    // The face a font name stands for, or none. Matching ignores case and surrounding white space;
    // a path keeps only its file name. Tried in order: the file name ("DejaVuSans.ttf"), the name
    // without a font extension as a file stem, a full name or PostScript name, a family name (its
    // regular face first). None as well when the file can no longer be read.
    std::optional<ttf::Face> find(std::string_view name) const;
    // The face of a family closest to the asked weight and slant, or none for an unknown family.
    std::optional<ttf::Face> find_styled(std::string_view family, bool bold, bool italic) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brivok_fonts
