// The console program's parts below the modes: the file hooks, the choice of the export window
// and the perf mode's generated drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/framing.hpp"
#include "cli/hooks.hpp"
#include "dxf/tag_reader.hpp"
#include "cli/perf.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/sample.hpp"
#include "engine/session.hpp"
#include "io/front_door.hpp"

namespace {

namespace file = brivok_engine::cmd::file;
using brivok_cli::export_window;
using brivok_cli::Framing;
using brivok_cli::model_views;
using brivok_engine::Session;
using Type = brivok_doc::entity::EntityKind::Type;
using Window = std::optional<brivok_io::ExportWindow>;

std::string text_of(const file::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string acadver_in(const std::string& dxf) {
    const std::string key = "$ACADVER\r\n  1\r\n";
    const std::size_t at = dxf.find(key);
    return at == std::string::npos ? std::string() : dxf.substr(at + key.size(), 6);
}

TEST(CliHooks, InstalledOnceAndAdaptingTheFrontDoor) {
    brivok_cli::install_io();
    brivok_cli::install_io();
    ASSERT_NE(file::io(), nullptr);
    EXPECT_EQ(file::io()->read, &brivok_cli::hooks::read);
    EXPECT_EQ(file::write_as(), &brivok_cli::hooks::write_as);

    const std::string junk = "not a drawing";
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size());
    std::vector<std::string> warnings;
    auto unknown = brivok_cli::hooks::read(bytes, "notes.xyz", warnings);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "unsupported file type `xyz`");

    brivok_doc::Drawing d = brivok_engine::sample::floor_plan();
    d.header.set_str("ACADVER", "AC1018");
    // Save-as without a release keeps the one ACADVER names; with one it writes that one.
    auto kept = brivok_cli::hooks::write_as(d, "plan.dxf", file::SaveAs{});
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(acadver_in(text_of(*kept)), "AC1018");
    auto older = brivok_cli::hooks::write_as(d, "plan.dxf", file::SaveAs{false, file::Release::AC1015});
    ASSERT_TRUE(older) << older.error();
    EXPECT_EQ(acadver_in(text_of(*older)), "AC1015");
    auto binary = brivok_cli::hooks::write_as(d, "plan.dxf", file::SaveAs{true, std::nullopt});
    ASSERT_TRUE(binary) << binary.error();
    EXPECT_TRUE(brivok_dxf::is_binary(text_of(*binary))) << text_of(*binary).substr(0, 20);

    // The write hook picks the format by the extension and fits images to the extents.
    auto svg = brivok_cli::hooks::write(d, "plan.SVG");
    ASSERT_TRUE(svg) << svg.error();
    EXPECT_TRUE(text_of(*svg).starts_with("<svg")) << text_of(*svg).substr(0, 20);
    auto odd = brivok_cli::hooks::write(d, "plan.doc");
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error(), "unsupported file type `doc`");
    // Read back what was written.
    auto back = brivok_cli::hooks::read(std::span(kept->data(), kept->size()), "plan.dxf", warnings);
    ASSERT_TRUE(back) << back.error();
    EXPECT_GT((*back)->entity_count(), 0u);
    EXPECT_TRUE(warnings.empty());
}

// A session with the bracket open, its first view on the extents.
Session bracket_session() {
    Session s = Session::empty();
    s.open_drawing(std::make_shared<const brivok_doc::Drawing>(brivok_engine::sample::bracket()), "Bracket",
                   std::nullopt);
    return s;
}

TEST(CliFraming, ExportWindowFollowsTheViewOnlyWhenItChanged) {
    Session s = bracket_session();
    const auto snapshot = model_views(s);
    ASSERT_EQ(snapshot.size(), 1u);
    ASSERT_TRUE(snapshot[0].second.has_value());
    const brivok_engine::View first = *snapshot[0].second;

    // Nothing changed yet: the extents. Convert never follows the view.
    EXPECT_EQ(export_window(s, Framing{}, &snapshot).value(), Window());
    EXPECT_EQ(export_window(s, Framing{}, nullptr).value(), Window());
    // --view current: the view, as wide as the 1200 x 800 viewport makes it.
    auto current = export_window(s, Framing{Framing::Kind::Current}, nullptr);
    ASSERT_TRUE(current && *current);
    EXPECT_DOUBLE_EQ((*current)->max_y - (*current)->min_y, first.height);
    EXPECT_DOUBLE_EQ((*current)->max_x - (*current)->min_x, first.height * 1.5);
    EXPECT_DOUBLE_EQ(((*current)->min_x + (*current)->max_x) / 2, first.center.x);

    ASSERT_TRUE(s.execute("zoom.in", brivok_doc::json::Value::object()));
    auto zoomed = export_window(s, Framing{}, &snapshot);
    ASSERT_TRUE(zoomed && *zoomed);
    EXPECT_LT((*zoomed)->max_y - (*zoomed)->min_y, first.height);
    EXPECT_EQ(*zoomed, **export_window(s, Framing{Framing::Kind::Current}, nullptr));
    // --view extents and --window win over the zoom.
    EXPECT_EQ(export_window(s, Framing{Framing::Kind::Extents}, &snapshot).value(), Window());
    auto window = export_window(s, Framing{Framing::Kind::Window, 1, 2, 3, 4}, &snapshot);
    ASSERT_TRUE(window && *window);
    EXPECT_EQ(**window, (brivok_io::ExportWindow{1, 2, 3, 4}));

    // A viewport without height counts as one pixel high.
    s.set_viewport_size({100, 0});
    auto flat = export_window(s, Framing{Framing::Kind::Current}, nullptr);
    ASSERT_TRUE(flat && *flat);
    const double h = (*flat)->max_y - (*flat)->min_y;
    EXPECT_DOUBLE_EQ((*flat)->max_x - (*flat)->min_x, h * 100);

    // A document that was not there at the snapshot: the extents.
    s.new_drawing(false);
    EXPECT_EQ(export_window(s, Framing{}, &snapshot).value(), Window());
}

