// Written files read back through the front door: the drawing that comes back writes the same
// file again, to the byte once it was read from a file (records keep the handles they were read
// with); drawings built here compare with handle values left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/layer.hpp"
#include "dwg/codec.hpp"
#include "dwg/internal/schema.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_write_sample.hpp"
#include "io/tests/dxf_write_support.hpp"
#include "io/tests/kit.hpp"

namespace brivok_io {
namespace {

namespace fs = std::filesystem;
using brivok_doc::Drawing;
using Strings = std::vector<std::string>;

// The groups as text, with handle values and the handle seed left out.
Strings masked(const brivok_dxf::TagList& tags) {
    Strings out;
    bool xrecord = false;
    for (const auto& t : tags) {
        if (t.code == 0) xrecord = t.text() == "XRECORD";
        const bool handle = t.code == 5 || t.code == 105 || (t.code >= 320 && t.code <= 369) ||
                            (t.code >= 390 && t.code <= 399) || t.code == 480 || t.code == 481 || t.code == 1005;
        if (handle) out.push_back(std::to_string(t.code) + " <handle>");
        else out.push_back(xrecord && t.code == 1 ? "1 <seed>" : test::show(t));
    }
    return out;
}

// The drawing saved under `name` (DXF or DWG by its extension) and read back.
std::expected<Drawing, std::string> saved_and_read(const Drawing& d, const char* name) {
    auto bytes = write_with(d, name, WriteOptions{});
    if (!bytes) return std::unexpected(bytes.error().display());
    auto back = read(*bytes, name);
    if (!back) return std::unexpected(back.error().display());
    return std::move(*back);
}

// The first differences of two written files, for a failure message.
std::string differences(const Strings& a, const Strings& b) {
    std::string out;
    if (a.size() != b.size()) out += "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + "\n";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()) && shown < 8; ++i) {
        if (a[i] == b[i]) continue;
        out += "group " + std::to_string(i) + ": " + a[i] + " then " + b[i] + "\n";
        ++shown;
    }
    return out;
}

// The real DXF files of the test data with their bytes, in a stable order; none without the data.
std::vector<std::pair<fs::path, std::string>> real_dxf_files() {
    std::vector<std::pair<fs::path, std::string>> out;
    const fs::path data = fs::path(BRIVOK_TESTDATA) / "real";
    if (!fs::is_directory(data)) return out;
    for (const auto& e : fs::recursive_directory_iterator(data)) {
        if (!e.is_regular_file() || ext(e.path().string()) != "dxf") continue;
        std::ifstream f(e.path(), std::ios::binary);
        out.emplace_back(e.path(), std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::expected<Drawing, IoError> reread(const Drawing& d, WriteOptions o) {
    auto bytes = write_with(d, "plan.dxf", o);
    if (!bytes) return std::unexpected(bytes.error());
    return read(*bytes, "plan.dxf");
}

TEST(FrontDoorRoundTrip, WriteReadWriteGivesTheSameFile) {
    Drawing d = test::sample_drawing();
    // What the reader does not keep yet or keeps in its own form: the values of dimension
    // styles; the column width of a multiline text, taken as the text's linetype scale; a
    // spline's end tangents, read back as unit vectors.
    d.dim_styles.resize(1);
    std::vector<brivok_doc::entity::Entity> ents;
    for (const auto& e : d.model) ents.push_back(*e);
    d.model = {};
    for (auto& e : ents) {
        if (auto* m = e.kind.get_if<brivok_doc::entity::EntityKind::Type::MText>()) m->columns.reset();
        if (auto* s = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Spline>()) s->fit_opts.start_tangent.reset();
        ASSERT_TRUE(d.model.push(std::move(e)));
    }
    for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{5}}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(v) + (binary ? " binary" : " ascii"));
            auto back = reread(d, WriteOptions{binary, v});
            ASSERT_TRUE(back) << back.error().display();
            Strings a = masked(test::write_tags(d, *brivok_dxf::Version::from_index(v)));
            Strings b = masked(test::write_tags(*back, *brivok_dxf::Version::from_index(v)));
            EXPECT_TRUE(a == b) << differences(a, b);
        }
    }
}

// The entities of a store that a write gives back as they were: the kinds the writer writes, but
// not helices, which the reader fits afresh from their curve, and not the kinds whose records
// come from the extension modules (multilines, multileaders, images, regions).
brivok_doc::store::EntityStore kept(const brivok_doc::store::EntityStore& s) {
    using T = brivok_doc::entity::EntityKind::Type;
    brivok_doc::store::EntityStore out;
    for (const auto& e : s) {
        T t = e->kind.type();
        bool written = t < T::Unknown && t != T::Helix && t != T::MLine && t != T::MLeader && t != T::Image &&
                       t != T::Region;
        if (written) (void)out.push(brivok_doc::entity::Entity(*e));
    }
    return out;
}

Drawing written_part(Drawing d) {
    d.model = kept(d.model);
    for (auto& l : d.layouts) l.entities = kept(l.entities);
    for (auto& [name, block] : d.blocks) {
        auto copy = std::make_shared<brivok_doc::tables::Block>(*block);
        copy->entities = kept(block->entities);
        block = copy;
    }
    return d;
}

