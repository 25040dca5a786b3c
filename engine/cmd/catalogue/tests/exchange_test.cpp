// The exchange module's rows in the command table: order, flags, aliases and where it stands.
#include <algorithm>

#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;

TEST(ExchangeCatalogue, RowsInTableOrder) {
    const std::vector<std::string_view> ids = {"import", "export", "preview", "publish", "attach", "share", "3dorbit"};
    const auto rows = cmd::exchange::specs();
    ASSERT_EQ(rows.size(), ids.size());
    Session s = Session::create();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, ids[i]);
        EXPECT_EQ(rows[i].undo, rows[i].id == "import") << rows[i].id;
        EXPECT_FALSE(rows[i].info(s).interactive) << rows[i].id;
        EXPECT_FALSE(rows[i].shortcut) << rows[i].id;
    }
    const std::pair<const char*, const char*> aliases[] = {
        {"imp", "import"}, {"EXP", "export"}, {"pre", "preview"}, {"3do", "3dorbit"}, {"orbit", "3dorbit"}};
    for (const auto& [alias, id] : aliases) EXPECT_EQ(cmd::resolve_alias(alias), id) << alias;
    EXPECT_EQ(cmd::find_command("publish")->menu, (std::vector<std::string_view>{"File", "Batch Publish..."}));

    // Between the layout and property modules, without a drawing refused as every row is.
    const auto all = cmd::command_specs();
    auto pos = [&](std::string_view id) {
        return std::ranges::find_if(all, [&](const CommandSpec& c) { return c.id == id; }) - all.begin();
    };
    EXPECT_EQ(pos("import"), pos("-plottermanager") + 1);
    s.close_all();
    EXPECT_FALSE(cmd::find_command("share")->info(s).enabled);
}