TEST(CliFraming, CurrentViewNeedsADocument) {
    Session s = Session::empty();
    auto r = export_window(s, Framing{Framing::Kind::Current}, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "--view current: the drawing has no model-space view");
    EXPECT_EQ(export_window(s, Framing{}, nullptr).value(), Window());
}

// A model space never zoomed (a new drawing, or one zoomed only inside a layout viewport) shows
// the default view, centre (6, 4.5) and height 10, as wide as the 1200 x 800 viewport makes it.
TEST(CliFraming, CurrentViewOfAModelSpaceNeverZoomed) {
    Session s = Session::create();
    auto run = [&s](const char* id, const char* params) {
        auto p = brivok_doc::json::parse(params);
        ASSERT_TRUE(p) << id;
        ASSERT_TRUE(s.execute(id, *p)) << id;
    };
    run("circle", R"({"center":[100,100],"radius":50})");
    const brivok_io::ExportWindow fallback{-1.5, -0.5, 13.5, 9.5};
    auto fresh = export_window(s, Framing{Framing::Kind::Current}, nullptr);
    ASSERT_TRUE(fresh && *fresh) << (fresh ? "" : fresh.error());
    EXPECT_EQ(**fresh, fallback);

    const auto snapshot = model_views(s);
    run("layout.set", R"({"name":"Layout1"})");
    run("vports.1", R"({"p1":[1,1],"p2":[9,7]})");
    run("mspace", "{}");
    run("zoom.extents", "{}");
    auto through_viewport = export_window(s, Framing{Framing::Kind::Current}, nullptr);
    ASSERT_TRUE(through_viewport && *through_viewport);
    EXPECT_EQ(**through_viewport, fallback);
    // Model space's own view did not change, so a plain export still fits the extents.
    EXPECT_EQ(export_window(s, Framing{}, &snapshot).value(), Window());
}

TEST(CliPerfDrawing, SameCountSameDrawing) {
    auto one = brivok_cli::synthetic(1);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->entity_count(), 1u);
    EXPECT_EQ((*one->model.begin())->kind.type(), Type::Line);

    auto a = brivok_cli::synthetic(25);
    auto b = brivok_cli::synthetic(25);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->entity_count(), 25u);
    auto bytes_a = brivok_io::write(*a, "a.dxf");
    auto bytes_b = brivok_io::write(*b, "b.dxf");
    ASSERT_TRUE(bytes_a && bytes_b);
    EXPECT_EQ(*bytes_a, *bytes_b);
    // Entity i by i mod 5: line, circle, arc, polyline, text.
    const Type order[] = {Type::Line, Type::Circle, Type::Arc, Type::LwPolyline, Type::Text};
    std::size_t i = 0;
    for (const auto& e : a->model) {
        EXPECT_EQ(e->kind.type(), order[i % 5]) << i;
        ++i;
    }
    EXPECT_DOUBLE_EQ(brivok_cli::synthetic_extent(200'000), std::sqrt(200000.0) * 10);
}

// A large drawing is made in runs side by side: entity for entity what one pass makes (the
// smaller drawing, made in one pass, is the start of the larger one but for the extent the
// numbers are scaled to), with the handles and counter Drawing::add gives.
TEST(CliPerfDrawing, LargeDrawingMadeAsOnePass) {
    const std::uint64_t small = 65'000, large = 200'000;
    auto a = brivok_cli::synthetic(small);
    auto b = brivok_cli::synthetic(large);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->entity_count(), large);
    const double scale = brivok_cli::synthetic_extent(large) / brivok_cli::synthetic_extent(small);
    auto it = b->model.begin();
    std::uint64_t i = 0;
    for (const auto& e : a->model) {
        const auto& other = **it;
        ASSERT_EQ(other.handle, e->handle) << i;
        ASSERT_EQ(other.kind.type(), e->kind.type()) << i;
        if (const auto* l = e->kind.get_if<Type::Line>()) {
            const auto* m = other.kind.get_if<Type::Line>();
            ASSERT_NEAR(m->a.x, l->a.x * scale, 1e-9 * scale * std::max(1.0, l->a.x)) << i;
            ASSERT_NEAR(m->b.y - m->a.y, l->b.y - l->a.y, 1e-6) << i;
        }
        if (const auto* t = e->kind.get_if<Type::Text>()) {
            ASSERT_EQ(other.kind.get_if<Type::Text>()->value, t->value) << i;
        }
        ++it;
        ++i;
    }
    EXPECT_EQ(b->next_handle.next(), b->model.handles().back().value() + 1);
    auto one = brivok_cli::synthetic(large);
    ASSERT_TRUE(one);
    auto bytes_b = brivok_io::write(*b, "b.dxf");
    auto bytes_one = brivok_io::write(*one, "one.dxf");
    ASSERT_TRUE(bytes_b && bytes_one);
    EXPECT_EQ(*bytes_b, *bytes_one);
}

}  // namespace