// Real drawings, once written and read, then written, read and written again, give the same file
// twice. The first write replaces the dimension blocks of the file with regenerated ones (and so
// moves the extents); from then on the file is stable.
TEST(FrontDoorRoundTrip, RealDrawingsWriteTheSameFileTwice) {
    const auto files = real_dxf_files();
    if (files.empty()) GTEST_SKIP() << "no test data under " << BRIVOK_TESTDATA;
    std::size_t checked = 0;
    for (const auto& [path, bytes] : files) {
        SCOPED_TRACE(path.string());
        auto read_first = read(bytes, path.string());
        ASSERT_TRUE(read_first) << read_first.error().display();
        auto settled = reread(written_part(std::move(*read_first)), WriteOptions{});
        ASSERT_TRUE(settled) << settled.error().display();
        std::optional<Drawing> first = written_part(std::move(*settled));
        auto second = reread(*first, WriteOptions{});
        ASSERT_TRUE(second) << second.error().display();
        Strings a = masked(test::write_tags(*first));
        Strings b = masked(test::write_tags(*second));
        EXPECT_TRUE(a == b) << differences(a, b);
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace brivok_io

namespace brivok_io {
namespace {

// The annotation kinds and the OBJECTS content come back from a written file: every entity as it
// was, but a dimension names its generated block and, without a user text position, carries the
// text position of its geometry; groups, scales and multileader styles unchanged.
TEST(FrontDoorRoundTrip, AnnotationsAndObjectsComeBack) {
    using T = brivok_doc::entity::EntityKind::Type;
    Drawing d = test::annotated_drawing();
    // What the reader does not keep yet: the values of dimension styles, style overrides of a
    // dimension, table style settings; a spline's end tangents, read back as unit vectors.
    d.dim_styles.resize(1);
    d.table_styles.front().margin = 0.06;
    d.table_styles.front().title = true;
    std::vector<brivok_doc::entity::Entity> ents;
    for (const auto& e : d.model) ents.push_back(*e);
    d.model = {};
    for (auto& e : ents) {
        if (auto* dim = e.kind.get_if<T::Dimension>()) dim->overrides = {};
        if (auto* s = e.kind.get_if<T::Spline>()) s->fit_opts.start_tangent.reset();
        ASSERT_TRUE(d.model.push(std::move(e)));
    }
    auto back = reread(d, WriteOptions{});
    ASSERT_TRUE(back) << back.error().display();
    std::size_t dims = 0;
    for (const auto& e : d.model) {
        if (e->kind.type() == T::MText || e->kind.type() == T::Text || e->kind.type() == T::Insert) continue;
        auto got = back->entity(e->handle);
        ASSERT_TRUE(got) << e->handle.value();
        brivok_doc::entity::Entity want = *e;
        if (auto* dim = want.kind.get_if<T::Dimension>()) {
            const auto* read = got->kind.get_if<T::Dimension>();
            ASSERT_NE(read, nullptr);
            ASSERT_TRUE(read->block.has_value());
            EXPECT_TRUE(read->block->starts_with("*D")) << *read->block;
            ASSERT_TRUE(back->block(*read->block)) << *read->block;
            dim->block = read->block;
            if (!dim->userTextPos) dim->textMid = read->textMid;
            ++dims;
        }
        EXPECT_EQ(brivok_doc::json::to_value(*got).dump(), brivok_doc::json::to_value(want).dump());
    }
    EXPECT_EQ(dims, 4u);
    EXPECT_EQ(back->groups, d.groups);
    EXPECT_EQ(back->anno_scales, d.anno_scales);
    EXPECT_EQ(back->mleader_styles.back(), d.mleader_styles.back());
    EXPECT_EQ(back->table_styles.back().name, "Parts");
    // The layout's viewport comes back; the sheet viewport made for the file does not.
    std::size_t viewports = 0;
    for (const auto& l : back->layouts)
        for (const auto& e : l.entities) viewports += e->kind.type() == T::Viewport ? 1 : 0;
    EXPECT_EQ(viewports, 1u);

    // Written again, the drawing read back gives the same file.
    auto again = reread(*back, WriteOptions{});
    ASSERT_TRUE(again) << again.error().display();
    Strings a = masked(test::write_tags(*back));
    Strings b = masked(test::write_tags(*again));
    EXPECT_TRUE(a == b) << differences(a, b);
}

}  // namespace
}  // namespace brivok_io

namespace brivok_io {
namespace {

// Real drawings written and read again keep their dimensions, hatches, leaders, faces, tables and
// the other written kinds entity by entity, and their groups, scales and styles.
TEST(FrontDoorRoundTrip, RealDrawingsKeepAnnotationsAndObjects) {
    using T = brivok_doc::entity::EntityKind::Type;
    const auto files = real_dxf_files();
    if (files.empty()) GTEST_SKIP() << "no test data under " << BRIVOK_TESTDATA;
    std::size_t dims = 0, hatches = 0;
    for (const auto& [path, bytes] : files) {
        SCOPED_TRACE(path.string());
        auto first = read(bytes, path.string());
        ASSERT_TRUE(first) << first.error().display();
        auto back = reread(*first, WriteOptions{});
        ASSERT_TRUE(back) << back.error().display();
        auto check = [&](const brivok_doc::store::EntityStore& s) {
            for (const auto& ep : s) {
                const T t = ep->kind.type();
                if (t < T::Dimension || t == T::MLine || t == T::MLeader || t == T::Image || t == T::Region ||
                    t == T::Unknown)
                    continue;
                auto got = back->entity(ep->handle);
                ASSERT_TRUE(got) << ep->handle.value();
                brivok_doc::entity::Entity want = *ep;
                if (auto* dim = want.kind.get_if<T::Dimension>()) {
                    const auto* read_dim = got->kind.get_if<T::Dimension>();
                    ASSERT_NE(read_dim, nullptr);
                    ASSERT_TRUE(read_dim->block && back->block(*read_dim->block));
                    // No command changed it: its block, text point and measurement come back as
                    // read; the overrides are read again through their own reader.
                    dim->overrides = read_dim->overrides;
                    ++dims;
                }
                hatches += t == T::Hatch ? 1 : 0;
                EXPECT_EQ(brivok_doc::json::to_value(*got).dump(), brivok_doc::json::to_value(want).dump());
            }
        };
        check(first->model);
        for (const auto& l : first->layouts) check(l.entities);
        EXPECT_EQ(back->anno_scales, first->anno_scales);
        EXPECT_EQ(back->mleader_styles, first->mleader_styles);
        ASSERT_EQ(back->groups.size(), first->groups.size());
        for (std::size_t i = 0; i < first->groups.size(); ++i) {
            EXPECT_EQ(back->groups[i].name, first->groups[i].name);
            EXPECT_EQ(back->groups[i].description, first->groups[i].description);
        }
    }
    EXPECT_GT(dims, 0u);
    EXPECT_GT(hatches, 0u);
}

}  // namespace
}  // namespace brivok_io

namespace brivok_io {
namespace {

// Blocks that nothing inserts stay in the drawing through any number of saves: a user block, and
// an arrowhead block that a dimension style names (the writer then writes that block and no
// second one of the name).
TEST(FrontDoorRoundTrip, BlocksNothingInsertsAreKept) {
    Drawing d = Drawing::new_metric();
    for (const char* name : {"_ArchTick", "Spare"}) {
        auto b = std::make_shared<brivok_doc::tables::Block>(name);
        brivok_doc::entity::Line line;
        line.b = {1, 1, 0};
        ASSERT_TRUE(b->entities.push(
            brivok_doc::entity::Entity{d.next_handle.take().value(), {}, brivok_doc::entity::EntityKind(line)}));
        d.blocks.emplace(name, std::move(b));
    }
    ASSERT_FALSE(d.dim_styles.empty());
    d.dim_styles[0].arrowBlock = "_ArchTick";
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        auto bytes = write_with(d, "b.dxf", WriteOptions{});
        ASSERT_TRUE(bytes) << bytes.error().display();
        std::size_t records = 0;
        const brivok_dxf::TagList tags = test::write_tags(d);
        for (std::size_t i = 0; i + 1 < tags.size(); ++i)
            if (tags[i].code == 0 && (tags[i].text() == "BLOCK" || tags[i].text() == "BLOCK_RECORD"))
                for (std::size_t k = i + 1; k < tags.size() && tags[k].code != 0; ++k)
                    if (tags[k].code == 2 && tags[k].text() == "_ArchTick") ++records;
        EXPECT_EQ(records, 2u);  // one block record and one block
        auto back = read(*bytes, "b.dxf");
        ASSERT_TRUE(back) << back.error().display();
        for (const char* name : {"_ArchTick", "Spare"}) {
            auto b = back->block(name);
            ASSERT_TRUE(b) << name;
            EXPECT_EQ(b->entities.len(), 1u) << name;
        }
        d = std::move(*back);
    }
}

// The values of the drawing's variables named CANNOSCALE in a written file, read by the codecs.
Strings current_scale_vars(const std::string& bytes, bool dwg) {
    const auto& codec = brivok_dwg::native_codec();
    const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::expected<brivok_dwg::Document, std::string> doc = std::unexpected(std::string());
    if (dwg) {
        doc = codec.read_dwg(data);
    } else if (auto r = codec.read_dxf(data)) {
        doc = std::move(r->doc);
    } else {
        doc = std::unexpected(r.error());
    }
    EXPECT_TRUE(doc) << (doc ? "" : doc.error());
    if (!doc) return {};
    auto field = [](const brivok_dwg::Record& r, std::string_view f) -> const brivok_dwg::Value* {
        const int at = r.schema ? r.schema->slot(f) : -1;
        return at >= 0 ? &r.fields[static_cast<std::size_t>(at)] : nullptr;
    };
    std::map<std::uint64_t, const brivok_dwg::Record*> by_handle;
    for (const auto& r : doc->objects) by_handle.emplace(r->common.handle, r.get());
    Strings out;
    for (const auto& r : doc->objects) {
        if (r->name != "DICTIONARY") continue;
        const brivok_dwg::Value* items = field(*r, "items");
        if (items == nullptr) continue;
        for (auto item : items->items()) {
            if (item.size() < 2 || item[0].text().str() != "CANNOSCALE") continue;
            auto it = by_handle.find(item[1].handle());
            if (it == by_handle.end()) continue;
            if (const brivok_dwg::Value* v = field(*it->second, "value")) out.push_back(v->text().str());
        }
    }
    return out;
}

// The current annotation scale is saved where other programs read it, in DXF and DWG: only
// Brivok's own record held it, and a DWG gave every drawing the scale 1:1. At 1:1 a DXF adds
// nothing for it.
TEST(FrontDoorRoundTrip, TheCurrentAnnotationScaleIsSavedAmongTheVariables) {
    Drawing d = Drawing::new_metric();
    d.header.set("CANNOSCALE", brivok_doc::header::HVal::text("1:50"));
    for (const char* name : {"s.dxf", "s.dwg"}) {
        SCOPED_TRACE(name);
        auto bytes = write_with(d, name, WriteOptions{});
        ASSERT_TRUE(bytes) << bytes.error().display();
        EXPECT_EQ(current_scale_vars(*bytes, std::string_view(name).ends_with("dwg")), (Strings{"1:50"}));
        auto back = read(*bytes, name);
        ASSERT_TRUE(back) << back.error().display();
        EXPECT_EQ(back->current_anno_scale().name, "1:50");
    }
    d.header.set("CANNOSCALE", brivok_doc::header::HVal::text("1:1"));
    auto bytes = write_with(d, "s.dxf", WriteOptions{});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("AcDbVariableDictionary"), std::string::npos);
}

// A block's record settings come back from either format: its units, whether it may be exploded,
// and whether its references are to be scaled alike on every axis, which a save dropped.
TEST(FrontDoorRoundTrip, BlockRecordSettingsComeBackFromEitherFormat) {
    Drawing d = Drawing::new_metric();
    for (const bool uniform : {true, false}) {
        auto b = std::make_shared<brivok_doc::tables::Block>(uniform ? "Bolt" : "Nut");
        b->units = 4;
        b->explodable = !uniform;
        b->uniformScale = uniform;
        b->description = "part";
        d.blocks.emplace(b->name, std::move(b));
    }
    for (const char* name : {"b.dxf", "b.dwg"}) {
        SCOPED_TRACE(name);
        auto back = saved_and_read(d, name);
        ASSERT_TRUE(back) << back.error();
        for (const char* block : {"Bolt", "Nut"}) {
            SCOPED_TRACE(block);
            const auto was = d.block(block);
            const auto now = back->block(block);
            ASSERT_TRUE(now);
            EXPECT_EQ(now->units, 4);
            EXPECT_EQ(now->explodable, was->explodable);
            EXPECT_EQ(now->uniformScale, was->uniformScale);
            EXPECT_EQ(now->description, "part");
        }
    }
}

// Files of releases 2000 and 2004 hold a block's units only in a list in its record's ACAD
// extended data, the one place their DWG has for them. The list is written from the block alone:
// once however often saved, and not at all once its units are gone.
TEST(FrontDoorRoundTrip, BlockUnitsComeBackFromOlderReleases) {
    Drawing d = Drawing::new_metric();
    auto b = std::make_shared<brivok_doc::tables::Block>("Bolt");
    b->units = 4;
    d.blocks.emplace(b->name, std::move(b));
    for (const char* name : {"b.dxf", "b.dwg"}) {
        for (const std::uint8_t version : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{5}}) {
            SCOPED_TRACE(std::string(name) + " release " + std::to_string(version));
            WriteOptions o;
            o.version = version;
            auto bytes = write_with(d, name, o);
            ASSERT_TRUE(bytes) << bytes.error().display();
            auto back = read(*bytes, name);
            ASSERT_TRUE(back) << back.error().display();
            ASSERT_TRUE(back->block("Bolt"));
            EXPECT_EQ(back->block("Bolt")->units, 4);
            const auto lists = [](std::string_view text) {
                std::size_t n = 0;
                for (auto at = text.find("DesignCenter Data"); at != std::string_view::npos;
                     at = text.find("DesignCenter Data", at + 1))
                    ++n;
                return n;
            };
            auto again = write_with(*back, name, o);
            ASSERT_TRUE(again);
            if (std::string_view(name) == "b.dxf") {
                EXPECT_EQ(lists(*again), 1u);
                // The list stands in for group 70 only where the record has none: 70 = 0 is no units.
                // (Lines end in CR LF as written.)
                const std::string own = "Bolt\r\n340\r\n0\r\n 70\r\n4\r\n";
                const std::pair<const char*, int> cases[] = {{"Bolt\r\n340\r\n0\r\n 70\r\n0\r\n", 0}, {"Bolt\r\n340\r\n0\r\n", 4}};
                for (const auto& [record, units] : cases) {
                    std::string text = *again;
                    const auto at = text.find(own);
                    ASSERT_NE(at, std::string::npos);
                    text.replace(at, own.size(), record);
                    auto edited = read(text, name);
                    ASSERT_TRUE(edited) << edited.error().display();
                    EXPECT_EQ(edited->block("Bolt")->units, units);
                }
            }
            auto twice = read(*again, name);
            ASSERT_TRUE(twice);
            EXPECT_EQ(twice->block("Bolt")->units, 4);

            // Units taken away stay away: the list read from the file is not written back.
            Drawing cleared = *twice;
            auto plain = std::make_shared<brivok_doc::tables::Block>(*cleared.block("Bolt"));
            plain->units = 0;
            cleared.blocks.insert_or_assign(plain->name, std::move(plain));
            auto without = write_with(cleared, name, o);
            ASSERT_TRUE(without);
            if (std::string_view(name) == "b.dxf") {
                EXPECT_EQ(lists(*without), 0u);
            }
            auto gone = read(*without, name);
            ASSERT_TRUE(gone);
            EXPECT_EQ(gone->block("Bolt")->units, 0);
        }
    }
    const fs::path real = test::real_dir() / "2000" / "TS1.dxf";
    if (!fs::exists(real)) GTEST_SKIP() << "no corpus";
    auto ts1 = read(test::read_file(real), "TS1.dxf");
    ASSERT_TRUE(ts1) << ts1.error().display();
    ASSERT_TRUE(ts1->block("some block"));
    EXPECT_EQ(ts1->block("some block")->units, 1);  // inches
}

// A multiline style's true colours (its fill and elements) come back from a DWG of a release that
// holds true colours, and its multiline draws with them; a DXF file, whose MLINESTYLE has no group
// for them, and a release 2000 DWG keep the nearest index. A DWG save lost them all.
TEST(FrontDoorRoundTrip, MultilineStyleTrueColoursComeBackFromDwg) {
    namespace ml = brivok_doc::entity::mline;
    using brivok_color::Color;
    const Color green = Color::true_color({10, 200, 30}), red = Color::true_color({239, 51, 64});
    const Color blue = Color::true_color({1, 2, 250});
    Drawing d = Drawing::bare();
    ml::MLineStyle tc;
    tc.name = "TC";
    tc.elements = {{0.5, green, "ByLayer"}, {0.0, Color::by_block(), "ByLayer"}, {-0.5, red, "ByLayer"}};
    tc.fill = blue;
    d.mline_styles.push_back(tc);
    const std::vector<brivok_geom::Vec2> pts{{0, 0}, {10, 0}};
    ml::MLine m = ml::MLine::make(tc, pts, false, ml::MLineJust::Zero, 1.0);
    m.style = "TC";
    test::add_model(d, test::make(0x2A0, brivok_doc::entity::EntityKind(std::move(m))));
    d.next_handle.raise_to(0x400);
    auto nearest = [](const Color& c) { return c.kind() == Color::Kind::True ? Color::index(static_cast<std::uint8_t>(c.to_aci())) : c; };
    struct Format {
        const char* file;
        WriteOptions options;
        bool keeps;
    };
    for (const Format& f : {Format{"m.dwg", {}, true}, Format{"m.dwg", {false, 1}, true}, Format{"m.dwg", {false, 0}, false},
                            Format{"m.dxf", {}, false}, Format{"m.dxf", {true, 255}, false}}) {
        SCOPED_TRACE(std::string(f.file) + " " + std::to_string(f.options.version) + (f.options.binary ? " binary" : ""));
        auto bytes = write_with(d, f.file, f.options);
        ASSERT_TRUE(bytes) << bytes.error().display();
        auto back = read(*bytes, f.file);
        ASSERT_TRUE(back) << back.error().display();
        auto want = [&](const Color& c) { return f.keeps ? c : nearest(c); };
        const ml::MLineStyle* style = back->mline_style("TC");
        ASSERT_NE(style, nullptr);
        ASSERT_EQ(style->elements.size(), 3u);
        EXPECT_EQ(style->elements[0].color, want(green));
        EXPECT_EQ(style->elements[1].color, Color::by_block());
        EXPECT_EQ(style->elements[2].color, want(red));
        EXPECT_EQ(style->fill, want(blue));
        const auto e = back->entity(brivok_doc::Handle(0x2A0));
        ASSERT_TRUE(e);
        const auto* line = e->kind.get_if<brivok_doc::entity::EntityKind::Type::MLine>();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->def.elements[2].color, want(red));
    }
}

