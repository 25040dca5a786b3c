#include "fonts/subset.hpp"

#include <cstring>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "fonts/tests/support.hpp"

using namespace brivok_fonts;

namespace {

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
std::uint16_t be16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::uint32_t checksum(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t len) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < len; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < len ? b[at + i + k] : 0);
        sum += word;
    }
    return sum;
}

struct Table {
    std::uint32_t sum, offset, length;
};

// The table directory of a single-face sfnt file, checked for order as it is read.
std::vector<std::pair<std::string, Table>> directory(const std::vector<std::uint8_t>& b) {
    std::vector<std::pair<std::string, Table>> out;
    std::uint16_t n = be16(b, 4);
    for (std::uint16_t i = 0; i < n; ++i) {
        std::size_t at = 12 + 16 * static_cast<std::size_t>(i);
        std::string tag(reinterpret_cast<const char*>(&b[at]), 4);
        out.emplace_back(tag, Table{be32(b, at + 4), be32(b, at + 8), be32(b, at + 12)});
    }
    return out;
}

// FreeType's view of a font file: glyph count and the point count of each glyph.
struct Loaded {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit Loaded(const std::vector<std::uint8_t>& bytes) {
        FT_Init_FreeType(&lib);
        if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) face = nullptr;
    }
    ~Loaded() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    int points(FT_UInt gid) const {
        if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
        return face->glyph->outline.n_points;
    }
};

}  // namespace

TEST(Subset, KeepsGlyphIdsTablesAndChecksums) {
    ttf::Face face = fonts_test::dejavu_face();
    Loaded original(*face.bytes);
    ASSERT_TRUE(original.face);
    std::set<std::uint16_t> ids;
    for (char c : {'A', 'g', '%'}) ids.insert(static_cast<std::uint16_t>(FT_Get_Char_Index(original.face, c)));
    ASSERT_EQ(ids.size(), 3u);

    auto bytes = subset::subset(face, ids);
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_LT(bytes->size(), face.bytes->size() / 20);

    // The directory is sorted by tag and holds exactly the outline and metric tables.
    auto dir = directory(*bytes);
    std::vector<std::string> tags;
    for (const auto& [tag, t] : dir) tags.push_back(tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}));
    // Every table checksum holds, head's with its adjustment taken as 0, and the whole file
    // sums to the magic number.
    for (const auto& [tag, t] : dir) {
        SCOPED_TRACE(tag);
        ASSERT_LE(std::size_t(t.offset) + t.length, bytes->size());
        std::uint32_t sum = checksum(*bytes, t.offset, t.length);
        if (tag == "head") sum -= be32(*bytes, t.offset + 8);
        EXPECT_EQ(sum, t.sum);
    }
    EXPECT_EQ(checksum(*bytes, 0, bytes->size()), 0xB1B0AFBAu);

    // FreeType reads it back; the kept glyphs have their ids and outlines, others are empty.
    Loaded sub(*bytes);
    ASSERT_TRUE(sub.face);
    EXPECT_GE(sub.face->num_glyphs, *ids.rbegin() + 1);
    for (std::uint16_t id : ids) {
        EXPECT_GT(sub.points(id), 0);
        EXPECT_EQ(sub.points(id), original.points(id));
    }
    FT_UInt other = FT_Get_Char_Index(original.face, 'B');
    EXPECT_GT(original.points(other), 0);
    EXPECT_EQ(sub.points(other), 0);
}

TEST(Subset, CompositeGlyphsBringTheirComponents) {
    ttf::Face face = fonts_test::dejavu_face();
    Loaded original(*face.bytes);
    // "Á" is a composite of "A" and the acute accent in DejaVu Sans.
    FT_UInt acute = FT_Get_Char_Index(original.face, 0x00C1);
    ASSERT_EQ(FT_Load_Glyph(original.face, acute, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE), 0);
    ASSERT_EQ(original.face->glyph->format, FT_GLYPH_FORMAT_COMPOSITE);
    auto bytes = subset::subset(face, {static_cast<std::uint16_t>(acute)});
    ASSERT_TRUE(bytes);
    Loaded sub(*bytes);
    ASSERT_TRUE(sub.face);
    EXPECT_EQ(sub.points(acute), original.points(acute));
    EXPECT_GT(sub.points(FT_Get_Char_Index(original.face, 'A')), 0);  // the component came along
}

TEST(Subset, RefusesWhatItCannotSubset) {
    auto bad = subset::subset(ttf::Face::from_bytes({0, 1, 0, 0}), {1});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, FontError::Kind::Unreadable);
    EXPECT_EQ(bad.error().message, "cannot read font face 0");

    // A face whose outlines are not in a glyf table (as in CFF-flavoured fonts).
    FontBytes bytes = *fonts_test::dejavu_face().bytes;
    std::uint16_t n = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    for (std::uint16_t i = 0; i < n; ++i) {
        char* tag = reinterpret_cast<char*>(&bytes[12 + 16 * static_cast<std::size_t>(i)]);
        if (std::memcmp(tag, "glyf", 4) == 0) std::memcpy(tag, "glyx", 4);
    }
    auto cff = subset::subset(ttf::Face::from_bytes(std::move(bytes)), {1});
    ASSERT_FALSE(cff);
    EXPECT_EQ(cff.error().kind, FontError::Kind::NotTrueType);
    EXPECT_EQ(cff.error().message, "font `DejaVuSans` has no TrueType outlines and cannot be subset");
}

TEST(Subset, InfoAndAdvance) {
    ttf::Face face = fonts_test::dejavu_face();
    auto fi = subset::info(face);
    ASSERT_TRUE(fi);
    EXPECT_EQ(fi->name, "DejaVuSans");
    const double k = 1000.0 / 2048.0;
    EXPECT_NEAR(fi->ascent, 1901 * k, 1e-9);
    EXPECT_NEAR(fi->cap_height, 0.72 * fi->ascent, 1e-9);  // its OS/2 table is too old to hold one
    EXPECT_NEAR(fi->descent, -483 * k, 1e-9);
    EXPECT_LT(fi->bbox[0], 0.0);
    EXPECT_GT(fi->bbox[3], 1000.0);
    EXPECT_EQ(fi->italic_angle, 0.0);
    auto oblique = subset::info(ttf::Face{internal::read_font_file(fonts_test::dejavu("DejaVuSans-Oblique.ttf")), 0});
    ASSERT_TRUE(oblique);
    EXPECT_LT(oblique->italic_angle, 0.0);
    EXPECT_EQ(oblique->name, "DejaVuSans-Oblique");
    EXPECT_FALSE(subset::info(ttf::Face::from_bytes({1, 2})));

    Loaded original(*face.bytes);
    auto a = static_cast<std::uint16_t>(FT_Get_Char_Index(original.face, 'A'));
    EXPECT_NEAR(subset::advance(face, a), 1401 * k, 1e-9);
    EXPECT_EQ(subset::advance(face, 65535), 0.0);
    EXPECT_EQ(subset::advance(ttf::Face::from_bytes({1}), a), 0.0);
}
