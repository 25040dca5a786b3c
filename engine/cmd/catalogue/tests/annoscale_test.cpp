// The annotation-scale rows in the command table: order, shared fields, typed faces, aliases and
// availability without a drawing.
#include <algorithm>

#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;

TEST(AnnoScaleCatalogue, RowsFieldsAndAvailability) {
    const std::vector<std::string_view> ids = {
        "scalelistedit", "objectscale", "aiobjectscaleadd",    "aiobjectscaleremove", "annoreset",
        "annoupdate",    "annovisible.current", "annovisible.all", "annovisible.toggle"};
    auto specs = cmd::command_specs();
    auto first = std::find_if(specs.begin(), specs.end(), [](const CommandSpec& s) { return s.id == "scalelistedit"; });
    ASSERT_GE(specs.end() - first, static_cast<std::ptrdiff_t>(ids.size()));
    EXPECT_EQ(first[-1].id, cmd::annotate::specs().back().id);
    EXPECT_EQ(first[static_cast<std::ptrdiff_t>(ids.size())].id, cmd::hatch::specs().front().id);
    Session none = Session::empty();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const CommandSpec& s = first[static_cast<std::ptrdiff_t>(i)];
        EXPECT_EQ(s.id, ids[i]);
        EXPECT_FALSE(s.shortcut) << s.id;
        EXPECT_TRUE(s.undo) << s.id;
        EXPECT_FALSE(s.transparent) << s.id;
        EXPECT_EQ(s.machine == nullptr, s.id.starts_with("annovisible.")) << s.id;
        EXPECT_EQ(none.execute(s.id, Json::object()).error().text(),
                  "command `" + std::string(s.id) + "` is not available right now: no drawing open");
    }
    EXPECT_EQ(cmd::resolve_alias("-SCALELISTEDIT"), "scalelistedit");
    EXPECT_EQ(cmd::resolve_alias("-objectscale"), "objectscale");
}