// The arrow variables of the header come back from DXF and DWG as set, built-in arrows that no
// block of the drawing holds yet among them: the save makes their blocks.
TEST(FrontDoorRoundTrip, HeaderArrowsComeBackFromEitherFormat) {
    Drawing d = Drawing::new_imperial();
    auto user = std::make_shared<brivok_doc::tables::Block>("Tip");
    brivok_doc::entity::Line line;
    line.b = {1, 0, 0};
    ASSERT_TRUE(user->entities.push(
        brivok_doc::entity::Entity{d.next_handle.take().value(), {}, brivok_doc::entity::EntityKind(line)}));
    d.blocks.emplace("Tip", std::move(user));
    struct Arrow {
        const char* var;
        const char* set;
        const char* back;  // another name of a built-in arrow comes back as its block's
    };
    const Arrow arrows[] = {{"DIMBLK", "_DOT", "_DOT"},
                            {"DIMBLK1", "_ArchTick", "_ArchTick"},
                            {"DIMBLK2", "Tip", "Tip"},
                            {"DIMLDRBLK", "right angle", "_Open90"}};
    for (const Arrow& a : arrows) d.header.set_str(a.var, a.set);
    for (const char* file : {"arrows.dxf", "arrows.dwg"}) {
        SCOPED_TRACE(file);
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        for (const Arrow& a : arrows) {
            EXPECT_EQ(back->header.str(a.var, "?"), a.back) << a.var;
            EXPECT_NE(back->block(a.back), nullptr) << a.back;
        }
    }
}

}  // namespace
}  // namespace brivok_io

namespace brivok_io {
namespace {

// The first differing lines of two files, for a failure message.
std::string first_differences(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string la, lb, out;
    for (std::size_t line = 1, shown = 0; shown < 6; ++line) {
        const bool more_a = static_cast<bool>(std::getline(x, la)), more_b = static_cast<bool>(std::getline(y, lb));
        if (!more_a && !more_b) break;
        if (more_a && more_b && la == lb) continue;
        out += "line " + std::to_string(line) + ": " + (more_a ? la : "<end>") + " then " + (more_b ? lb : "<end>") + "\n";
        ++shown;
    }
    return out;
}

// A drawing read from a file and saved, then read and saved again, writes the same bytes: records
// keep the handles they were read with and the handle seed stays put.
TEST(FrontDoorRoundTrip, RealDrawingsSavedAgainAreTheSameBytes) {
    const auto files = real_dxf_files();
    if (files.empty()) GTEST_SKIP() << "no test data under " << BRIVOK_TESTDATA;
    std::size_t checked = 0;
    for (const auto& [path, bytes] : files) {
        SCOPED_TRACE(path.string());
        auto first = read(bytes, path.string());
        ASSERT_TRUE(first) << first.error().display();
        auto second = write_with(*first, "a.dxf", WriteOptions{});
        ASSERT_TRUE(second) << second.error().display();
        auto reread = read(*second, "a.dxf");
        ASSERT_TRUE(reread) << reread.error().display();
        auto third = write_with(*reread, "a.dxf", WriteOptions{});
        ASSERT_TRUE(third) << third.error().display();
        EXPECT_TRUE(*second == *third) << first_differences(*second, *third);
        ++checked;
    }
    EXPECT_GT(checked, 30u);
}

// The handle of a record, by the group that names it (for a named record) and its type.
std::string handle_of(const brivok_dxf::TagList& tags, std::string_view type, std::string_view name) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0 || tags[i].text() != type) continue;
        std::string handle;
        for (std::size_t k = i + 1; k < tags.size() && tags[k].code != 0; ++k) {
            if ((tags[k].code == 5 || tags[k].code == 105) && handle.empty()) handle = std::string(tags[k].text());
            if (tags[k].code == 2 && tags[k].text() == name) return handle;
        }
    }
    return "";
}

