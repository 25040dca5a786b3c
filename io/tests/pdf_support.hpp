// Shared by the PDF tests: DejaVu faces, sheets holding glyph texts, and running the checking
// tools on written files.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/curves.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/layer.hpp"
#include "fonts/ttf_face.hpp"
#include "io/pdf/sheet_page.hpp"

namespace brivok_io::pdf_test {

inline const std::filesystem::path kDejaVuDir = "/usr/share/fonts/truetype/dejavu";

// The bytes of a DejaVu file, loaded once per test program (one shared buffer per file, so that
// texts of one file share a font).
inline std::shared_ptr<const brivok_fonts::FontBytes> dejavu(const std::string& file = "DejaVuSans.ttf") {
    static std::map<std::string, std::shared_ptr<const brivok_fonts::FontBytes>> cache;
    auto& b = cache[file];
    if (!b) {
        std::ifstream in(kDejaVuDir / file, std::ios::binary);
        b = std::make_shared<const brivok_fonts::FontBytes>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
    }
    return b;
}

// Appends a glyph fill primitive (one triangle) and its text to the sheet's list.
inline brivok_render::PlotText& add_glyph(pdf::SheetPage& sheet, std::shared_ptr<const brivok_fonts::FontBytes> font,
                                          std::uint16_t glyph, std::uint32_t ch, brivok_geom::Vec2 at = {}) {
    auto& l = sheet.display;
    brivok_render::DPrim p;
    p.kind = brivok_render::PrimKind::Triangles;
    p.first = static_cast<std::uint32_t>(l.triangles.size());
    p.count = 3;
    l.triangles.insert(l.triangles.end(), {at, at + brivok_geom::Vec2(1, 0), at + brivok_geom::Vec2(0, 1)});
    l.prims.push_back(p);
    brivok_render::PlotText t;
    t.font = std::move(font);
    t.glyph = glyph;
    t.character = ch;
    t.origin = at;
    t.x_axis = {2.5, 0};
    t.y_axis = {0, 2.5};
    t.prim = static_cast<std::uint32_t>(l.prims.size() - 1);
    l.texts.push_back(t);
    return l.texts.back();
}

// A file under the system temporary folder, removed at the end.
class TempFile {
public:
    explicit TempFile(const std::string& ext) {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("brivok-pdf-" + std::to_string(rd()) + std::to_string(rd()) + ext);
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs a shell command line built from fixed text and temporary paths only; its exit status and
// standard output.
inline std::pair<int, std::string> run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return {-1, out};
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    return {status, out};
}

inline bool have_tool(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1").first == 0; }

// A metric drawing with a circle of radius 10 about the origin in the space, and far away in the
// same space a line on a layer that does not plot (the fitted plots' tests).
inline brivok_doc::Drawing circle_beside_unplotted(const brivok_doc::Space& space) {
    namespace be = brivok_doc::entity;
    brivok_doc::Drawing d = brivok_doc::Drawing::new_metric();
    brivok_doc::tables::Layer hidden("NoPlot");
    hidden.plot = false;
    d.layers.push_back(hidden);
    be::Common far;
    far.layer = "NoPlot";
    d.next_handle.raise_to(0x30);
    brivok_doc::store::EntityStore* store = d.space_mut(space);
    EXPECT_TRUE(store->push(be::Entity{brivok_doc::Handle(0x2A), {}, be::Circle{{0, 0, 0}, 10.0}}));
    EXPECT_TRUE(store->push(be::Entity{brivok_doc::Handle(0x2B), far, be::Line{{1e5, 1e5, 0}, {1e5 + 1, 1e5 + 1, 0}}}));
    return d;
}

}  // namespace brivok_io::pdf_test