std::string seed_of(const brivok_dxf::TagList& tags) {
    for (std::size_t i = 0; i + 1 < tags.size(); ++i)
        if (tags[i].code == 9 && tags[i].text() == "$HANDSEED") return std::string(tags[i + 1].text());
    return "";
}

// Records keep the handles they were read with through a save; a record the file did not have gets
// a fresh handle, and the seed moves only for it.
// A wipeout's corners and height come back as given, through DXF and DWG: the closing vertex of
// the clip boundary is no corner, and a last corner equal to the first, given so, stays.
TEST(FrontDoorRoundTrip, WipeoutsKeepTheirCornersAndHeight) {
    using brivok_geom::Vec2;
    const std::vector<std::pair<std::vector<Vec2>, double>> boundaries = {
        {{{0, 0}, {4, 0}, {4, 4}}, 0.0},
        {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 0.0},
        {{{1, 1}, {3, 1}, {3, 1}, {2, 5}}, 0.0},
        {{{1, 1}, {3, 1}, {2, 5}}, 5.0},
        {{{1, 1}, {3, 1}, {2, 5}}, -2.5},
    };
    for (const char* file : {"w.dxf", "w.dwg"}) {
        for (const auto& [corners, elevation] : boundaries) {
            SCOPED_TRACE(std::string(file) + " with " + std::to_string(corners.size()) + " corners at " + std::to_string(elevation));
            Drawing d = Drawing::bare();
            test::add_model(d, test::make(0x301, brivok_doc::entity::Wipeout{corners, elevation}));
            auto bytes = write_with(d, file, WriteOptions{});
            ASSERT_TRUE(bytes) << bytes.error().display();
            auto back = read(*bytes, file);
            ASSERT_TRUE(back) << back.error().display();
            ASSERT_EQ(back->model.len(), 1u);
            const auto* w = (*back->model.begin())->kind.get_if<brivok_doc::entity::EntityKind::Type::Wipeout>();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->elevation, elevation);
            ASSERT_EQ(w->boundary.size(), corners.size());
            for (std::size_t i = 0; i < corners.size(); ++i) {
                EXPECT_NEAR(w->boundary[i].x, corners[i].x, 1e-12);
                EXPECT_NEAR(w->boundary[i].y, corners[i].y, 1e-12);
            }
        }
    }
}

// The groups of the first HATCH record among written groups.
Strings hatch_record(const Strings& groups) {
    auto from = std::find(groups.begin(), groups.end(), std::string("0 HATCH"));
    if (from == groups.end()) return {};
    auto to = std::find_if(from + 1, groups.end(), [](const std::string& g) { return g.starts_with("0 "); });
    return Strings(from, to);
}

// A hatch loop whose last vertex lies on its first (as the loop of a closed spline or of a
// polyline that ends where it starts) comes back with that vertex left out, the rest as it was,
// and the drawing read back writes the same file again: the repeat was written and dropped on
// reading, so a second save changed the file.
TEST(FrontDoorRoundTrip, HatchLoopsClosedOnTheirFirstVertexWriteTheSameFileAgain) {
    using brivok_doc::entity::HatchLoop;
    using brivok_geom::PolyVertex;
    const std::vector<PolyVertex> corners = {
        {{0, 0}, 0.0, 0, 0}, {{4, 0}, 0.5, 0, 0}, {{4, 4}, 0.0, 0, 0}, {{0, 4}, 0.0, 0, 0}};
    brivok_doc::entity::Hatch h;
    h.pattern = "ANSI31";
    HatchLoop once{corners, true, {}};
    once.vertices.push_back({{0, 1e-12}, 0.25, 0, 0});
    HatchLoop twice{corners, false, {}};
    twice.vertices.push_back({{0, 0}, 0.0, 0, 0});
    twice.vertices.push_back({{0, 0}, 0.0, 0, 0});
    h.loops = {once, twice};
    Drawing d = Drawing::bare();
    test::add_model(d, test::make(0x301, brivok_doc::entity::EntityKind::of<brivok_doc::entity::EntityKind::Type::Hatch>(h)));
    struct Target {
        const char* file;
        WriteOptions options;
    };
    for (const Target& t : {Target{"h.dxf", WriteOptions{false, 0}}, Target{"h.dxf", WriteOptions{true, 5}},
                            Target{"h.dwg", WriteOptions{false, 0}}, Target{"h.dwg", WriteOptions{false, 5}}}) {
        SCOPED_TRACE(std::string(t.file) + " " + std::to_string(t.options.version));
        auto first = write_with(d, t.file, t.options);
        ASSERT_TRUE(first) << first.error().display();
        auto back = read(*first, t.file);
        ASSERT_TRUE(back) << back.error().display();
        ASSERT_EQ(back->model.len(), 1u);
        const auto* got = (*back->model.begin())->kind.get_if<brivok_doc::entity::EntityKind::Type::Hatch>();
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->loops.size(), 2u);
        for (const HatchLoop& l : got->loops) {
            ASSERT_EQ(l.vertices.size(), corners.size());
            for (std::size_t i = 0; i < corners.size(); ++i) {
                EXPECT_EQ(l.vertices[i].p, corners[i].p);
                EXPECT_EQ(l.vertices[i].bulge, corners[i].bulge);
            }
        }
        // The hatch record written again is the one written first.
        const auto version = *brivok_dxf::Version::from_index(t.options.version);
        Strings a = hatch_record(masked(test::write_tags(d, version)));
        Strings b = hatch_record(masked(test::write_tags(*back, version)));
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << differences(a, b);
    }
}

// A hatch's own pattern lines at angles whose turn does not undo exactly, saved and read again,
// write the same offsets (the hatch itself unturned): the spacings read back were a unit in the last place off now and then,
// so every save moved them a little further.
TEST(FrontDoorRoundTrip, HatchPatternLinesWriteTheSameOffsetsAgain) {
    using brivok_doc::entity::HatchLoop;
    using brivok_geom::PolyVertex;
    brivok_doc::entity::Hatch h;
    h.pattern = "STEPS";
    h.loops = {HatchLoop{{{{0, 0}, 0.0, 0, 0}, {{4, 0}, 0.0, 0, 0}, {{4, 4}, 0.0, 0, 0}}, true, {}}};
    for (int i = 1; i <= 60; ++i) {
        brivok_doc::PatternLine l;
        l.angle = i * 0.1 + (i % 7) * 6.3;
        l.delta = brivok_geom::Vec2(0.01 * i, 0.125 + 0.003 * i);
        l.dashes = {0.1, -0.05};
        h.patternLines.push_back(l);
    }
    struct Case {
        const char* file;
        double angle, scale;
    } cases[] = {{"h.dxf", 0.0, 1.0}, {"h.dxf", 0.0, 2.5}, {"h.dxf", 0.3, 2.5}, {"h.dwg", 0.3, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.angle));
        h.angle = c.angle;
        h.scale = c.scale;
        Drawing d = Drawing::bare();
        test::add_model(d, test::make(0x301, brivok_doc::entity::EntityKind::of<brivok_doc::entity::EntityKind::Type::Hatch>(h)));
        auto once = saved_and_read(d, c.file);
        ASSERT_TRUE(once) << once.error();
        auto twice = saved_and_read(*once, c.file);
        ASSERT_TRUE(twice) << twice.error();
        const auto version = *brivok_dxf::Version::from_index(0);
        Strings a = hatch_record(masked(test::write_tags(d, version)));
        Strings b = hatch_record(masked(test::write_tags(*twice, version)));
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << differences(a, b);
    }
}

// The plot style new objects get (CPLOTSTYLE) comes back through DXF and DWG, also a named style
// that nothing in the drawing uses yet; the file's own form of it is not left in the header.
// Named views keep their space and layer snapshot through DXF and DWG: model space, a layout,
// and paper space of no particular layout, which came back as a model-space view; a long name's
// snapshot and a long-named layout, whose names were cut in the file.
TEST(FrontDoorRoundTrip, NamedViewsKeepTheirSpaceAndSnapshot) {
    using brivok_doc::tables::NamedView;
    Drawing d = Drawing::bare();
    std::string accented;
    for (int i = 0; i < 200; ++i) accented += "\u00e9";
    const std::string plain(250, 'V');
    d.layouts.emplace_back(accented, 7);
    d.views = {NamedView{"M", std::nullopt, std::nullopt, 1, 2, 3, 4, 0},
               NamedView{"L", "*VIEW L", "Layout1", 5, 6, 7, 8, 0},
               NamedView{"P", std::nullopt, "", 9, 10, 11, 12, 0},
               NamedView{plain, "*VIEW " + plain, std::nullopt, 1, 1, 1, 1, 0},
               NamedView{accented, "*VIEW " + accented, accented, 1, 1, 1, 1, 0}};
    for (const char* file : {"views.dxf", "views.dwg"}) {
        SCOPED_TRACE(file);
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->views, d.views);
    }
}

// Each sheet's limits come back through DXF and DWG, and the header's paper-space limits are
// those of the first sheet: a save wrote 0,0 to 12,9 for every sheet and none in the header.
TEST(FrontDoorRoundTrip, SheetLimitsComeBack) {
    using brivok_doc::tables::SheetLimits;
    Drawing d = Drawing::bare();
    d.layouts.clear();
    d.layouts.emplace_back("A1", 1).limits = SheetLimits{-20, -7.5, 277, 202.5};
    d.layouts.emplace_back("Empty", 2).limits = SheetLimits{0, 0, 0, 0};
    d.layouts.emplace_back("Plain", 3);
    for (const char* file : {"limits.dxf", "limits.dwg"}) {
        SCOPED_TRACE(file);
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        ASSERT_EQ(back->layouts.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(back->layouts[i].limits, d.layouts[i].limits) << d.layouts[i].name;
        const auto* lo = back->header.get("PLIMMIN");
        const auto* hi = back->header.get("PLIMMAX");
        ASSERT_TRUE(lo && lo->if_point() && hi && hi->if_point());
        EXPECT_EQ(lo->if_point()->x, -20.0);
        EXPECT_EQ(lo->if_point()->y, -7.5);
        EXPECT_EQ(hi->if_point()->x, 277.0);
        EXPECT_EQ(hi->if_point()->y, 202.5);
    }
}

TEST(FrontDoorRoundTrip, CurrentPlotStyleComesBack) {
    for (const char* file : {"ps.dxf", "ps.dwg"}) {
        for (const std::uint8_t release : std::initializer_list<std::uint8_t>{0, 5}) {
            for (const char* style : {"ByLayer", "ByBlock", "Normal", "Thick"}) {
                SCOPED_TRACE(std::string(file) + " release " + std::to_string(release) + " with " + style);
                Drawing d = Drawing::bare();
                d.header.set_str("CPLOTSTYLE", style);
                auto bytes = write_with(d, file, WriteOptions{false, release});
                ASSERT_TRUE(bytes) << bytes.error().display();
                auto back = read(*bytes, file);
                ASSERT_TRUE(back) << back.error().display();
                EXPECT_EQ(back->header.str("CPLOTSTYLE", "(none)"), style);
                EXPECT_EQ(back->header.get("CEPSNTYPE"), nullptr);
                EXPECT_EQ(back->header.get("CPSNID"), nullptr);
            }
        }
    }
}

// The plot style mode a file gives comes back through DXF and DWG: a DXF save dropped it, and a
// DWG made from that DXF said colour-dependent, so a drawing of named plot styles lost them.
TEST(FrontDoorRoundTrip, PlotStyleModeComesBack) {
    for (const char* file : {"mode.dxf", "mode.dwg"}) {
        for (const std::int64_t mode : {0, 1}) {
            SCOPED_TRACE(std::string(file) + " mode " + std::to_string(mode));
            Drawing d = Drawing::bare();
            d.header.set_i64("PSTYLEMODE", mode);
            auto back = saved_and_read(d, file);
            ASSERT_TRUE(back) << back.error();
            EXPECT_EQ(back->header.i64("PSTYLEMODE", -1), mode);
        }
    }
}

// A dimension whose block is made anew in the file, as one a command made or changed, comes back
// through DXF and DWG with the measurement it stores.
TEST(FrontDoorRoundTrip, NewDimensionKeepsItsMeasurement) {
    using T = brivok_doc::entity::EntityKind::Type;
    for (const char* file : {"dim.dxf", "dim.dwg"}) {
        SCOPED_TRACE(file);
        Drawing d = Drawing::new_metric();
        brivok_doc::entity::Dimension dim;
        dim.kind = brivok_doc::entity::DimKind::linear(0.0);
        dim.p14 = {12.5, 0, 0};
        dim.defpt = {0, 4, 0};
        dim.style = "Standard";
        dim.measurement = 12.5;
        test::add_model(d, test::make(0x301, dim));
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        const auto got = back->entity(brivok_doc::Handle(0x301));
        ASSERT_TRUE(got);
        ASSERT_NE(got->kind.get_if<T::Dimension>(), nullptr);
        EXPECT_EQ(got->kind.get_if<T::Dimension>()->measurement, 12.5);
    }
}

// A dimension a file gives without its measurement stores it by its length factor, its style's
// or its own override's, in model space and in a block alike, as it stores one made here; one
// the file gives keeps it. It comes back so through DXF and DWG.
TEST(FrontDoorRoundTrip, DimensionReadWithoutMeasurementTakesTheLengthFactor) {
    using T = brivok_doc::entity::EntityKind::Type;
    // A linear dimension of 120 along x; `more` goes after its style name.
    const auto dim = [](const char* handle, const char* style, const char* more, const char* xdata) {
        return std::string("0 DIMENSION\n5 ") + handle + "\n100 AcDbEntity\n8 0\n100 AcDbDimension\n10 120.0\n20 10.0\n30 0.0\n"
               "11 60.0\n21 10.0\n31 0.0\n70 32\n" + more + "3 " + style + "\n100 AcDbAlignedDimension\n13 0.0\n23 0.0\n33 0.0\n"
               "14 120.0\n24 0.0\n34 0.0\n50 0.0\n100 AcDbRotatedDimension\n" + xdata;
    };
    const std::string lines = "0 SECTION\n2 TABLES\n0 TABLE\n2 DIMSTYLE\n0 DIMSTYLE\n105 40\n100 AcDbSymbolTableRecord\n"
                              "100 AcDbDimStyleTableRecord\n2 Inch\n70 0\n144 25.4\n0 ENDTAB\n0 ENDSEC\n"
                              "0 SECTION\n2 BLOCKS\n0 BLOCK\n5 30\n8 0\n2 B\n70 0\n10 0.0\n20 0.0\n30 0.0\n3 B\n" +
                              dim("2D", "Inch", "", "") + "0 ENDBLK\n5 31\n8 0\n0 ENDSEC\n0 SECTION\n2 ENTITIES\n" +
                              dim("2A", "Inch", "", "") +
                              dim("2B", "Standard", "", "1001 ACAD\n1000 DSTYLE\n1002 {\n1070 144\n1040 10.0\n1002 }\n") +
                              dim("2C", "Inch", "42 7.0\n", "") + "0 ENDSEC\n0 EOF\n";
    std::string text;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        text += line.substr(0, space) + "\n" + line.substr(space + 1) + "\n";
    }
    const auto measurement = [&](const Drawing& d, std::uint64_t h, bool in_block) -> double {
        brivok_doc::store::EntityPtr e;
        if (in_block) {
            const auto b = d.block("B");
            if (b) e = b->entities.get(brivok_doc::Handle(h));
        } else {
            e = d.entity(brivok_doc::Handle(h));
        }
        const auto* dm = e ? e->kind.get_if<T::Dimension>() : nullptr;
        return dm != nullptr ? dm->measurement : -1.0;
    };
    const struct {
        std::uint64_t handle;
        bool in_block;
        double want;
    } cases[] = {{0x2A, false, 3048.0}, {0x2B, false, 1200.0}, {0x2C, false, 7.0}, {0x2D, true, 3048.0}};
    auto read_back = read(text, "bare.dxf");
    ASSERT_TRUE(read_back) << read_back.error().display();
    for (const char* file : {"", "bare.dxf", "bare.dwg"}) {
        SCOPED_TRACE(file);
        std::expected<Drawing, std::string> d = *read_back;
        if (*file != '\0') d = saved_and_read(*read_back, file);
        ASSERT_TRUE(d) << d.error();
        for (const auto& c : cases) EXPECT_NEAR(measurement(*d, c.handle, c.in_block), c.want, 1e-9) << c.handle;
    }
}

// The current table and multileader styles come back through DXF and DWG, as the commands
// that make a style current set them.
TEST(FrontDoorRoundTrip, CurrentTableAndMultileaderStylesComeBack) {
    for (const char* file : {"cs.dxf", "cs.dwg"}) {
        SCOPED_TRACE(file);
        Drawing d = Drawing::bare();
        d.table_styles.emplace_back().name = "Grid";
        d.mleader_styles.emplace_back().name = "Tag";
        d.header.set_str("CTABLESTYLE", "Grid");
        d.header.set_str("CMLEADERSTYLE", "Tag");
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->header.str("CTABLESTYLE", "(none)"), "Grid");
        EXPECT_EQ(back->header.str("CMLEADERSTYLE", "(none)"), "Tag");
    }
}

// The xref clip frame read from a file comes back through DXF and DWG in the form of the release
// written: a 0/1 flag (group 290) in 2004 and 2007, the value 0 to 2 (group 280) from 2010 on,
// where 2 shows the frame without plotting it; 2000 files hold none. A DXF save dropped it.
TEST(FrontDoorRoundTrip, XrefClipFrameComesBackInItsRelease) {
    struct Case {
        std::uint8_t release;  // 0 AC1015 ... 5 AC1032
        std::int64_t set;
        std::string group;     // in the DXF written, none where the release holds no such variable
        std::int64_t back;
    };
    const Case cases[] = {
        {0, 1, "", -1},         {1, 1, "290", 1}, {2, 1, "290", 1}, {2, 2, "290", 0},
        {3, 2, "280", 2},       {3, 0, "280", 0}, {5, 2, "280", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "release " << int(c.release) << ", value " << c.set);
        Drawing d = Drawing::bare();
        d.header.set_i64("XCLIPFRAME", c.set);
        for (const char* file : {"clip.dxf", "clip.dwg"}) {
            SCOPED_TRACE(file);
            auto bytes = write_with(d, file, WriteOptions{false, c.release});
            ASSERT_TRUE(bytes) << bytes.error().display();
            if (std::string_view(file).ends_with(".dxf")) {
                const std::string text(bytes->begin(), bytes->end());
                const auto at = text.find("$XCLIPFRAME");
                if (c.group.empty()) {
                    EXPECT_EQ(at, std::string::npos);
                } else {
                    ASSERT_NE(at, std::string::npos);
                    std::istringstream rest(text.substr(at + 11));
                    std::string group;
                    rest >> group;
                    EXPECT_EQ(group, c.group);
                }
            }
            auto back = read(*bytes, file);
            ASSERT_TRUE(back) << back.error().display();
            EXPECT_EQ(back->header.i64("XCLIPFRAME", -1), c.back);
        }
    }
}

// The variables that commands keep in the drawing beyond the header's fixed list come back
// through DXF and DWG as they were set: the chamfer length and angle, the spline segments, the
// dimension association mode and the DIM* overrides of every kind (the jog angle kept in
// degrees, the decimal separator as its character). A save dropped them all.
TEST(FrontDoorRoundTrip, VariablesCommandsKeepComeBack) {
    Drawing d = Drawing::bare();
    d.header.set_f64("CHAMFERC", 2.5);
    d.header.set_f64("CHAMFERD", 0.5);
    d.header.set_i64("SPLINESEGS", 12);
    d.header.set_i64("DIMASSOC", 1);
    d.header.set_f64("DIMTXT", 0.3);
    d.header.set_f64("DIMJOGANG", 30.0);
    d.header.set_str("DIMDSEP", ",");
    d.header.set_str("DIMPOST", "<> mm");
    d.header.set_str("DIMTXSTY", "Standard");
    d.header.set_str("DIMLTYPE", "ByBlock");
    d.header.set_i64("DIMTAD", 1);
    d.header.set_i64("DIMCLRD", 3);
    d.header.set_i64("DIMLWD", 30);
    for (const char* file : {"kept.dxf", "kept.dwg"}) {
        SCOPED_TRACE(file);
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        for (const char* name : {"CHAMFERC", "CHAMFERD", "DIMTXT", "DIMJOGANG"}) {
            SCOPED_TRACE(name);
            EXPECT_NEAR(back->header.f64(name, -1.0), d.header.f64(name, 0.0), 1e-12);
        }
        for (const char* name : {"SPLINESEGS", "DIMASSOC", "DIMTAD", "DIMCLRD", "DIMLWD"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(back->header.i64(name, -1), d.header.i64(name, 0));
        }
        for (const char* name : {"DIMDSEP", "DIMPOST", "DIMTXSTY", "DIMLTYPE"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(back->header.str(name, "(none)"), d.header.str(name, ""));
        }
    }
}

// The variables commands keep that no group of a file holds (the trim and chamfer modes, the
// hatch options, the polygon sides, the current true colour) come back through DXF and DWG in
// their kinds: a save lost them all.
TEST(FrontDoorRoundTrip, VariablesNoGroupHoldsComeBack) {
    using brivok_doc::header::HVal;
    Drawing d = Drawing::bare();
    const std::pair<const char*, HVal> vars[] = {
        {"TRIMMODE", HVal::integer(0)},     {"CHAMMODE", HVal::integer(1)},     {"POLYSIDES", HVal::integer(7)},
        {"HPNAME", HVal::text("SOLID")},    {"HPSCALE", HVal::real(2.5)},       {"HPORIGIN", HVal::point({1, 2, 0})},
        {"OFFSETDIST", HVal::real(3.0)},    {"CECOLOR_RGB", HVal::integer(65280)}, {"INSNAME", HVal::text("Door 1")},
    };
    for (const auto& [name, value] : vars) d.header.set(name, value);
    for (const char* file : {"vars.dxf", "vars.dwg"}) {
        SCOPED_TRACE(file);
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        for (const auto& [name, value] : vars) {
            SCOPED_TRACE(name);
            const HVal* got = back->header.get(name);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(*got, value);
        }
    }
}

// Angles a DWG keeps in radians and a DXF in degrees read back in the degrees given: the snap
// angle and a named view's twist came back a last digit off (30 as 29.999999999999996).
TEST(FrontDoorRoundTrip, SnapAngleAndViewTwistKeepTheirDegreesThroughDwg) {
    using brivok_doc::tables::NamedView;
    for (const double degrees : {30.0, 15.0, 45.5, 7.25}) {
        SCOPED_TRACE(degrees);
        Drawing d = Drawing::bare();
        d.header.set_f64("SNAPANG", degrees);
        d.views = {NamedView{"V", std::nullopt, std::nullopt, 1, 2, 3, 4, degrees * 0.017453292519943295}};
        auto back = saved_and_read(d, "angles.dwg");
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->header.f64("SNAPANG", 0.0), degrees);
        ASSERT_EQ(back->views.size(), 1u);
        EXPECT_EQ(back->views[0].twist, d.views[0].twist);
    }
}

// A drawing that holds no DIM* variables gets its current dimension style's values in a DWG
// header, not those of a metric drawing, so a dimension drawn once it is read back carries no
// overrides; a variable the drawing holds keeps its own value.
TEST(FrontDoorRoundTrip, DimensionVariablesOfADwgFollowTheCurrentStyle) {
    for (const char* current : {"Standard", "Big"}) {
        SCOPED_TRACE(current);
        Drawing d = Drawing::bare();
        d.dim_styles.emplace_back();
        brivok_doc::tables::DimStyle& big = d.dim_styles.emplace_back();
        big.name = "Big";
        big.arrowSize = 5.0;
        big.textGap = 0.5;
        d.header.set_str("DIMSTYLE", current);
        d.header.set_f64("DIMSCALE", 2.0);
        auto back = saved_and_read(d, "dv.dwg");
        ASSERT_TRUE(back) << back.error();
        const brivok_doc::tables::DimStyle* style = back->current_dim_style();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->name, current);
        EXPECT_EQ(back->header.f64("DIMASZ", 0.0), style->arrowSize);
        EXPECT_EQ(back->header.f64("DIMGAP", 0.0), style->textGap);
        EXPECT_EQ(back->header.f64("DIMTXT", 0.0), 0.18);
        EXPECT_EQ(back->dim_overrides().value().dump(), R"({"scale":2.0})");
    }
}

// A dimension style's prefix texts and a text style's font names come back from a DWG as they
// were given, control characters and carets included, as from a DXF: read back from a DWG they
// held the caret escapes ("a^Ib" for a tab).
TEST(FrontDoorRoundTrip, StyleTextsKeepTheirControlCharacters) {
    for (const char* file : {"ct.dxf", "ct.dwg"}) {
        SCOPED_TRACE(file);
        Drawing d = Drawing::bare();
        brivok_doc::tables::DimStyle& dim = d.dim_styles.emplace_back();
        dim.post = "<>\tmm";
        dim.altPost = "x^y \x01";
        brivok_doc::tables::TextStyle& text = d.text_styles.emplace_back();
        text.name = "Notes";
        text.font = "a\tb";
        text.bigFont = "c^d";
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        const brivok_doc::tables::DimStyle* style = back->dim_style("Standard");
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->post, dim.post);
        EXPECT_EQ(style->altPost, dim.altPost);
        const brivok_doc::tables::TextStyle* notes = back->text_style("Notes");
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->font, text.font);
        EXPECT_EQ(notes->bigFont, text.bigFont);
    }
}

// Objects drawn seen from below (a downward extrusion, as a mirror leaves them) lie in the world
// where their heights put them, and stay there through a DXF and a DWG save: a polyline's and a
// hatch's elevation as much as an arc's centre.
TEST(FrontDoorRoundTrip, PlanesSeenFromBelowKeepTheirHeight) {
    using Type = brivok_doc::entity::EntityKind::Type;
    auto groups = [](std::initializer_list<std::pair<int, const char*>> g) {
        std::string out;
        for (const auto& [code, value] : g) out += std::to_string(code) + "\n" + value + "\n";
        return out;
    };
    const std::string file =
        groups({{0, "SECTION"}, {2, "ENTITIES"}}) +
        groups({{0, "LWPOLYLINE"}, {5, "20"}, {8, "0"}, {90, "2"}, {70, "0"}, {38, "3"}, {10, "1"}, {20, "0"},
                {10, "2"}, {20, "1"}, {230, "-1"}}) +
        groups({{0, "POLYLINE"}, {5, "21"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "3"}, {70, "0"},
                {230, "-1"}, {0, "VERTEX"}, {5, "22"}, {8, "0"}, {10, "1"}, {20, "0"}, {0, "VERTEX"}, {5, "23"},
                {8, "0"}, {10, "2"}, {20, "1"}, {0, "SEQEND"}, {5, "24"}, {8, "0"}}) +
        groups({{0, "ARC"}, {5, "25"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "1"}, {50, "0"}, {51, "90"},
                {230, "-1"}}) +
        groups({{0, "HATCH"}, {5, "26"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "3"}, {230, "-1"}, {2, "SOLID"},
                {70, "1"}, {71, "0"}, {91, "1"}, {92, "3"}, {72, "0"}, {73, "1"}, {93, "3"}, {10, "0"}, {20, "0"},
                {10, "4"}, {20, "0"}, {10, "4"}, {20, "3"}, {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}}) +
        groups({{0, "ENDSEC"}, {0, "EOF"}});
    auto heights = [](const Drawing& d) {
        std::vector<double> out;
        for (const auto& e : d.model) {
            if (const auto* p = e->kind.get_if<Type::LwPolyline>()) out.push_back(p->elevation);
            if (const auto* a = e->kind.get_if<Type::Arc>()) out.push_back(a->center.z);
            if (const auto* h = e->kind.get_if<Type::Hatch>()) out.push_back(h->elevation);
        }
        return out;
    };
    auto d = read(file, "below.dxf");
    ASSERT_TRUE(d) << d.error().display();
    const std::vector<double> want = {-3, -3, -3, -3};
    EXPECT_EQ(heights(*d), want);
    for (const char* name : {"again.dxf", "again.dwg"}) {
        auto back = saved_and_read(*d, name);
        ASSERT_TRUE(back) << name << ": " << back.error();
        EXPECT_EQ(heights(*back), want) << name;
    }
}

// The flags of attribute definitions and attributes beyond visibility and constancy (verify,
// preset, lock position) stay through a DXF and a DWG save; a release without the lock keeps the
// others.
TEST(FrontDoorRoundTrip, AttributeFlagsComeBack) {
    using Type = brivok_doc::entity::EntityKind::Type;
    using brivok_doc::entity::Attrib;
    auto groups = [](std::initializer_list<std::pair<int, const char*>> g) {
        std::string out;
        for (const auto& [code, value] : g) out += std::to_string(code) + "\n" + value + "\n";
        return out;
    };
    auto attdef = [&](const char* handle, const char* tag, const char* flags, const char* lock) {
        return groups({{0, "ATTDEF"}, {5, handle}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "0"},
                       {20, "0"}, {30, "0"}, {40, "1"}, {1, "d"}, {100, "AcDbAttributeDefinition"}, {280, "0"},
                       {3, "p"}, {2, tag}, {70, flags}, {280, lock}});
    };
    const std::string file =
        groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1032"}, {0, "ENDSEC"}}) +
        groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {5, "20"}, {8, "0"}, {2, "TAGS"}, {70, "2"}, {10, "0"},
                {20, "0"}, {30, "0"}, {3, "TAGS"}}) +
        attdef("21", "CHECKED", "5", "1") + attdef("22", "PLAIN", "8", "0") +
        groups({{0, "ENDBLK"}, {5, "23"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"},
                {5, "2A"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"}, {66, "1"}, {2, "TAGS"},
                {10, "0"}, {20, "0"}, {30, "0"}, {0, "ATTRIB"}, {5, "2B"}, {330, "2A"}, {100, "AcDbEntity"},
                {8, "0"}, {100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "v"},
                {100, "AcDbAttribute"}, {280, "0"}, {2, "CHECKED"}, {70, "4"}, {280, "1"}, {0, "SEQEND"},
                {5, "2C"}, {330, "2A"}, {100, "AcDbEntity"}, {8, "0"}, {0, "ENDSEC"}, {0, "EOF"}});
    // (tag, invisible, verify, preset, lock position) of every definition, then of every attribute.
    auto flags = [](const Drawing& d) {
        std::vector<std::tuple<std::string, bool, bool, bool, bool>> out;
        auto add = [&](const Attrib& a) { out.emplace_back(a.tag, a.invisible, a.verify, a.preset, a.lock_position); };
        for (const auto& e : d.block("TAGS")->entities) {
            if (const auto* a = e->kind.get_if<Type::AttDef>()) add(*a);
        }
        for (const auto& e : d.model) {
            if (const auto* ins = e->kind.get_if<Type::Insert>()) {
                for (const auto& a : ins->attribs) add(a);
            }
        }
        return out;
    };
    auto d = read(file, "flags.dxf");
    ASSERT_TRUE(d) << d.error().display();
    const decltype(flags(*d)) want = {
        {"CHECKED", true, true, false, true}, {"PLAIN", false, false, true, false}, {"CHECKED", false, true, false, true}};
    EXPECT_EQ(flags(*d), want);
    for (const char* name : {"again.dxf", "again.dwg"}) {
        auto back = saved_and_read(*d, name);
        ASSERT_TRUE(back) << name << ": " << back.error();
        EXPECT_EQ(flags(*back), want) << name;
    }
}

// A multi-line attribute definition carries an embedded text object after its own groups; its
// alignment groups are not the definition's, which keeps its own left baseline, in DXF and DWG;
// its text is the whole value.
TEST(FrontDoorRoundTrip, EmbeddedTextOfAnAttributeIsNotItsAlignment) {
    using Type = brivok_doc::entity::EntityKind::Type;
    std::string file;
    for (const auto& [code, value] : std::initializer_list<std::pair<int, const char*>>{
             {0, "SECTION"}, {2, "ENTITIES"}, {0, "ATTDEF"}, {5, "21"}, {100, "AcDbEntity"}, {8, "0"},
             {100, "AcDbText"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "1"}, {1, "one"},
             {100, "AcDbAttributeDefinition"}, {3, "p"}, {2, "NOTE"}, {70, "0"}, {101, "Embedded Object"},
             {10, "1"}, {20, "2"}, {30, "0"}, {40, "1"}, {41, "10"}, {71, "1"}, {72, "5"}, {1, "one\\Ptwo"},
             {73, "1"}, {0, "ENDSEC"}, {0, "EOF"}})
        file += std::to_string(code) + "\n" + value + "\n";
    auto d = read(file, "multi.dxf");
    ASSERT_TRUE(d) << d.error().display();
    ASSERT_EQ(d->model.len(), 1u);
    const auto* a = (*d->model.begin())->kind.get_if<Type::AttDef>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text.halign, brivok_doc::entity::HAlign::Left);
    EXPECT_EQ(a->text.valign, brivok_doc::entity::VAlign::Baseline);
    EXPECT_FALSE(a->text.alignPt);
    EXPECT_EQ(a->text.value, "one\ntwo");
    EXPECT_EQ(a->tag, "NOTE");
    // Saved as DWG of every release, it keeps its own alignment and width as well (its line
    // breaks become spaces there): the embedded object's width, attachment and direction were
    // taken for them.
    for (std::uint8_t v = 0; v <= 5; ++v) {
        SCOPED_TRACE("release " + std::to_string(v));
        auto dwg = write_with(*d, "multi.dwg", WriteOptions{false, v});
        ASSERT_TRUE(dwg) << dwg.error().display();
        auto back = read(*dwg, "multi.dwg");
        ASSERT_TRUE(back) << back.error().display();
        ASSERT_EQ(back->model.len(), 1u);
        const auto* b = (*back->model.begin())->kind.get_if<Type::AttDef>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text.halign, brivok_doc::entity::HAlign::Left);
        EXPECT_EQ(b->text.valign, brivok_doc::entity::VAlign::Baseline);
        EXPECT_FALSE(b->text.alignPt);
        EXPECT_EQ(b->text.widthFactor, 1.0);
        EXPECT_EQ(b->text.value, "one two");
        EXPECT_EQ(b->tag, "NOTE");
    }
}

TEST(FrontDoorRoundTrip, RecordsKeepTheirHandles) {
    Drawing d = test::sample_drawing();
    auto bytes = write_with(d, "h.dxf", WriteOptions{});
    ASSERT_TRUE(bytes);
    auto back = read(*bytes, "h.dxf");
    ASSERT_TRUE(back);
    const brivok_dxf::TagList one = test::write_tags(*back);
    auto again = read(*write_with(*back, "h.dxf", WriteOptions{}), "h.dxf");
    ASSERT_TRUE(again);
    const brivok_dxf::TagList two = test::write_tags(*again);
    for (auto [type, name] : {std::pair{"BLOCK_RECORD", "*Model_Space"}, {"LAYER", "0"}, {"STYLE", "Standard"}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(handle_of(one, type, name).empty());
        EXPECT_EQ(handle_of(one, type, name), handle_of(two, type, name));
    }
    EXPECT_EQ(seed_of(one), seed_of(two));

    Drawing changed = *again;
    changed.layers.push_back(brivok_doc::tables::Layer("Brand new"));
    const brivok_dxf::TagList three = test::write_tags(changed);
    EXPECT_EQ(handle_of(three, "LAYER", "0"), handle_of(two, "LAYER", "0"));
    const std::string fresh = handle_of(three, "LAYER", "Brand new");
    ASSERT_FALSE(fresh.empty());
    const auto value = [](const std::string& h) { return brivok_doc::Handle::parse_hex(h)->value(); };
    EXPECT_GE(value(fresh), value(seed_of(two)));
    EXPECT_EQ(value(seed_of(three)), value(fresh) + 1);
}

// An override of a style's arrow by "." (the closed filled arrow) comes back as that arrow, the
// empty name, beside an override naming a built-in arrow.
TEST(FrontDoorRoundTrip, ClosedFilledArrowOverridesComeBack) {
    Drawing d = Drawing::new_imperial();
    ASSERT_FALSE(d.dim_styles.empty());
    d.dim_styles[0].arrowBlock = "_Dot";
    brivok_doc::entity::Dimension dim;
    dim.kind = brivok_doc::entity::DimKind::linear(0.0);
    dim.defpt = {10, 3, 0};
    dim.p14 = {10, 0, 0};
    dim.style = d.dim_styles[0].name;
    dim.overrides = brivok_doc::json::Object(nlohmann::json{{"arrowBlock", "."}, {"arrowBlock1", "_ArchTick"}});
    test::add_model(d, brivok_doc::entity::Entity{brivok_doc::Handle(0x300), {}, brivok_doc::entity::EntityKind(dim)});
    for (const char* file : {"arrow.dxf", "arrow.dwg"}) {
        SCOPED_TRACE(file);
        auto back = saved_and_read(d, file);
        ASSERT_TRUE(back) << back.error();
        const auto& e = back->model.get(brivok_doc::Handle(0x300));
        ASSERT_TRUE(e);
        const auto* got = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->overrides.value().dump(), R"({"arrowBlock":"","arrowBlock1":"_ArchTick"})");
    }
}

}  // namespace
}  // namespace brivok_io

namespace brivok_io {
namespace {

// The text between a record's handle group and its closing reactor brace.
std::string reactors_after(const std::string& text, std::string_view handle) {
    const std::string head = "\n  5\r\n" + std::string(handle) + "\r\n102\r\n{ACAD_REACTORS\r\n";
    const auto at = text.find(head);
    if (at == std::string::npos) return {};
    const auto from = at + head.size();
    const auto end = text.find("102\r\n}", from);
    return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

// A solid associative hatch 2F1 whose one loop (a unit circle) is bounded by object 2F0.
void add_hatch_bounded_by_2f0(Drawing& d) {
    using namespace brivok_doc::entity;
    Hatch h;
    h.pattern = "SOLID";
    h.solid = true;
    h.associative = true;
    h.loops = {HatchLoop{{{{-1, 0}, 1, 0, 0}, {{1, 0}, 1, 0, 0}}, true, {brivok_doc::Handle(0x2F0)}}};
    test::add_model(d, test::make(0x2F1, EntityKind::of<EntityKind::Type::Hatch>(h)));
}

}  // namespace

// A boundary object names the associative hatch that follows it, as files keep the tie both
// ways, through DXF and DWG.
TEST(FrontDoorRoundTrip, BoundaryObjectsNameTheirHatches) {
    using namespace brivok_doc::entity;
    Drawing d = Drawing::bare();
    test::add_model(d, test::make(0x2F0, Circle{{0, 0, 0}, 1}));
    add_hatch_bounded_by_2f0(d);
    d.next_handle.raise_to(0x400);
    for (const char* file : {"b.dxf", "b.dwg"}) {
        SCOPED_TRACE(file);
        auto first = write_with(d, file, WriteOptions{});
        ASSERT_TRUE(first) << first.error().display();
        auto back = read(*first, file);
        ASSERT_TRUE(back) << back.error().display();
        auto text = write_with(*back, "c.dxf", WriteOptions{});
        ASSERT_TRUE(text);
        EXPECT_EQ(reactors_after(*text, "2F0"), "330\r\n2F1\r\n");
    }
}

// So does an object kept as read that bounds one (a custom object of another program), also
// when the hatch alone names it: the reactor it was read with goes back, and its owner stays.
TEST(FrontDoorRoundTrip, KeptBoundaryObjectsNameTheirHatches) {
    using namespace brivok_doc::entity;
    for (const bool read_with_reactor : {true, false}) {
        SCOPED_TRACE(read_with_reactor ? "read with its reactor" : "read without");
        Drawing d = Drawing::bare();
        std::vector<RawTag> tags = {{330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbProxyEntity"}, {90, "498"}};
        if (read_with_reactor)
            tags.insert(tags.begin(), {{102, "{ACAD_REACTORS"}, {330, "2F1"}, {102, "}"}});
        test::add_model(d, test::make(0x2F0, Unknown{"ACAD_PROXY_ENTITY", tags}));
        add_hatch_bounded_by_2f0(d);
        d.next_handle.raise_to(0x400);
        for (const char* file : {"b.dxf", "b.dwg"}) {
            SCOPED_TRACE(file);
            auto first = write_with(d, file, WriteOptions{});
            ASSERT_TRUE(first) << first.error().display();
            auto back = read(*first, file);
            ASSERT_TRUE(back) << back.error().display();
            auto text = write_with(*back, "c.dxf", WriteOptions{});
            ASSERT_TRUE(text);
            EXPECT_EQ(reactors_after(*text, "2F0"), "330\r\n2F1\r\n");
            // The owner that follows the reactors is the hatch's, model space.
            auto value_after = [&](const std::string& head) {
                const auto at = text->find(head);
                if (at == std::string::npos) return std::string("?");
                const auto from = at + head.size();
                return text->substr(from, text->find("\r\n", from) - from);
            };
            EXPECT_EQ(value_after("\n  5\r\n2F0\r\n102\r\n{ACAD_REACTORS\r\n330\r\n2F1\r\n102\r\n}\r\n330\r\n"),
                      value_after("\n  5\r\n2F1\r\n330\r\n"));
        }
    }
}


// Each mark of `marks` stands, after `lead`, in the DXF written of the drawing read from `file`,
// and again after a DXF and a DWG save read back.
static void expect_marks_kept(const std::string& file, const Strings& marks, const std::string& lead) {
    auto marks_of = [&](const Drawing& d) {
        Strings got;
        auto bytes = write_with(d, "m.dxf", WriteOptions{});
        if (!bytes) return got;
        const std::string text(bytes->begin(), bytes->end());
        for (const std::string& m : marks)
            if (text.find(lead + m + "\r\n") != std::string::npos) got.push_back(m);
        return got;
    };
    auto first = read(file, "old.dxf");
    ASSERT_TRUE(first) << first.error().display();
    EXPECT_EQ(marks_of(*first), marks);
    for (const char* name : {"n.dxf", "n.dwg"}) {
        SCOPED_TRACE(name);
        auto bytes = write_with(*first, name, WriteOptions{});
        ASSERT_TRUE(bytes) << bytes.error().display();
        auto back = read(*bytes, name);
        ASSERT_TRUE(back) << back.error().display();
        EXPECT_EQ(marks_of(*back), marks);
    }
}

// Table records and a block written with no handle, as older files write them, keep their
// extended data through DXF and DWG: it was found by the record's handle alone, and dropped.
TEST(FrontDoorRoundTrip, RecordsWithoutHandlesKeepTheirExtendedData) {
    auto xd = [](const char* mark) { return std::string("1001\nMYAPP\n1000\n") + mark + "\n"; };
    const std::string file =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n70\n1\n0\nAPPID\n2\nMYAPP\n70\n0\n0\nENDTAB\n"
        "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nDASHY\n70\n0\n3\n\n72\n65\n73\n0\n40\n0.0\n" + xd("mark-ltype") +
        "0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nWALLS\n70\n0\n62\n7\n6\nCONTINUOUS\n" + xd("mark-layer") +
        "0\nENDTAB\n0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nNOTES\n70\n0\n40\n0.0\n41\n1.0\n42\n2.5\n3\ntxt\n" +
        xd("mark-style") + "0\nENDTAB\n0\nTABLE\n2\nDIMSTYLE\n70\n1\n0\nDIMSTYLE\n2\nDIMS\n70\n0\n" + xd("mark-dimstyle") +
        "0\nENDTAB\n0\nTABLE\n2\nBLOCK_RECORD\n70\n1\n0\nBLOCK_RECORD\n2\nPART\n" + xd("mark-record") +
        "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPART\n70\n0\n10\n0\n20\n0\n30\n0\n3\nPART\n" +
        xd("mark-block") + "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWALLS\n6\nDASHY\n10\n0\n20\n0\n"
        "11\n1\n21\n1\n0\nINSERT\n8\n0\n2\nPART\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    expect_marks_kept(file, {"mark-ltype", "mark-layer", "mark-style", "mark-dimstyle", "mark-record", "mark-block"},
                      "\n");
}

// Entities written with no handle, as older files write them, keep other applications' extended
// data through DXF and DWG, in the entities section, inside blocks and on a reference's
// attributes: it was found by the entity's handle alone, and dropped.
TEST(FrontDoorRoundTrip, EntitiesWithoutHandlesKeepTheirExtendedData) {
    const std::string file =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n70\n1\n0\nAPPID\n2\nFOO\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPART\n70\n0\n10\n0\n20\n0\n3\nPART\n"
        "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n1001\nFOO\n1000\nmark-block\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1\n1001\nFOO\n1000\nmark-model\n"
        "0\nINSERT\n8\n0\n66\n1\n2\nPART\n10\n0\n20\n0\n0\nATTRIB\n8\n0\n10\n0\n20\n0\n40\n1\n1\nv\n2\nTAG\n70\n0\n"
        "1001\nFOO\n1000\nmark-attrib\n0\nSEQEND\n8\n0\n0\nENDSEC\n0\nEOF\n";
    expect_marks_kept(file, {"mark-block", "mark-model", "mark-attrib"}, "1001\r\nFOO\r\n1000\r\n");
}

}  // namespace brivok_io
