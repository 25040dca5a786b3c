// LEADER and MLEADER: the layout from the style, the content options and their refusals, and the
// typed machine with its options remembered between runs.
#include <cmath>
#include <numbers>

#include "doc/anno.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/mleader_style.hpp"
#include "engine/cmd/leader/leader.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;
using Type = ent::EntityKind::Type;
using brivok_engine::cmd::annotate::LeaderOrder;
using brivok_engine::cmd::annotate::LeaderType;
using brivok_engine::cmd::annotate::MLeaderSettings;

namespace {

ent::MLeader mleader_of(const Session& s, Handle h) { return *entity(s, h).kind.get_if<Type::MLeader>(); }

Handle handle_of(const Json& answer) { return *Handle::parse_hex(answer.at("handle").get<std::string>()); }

// The multileader the last command added (model space, last in store order).
ent::MLeader last_mleader(const Session& s) {
    const auto all = model(s);
    EXPECT_FALSE(all.empty());
    const auto* ml = all.empty() ? nullptr : all.back().kind.get_if<Type::MLeader>();
    EXPECT_NE(ml, nullptr);
    return ml != nullptr ? *ml : ent::MLeader{};
}

std::string fails(Session& s, const char* id, const std::string& params) {
    auto r = s.execute(id, Json::parse(params));
    EXPECT_FALSE(r) << id << " " << params;
    return r ? std::string() : r.error().text();
}

// A block "Box" of one line from (0, 0) to (2, 2), and an anonymous "*U1".
void add_blocks(Session& s) {
    auto& d = **s.doc_mut();
    for (const char* name : {"Box", "*U1"}) {
        auto b = std::make_shared<brivok_doc::tables::Block>(name);
        (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::Line{{0, 0, 0}, {2, 2, 0}}});
        d.blocks[name] = b;
    }
}

void expect_at(Vec3 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

}  // namespace

TEST(MLeader, LaysOutLeaderLandingAndTextFromTheStyle) {
    Session s = session();
    const ent::MLeader right = mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[0,0],[2,1]],"text":"A\nB"})")));
    ASSERT_EQ(right.leaders.size(), 1u);
    EXPECT_EQ(right.leaders[0], (std::vector<Vec3>{{0, 0, 0}}));
    EXPECT_EQ(right.landing, (Vec3{2, 1, 0}));
    EXPECT_DOUBLE_EQ(right.dogleg, 0.36);
    EXPECT_DOUBLE_EQ(right.arrowSize, 0.18);
    EXPECT_EQ(right.style, "Standard");
    ASSERT_TRUE(right.text);
    EXPECT_EQ(right.text->contents, "A\\PB");
    expect_at(right.text->insert, {2.45, 1});
    EXPECT_DOUBLE_EQ(right.text->height, 0.18);
    EXPECT_EQ(right.text->attach, 4);

    // A carriage return breaks the line too: a save would drop one kept in the contents.
    const ent::MLeader breaks =
        mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[0,0],[2,1]],"text":"A\r\nB\rC"})")));
    EXPECT_EQ(breaks.text->contents, "A\\PB\\PC");

    // Arrowhead right of the landing: the text goes left, attached middle right.
    const ent::MLeader left = mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[2,1],[0,0]],"text":"A"})")));
    expect_at(left.text->insert, {-0.45, 0});
    EXPECT_EQ(left.text->attach, 6);

    // Leader type none: the text sits at the single point, top left; no leader, no dogleg.
    const ent::MLeader alone =
        mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[3,4]],"leaderType":"NONE","text":"T"})")));
    EXPECT_TRUE(alone.leaders.empty());
    EXPECT_EQ(alone.dogleg, 0.0);
    expect_at(alone.text->insert, {3, 4});
    EXPECT_EQ(alone.text->attach, 1);

    const ent::MLeader curved =
        mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[0,0],[1,2],[3,2]],"leaderType":"Spline"})")));
    EXPECT_TRUE(curved.spline);
    EXPECT_EQ(curved.leaders[0].size(), 2u);
    EXPECT_FALSE(curved.text);
}

TEST(MLeader, ScaleAndStyleLookup) {
    Session s = session();
    auto& d = **s.doc_mut();
    d.header.set_f64("DIMSCALE", 2.0);
    brivok_doc::tables::MLeaderStyle big;
    big.name = "Big";
    big.textHeight = 1.0;
    big.landingGap = 0.5;
    big.dogleg = 1.0;
    big.arrowSize = 0.25;
    d.mleader_styles.insert(d.mleader_styles.begin(), big);

    // A missing style falls back to the drawing's first one; DIMSCALE scales it.
    d.header.set_str("CMLEADERSTYLE", "Missing");
    const ent::MLeader scaled = mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[0,0],[2,0]],"text":"T"})")));
    EXPECT_EQ(scaled.style, "Big");
    EXPECT_DOUBLE_EQ(scaled.dogleg, 2.0);
    EXPECT_DOUBLE_EQ(scaled.arrowSize, 0.5);
    EXPECT_DOUBLE_EQ(scaled.text->height, 2.0);
    expect_at(scaled.text->insert, {2 + 1 + 2, 0});

    // An annotative style ignores DIMSCALE; the name is found ignoring case.
    (*s.doc_mut())->mleader_styles.front().annotative = true;
    (*s.doc_mut())->header.set_str("CMLEADERSTYLE", "BIG");
    const ent::MLeader plain = mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[0,0],[2,0]],"text":"T"})")));
    EXPECT_DOUBLE_EQ(plain.dogleg, 1.0);
    EXPECT_DOUBLE_EQ(plain.arrowSize, 0.25);
    EXPECT_DOUBLE_EQ(plain.text->height, 1.0);

    // A DIMSCALE of 0 or less scales nothing: the multileader keeps the style's sizes.
    (*s.doc_mut())->mleader_styles.front().annotative = false;
    for (const double dimscale : {0.0, -2.0}) {
        (*s.doc_mut())->header.set_f64("DIMSCALE", dimscale);
        const ent::MLeader unscaled =
            mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[0,0],[2,0]],"text":"T"})")));
        EXPECT_DOUBLE_EQ(unscaled.dogleg, 1.0) << dimscale;
        EXPECT_DOUBLE_EQ(unscaled.arrowSize, 0.25) << dimscale;
        EXPECT_DOUBLE_EQ(unscaled.text->height, 1.0) << dimscale;
        expect_at(unscaled.text->insert, {2 + 0.5 + 1, 0});
    }
}

TEST(MLeader, BlockContentReplacesTheText) {
    Session s = session();
    add_blocks(s);
    // Insertion point at the end of the dogleg; the text is dropped.
    const ent::MLeader at_base = mleader_of(
        s, handle_of(run(s, "mleader",
                         R"({"points":[[0,0],[2,1]],"text":"gone","block":" box ","blockAttach":"Insertion"})")));
    EXPECT_FALSE(at_base.text);
    ASSERT_TRUE(at_base.block);
    EXPECT_EQ(at_base.block->block, "Box");
    expect_at(at_base.block->insert, {2.36, 1});
    // Centred by default: the block's box (0,0)-(2,2) is centred on the content point.
    const ent::MLeader centred =
        mleader_of(s, handle_of(run(s, "mleader", R"({"points":[[4,1],[2,1]],"block":"Box"})")));
    expect_at(centred.block->insert, {2 - 0.36 - 1, 0});
    // With leader type none the content point is the location itself.
    const ent::MLeader located = mleader_of(
        s, handle_of(run(s, "mleader", R"({"points":[[5,5]],"leaderType":"none","block":"Box"})")));
    expect_at(located.block->insert, {4, 4});
}

// A leader that turns back towards its landing keeps its content off its last segment, text or
// block, and a rotation keeps it there.
TEST(MLeader, ContentSitsAwayFromTheLastSegment) {
    Session s = session();
    add_blocks(s);
    struct Case {
        const char* points;
        double text_x;
        double block_x;
        int attach;
    };
    for (const Case c : {Case{"[[0,0],[10,5],[8,5]]", 8 - 0.45, 8 - 0.36, 6},
                         Case{"[[10,0],[2,5],[4,5]]", 4 + 0.45, 4 + 0.36, 4}}) {
        const std::string points = std::string(R"({"points":)") + c.points;
        const Handle h = handle_of(run(s, "mleader", points + R"(,"text":"T"})"));
        const ent::MLeader text = mleader_of(s, h);
        expect_at(text.text->insert, {c.text_x, 5});
        EXPECT_EQ(text.text->attach, c.attach) << c.points;
        const ent::MLeader block =
            mleader_of(s, handle_of(run(s, "mleader", points + R"(,"block":"Box","blockAttach":"insertion"})")));
        expect_at(block.block->insert, {c.block_x, 5});

        run(s, "rotate", R"({"handles":[")" + h.hex() + R"("],"base":[0,0],"angle":180})");
        const ent::MLeader turned = mleader_of(s, h);
        expect_at(turned.text->insert, {-c.text_x, -5});
        EXPECT_EQ(turned.text->attach, c.attach == 6 ? 4 : 6) << c.points;
    }
}

TEST(MLeader, RefusalsLeaveTheDrawingAsItWas) {
    Session s = session();
    add_blocks(s);
    const auto before = *s.doc();
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "invalid parameters for `mleader`: `points` (arrow \u2026 landing) is required"},
        {R"({"points":[[0,0]]})", "invalid parameters for `mleader`: need an arrowhead and a landing point"},
        {R"({"points":[[0,0],[1,1]],"leaderType":" spline"})",
         "invalid parameters for `mleader`: `leaderType` must be \"straight\", \"spline\" or \"none\""},
        {R"({"points":[[0,0],[1,1]],"block":"Box","blockAttach":"middle"})",
         "invalid parameters for `mleader`: `blockAttach` must be \"center\" or \"insertion\""},
        {R"({"points":[[0,0],[1,1]],"block":"*U1"})", "invalid parameters for `mleader`: Block \"*U1\" not found."},
        {R"({"points":[[0,0],[1,1]],"block":"Nope"})", "invalid parameters for `mleader`: Block \"Nope\" not found."},
        // No leader line and no content: the machine's refusal.
        {R"({"points":[[0,0]],"leaderType":"none"})", "A multileader needs a leader line or content; nothing was drawn."},
        {R"({"points":[[0,0]],"leaderType":"none","text":""})",
         "A multileader needs a leader line or content; nothing was drawn."},
    };
    for (const auto& [params, want] : cases) EXPECT_EQ(fails(s, "mleader", params), want) << params;
    // More leader vertices than a file keeps of one multileader would not read back whole.
    Json many = {{"points", Json::array()}};
    for (std::size_t i = 0; i <= cmd::annotate::kMaxMLeaderPoints; ++i) many["points"].push_back({i, 0});
    EXPECT_EQ(fails(s, "mleader", many.dump()), "invalid parameters for `mleader`: a multileader takes at most 100000 `points`");
    EXPECT_EQ(*s.doc(), before);
    many["points"].erase(many["points"].size() - 1);
    EXPECT_EQ(mleader_of(s, handle_of(run(s, "mleader", many.dump()))).leaders.at(0).size(), 99'999u);
}

TEST(Leader, AddsThePathAndTheTextAsOneStep) {
    Session s = session();
    (*s.doc_mut())->header.set_str("DIMSTYLE", "Standard");
    const std::size_t depth = undo_depth(s);
    const auto made = answer_handles(run(s, "leader", R"({"points":[[0,0],[3,1],[5,1]],"text":"Note"})"));
    ASSERT_EQ(made.size(), 2u);
    const auto leader = *entity(s, made[0]).kind.get_if<Type::Leader>();
    EXPECT_EQ(leader.vertices, (std::vector<Vec3>{{0, 0, 0}, {3, 1, 0}, {5, 1, 0}}));
    EXPECT_TRUE(leader.arrow);
    EXPECT_EQ(leader.style, "Standard");
    const auto text = *entity(s, made[1]).kind.get_if<Type::MText>();
    const double h = (*s.doc())->dim_style("Standard")->textHeight;
    EXPECT_EQ(text.contents, "Note");
    EXPECT_DOUBLE_EQ(text.height, h);
    expect_at(text.insert, {5 + h / 2, 1 + h / 2});
    EXPECT_EQ(text.attach, 4);
    EXPECT_EQ(undo_depth(s), depth + 1);
    ASSERT_TRUE(s.undo());
    EXPECT_TRUE(model(s).empty());

    // An empty text still makes a text; no text member makes none.
    EXPECT_EQ(answer_handles(run(s, "leader", R"({"points":[[0,0],[1,0]],"text":""})")).size(), 2u);
    EXPECT_EQ(answer_handles(run(s, "leader", R"({"points":[[0,0],[1,0]]})")).size(), 1u);
    EXPECT_EQ(fails(s, "leader", R"({"points":[[0,0]]})"), "invalid parameters for `leader`: need 2+ points");
    EXPECT_EQ(fails(s, "leader", R"({"points":"0,0"})"), "invalid parameters for `leader`: `points` is required");
}

// The note is sized at the scale the arrowhead is drawn with: the style's own DIMSCALE, else the
// drawing's, as a dimension's text is.
TEST(Leader, TextFollowsTheDimensionScale) {
    Session s = session();
    (*s.doc_mut())->header.set_str("DIMSTYLE", "Standard");
    const double h = (*s.doc())->dim_style("Standard")->textHeight;
    struct Case {
        double style_scale, header_scale, want;
    };
    for (const Case c : {Case{50, 1, 50}, Case{0, 20, 20}, Case{0, 0, 1}}) {
        auto& d = **s.doc_mut();  // each command leaves a new drawing
        for (auto& st : d.dim_styles)
            if (st.name == "Standard") st.scale = c.style_scale;
        d.header.set_f64("DIMSCALE", c.header_scale);
        const auto made = answer_handles(run(s, "leader", R"({"points":[[0,0],[3,1],[5,1]],"text":"Note"})"));
        ASSERT_EQ(made.size(), 2u);
        const auto text = *entity(s, made[1]).kind.get_if<Type::MText>();
        EXPECT_DOUBLE_EQ(text.height, h * c.want) << c.style_scale << " " << c.header_scale;
        expect_at(text.insert, {5 + h * c.want / 2, 1 + h * c.want / 2});
    }
}

// With an annotative dimension style the note is annotative at the current annotation scale,
// stored at paper size and drawn as a plain style's note at that DIMSCALE, at the same place. It
// was a plain text at paper size: 0.18 high in a 1:50 drawing beside an arrowhead drawn 9 long.
TEST(Leader, AnnotativeStyleMakesAnAnnotativeNote) {
    Session s = session();
    run(s, "dimstyle", R"({"name":"Big","DIMSCALE":50})");
    const auto plain = answer_handles(run(s, "leader", R"({"points":[[0,0],[100,100]],"text":"NOTE"})"));
    ASSERT_EQ(plain.size(), 2u);
    const ent::Entity want = entity(s, plain[1]);

    run(s, "dimstyle", R"({"name":"Plan","annotative":true})");
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"1:50"})");
    const std::size_t depth = undo_depth(s);
    const auto made = answer_handles(run(s, "leader", R"({"points":[[0,0],[100,100]],"text":"NOTE"})"));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(undo_depth(s), depth + 1);
    const ent::Entity note = entity(s, made[1]);
    ASSERT_EQ(note.common.annoScales.size(), 1u);
    EXPECT_EQ(note.common.annoScales[0].name, "1:50");
    EXPECT_DOUBLE_EQ(note.kind.get_if<Type::MText>()->height, 0.18);
    const auto how = (*s.doc())->anno_draw(note);
    ASSERT_EQ(how.kind, brivok_doc::anno::AnnoDraw::Kind::Scaled);
    const ent::Entity drawn = brivok_doc::anno::anno_scaled(note, how.factor);
    EXPECT_DOUBLE_EQ(drawn.kind.get_if<Type::MText>()->height, want.kind.get_if<Type::MText>()->height);
    expect_at(drawn.kind.get_if<Type::MText>()->insert, {104.5, 104.5});
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model(s).size(), 2u);

    // On a sheet such a note is at paper size where it stands.
    run(s, "layout.set", R"({"name":"Layout1"})");
    const auto sheet = answer_handles(run(s, "leader", R"({"points":[[0,0],[1,1]],"text":"NOTE"})"));
    ASSERT_EQ(sheet.size(), 2u);
    const ent::Entity on_sheet = entity(s, sheet[1]);
    EXPECT_FALSE(on_sheet.common.annoScales.empty());
    EXPECT_DOUBLE_EQ(on_sheet.kind.get_if<Type::MText>()->height, 0.18);
    expect_at(on_sheet.kind.get_if<Type::MText>()->insert, {1.09, 1.09});
}

// A leader that ends going left has its note on the left, right-attached, off its last segment;
// one that ends going right or straight up has it on the right.
TEST(Leader, TextSitsOnTheSideTheLeaderEndsTowards) {
    Session s = session();
    const double h = (*s.doc())->dim_style("Standard")->textHeight;
    struct Case {
        const char* points;
        double x;
        int attach;
    };
    for (const Case c : {Case{"[[10,0],[5,3],[2,3]]", 2 - h / 2, 6}, Case{"[[0,0],[5,3],[8,3]]", 8 + h / 2, 4},
                         Case{"[[2,0],[2,3]]", 2 + h / 2, 4}}) {
        const auto made = answer_handles(run(s, "leader", std::string(R"({"text":"Note","points":)") + c.points + "}"));
        ASSERT_EQ(made.size(), 2u) << c.points;
        const auto text = *entity(s, made[1]).kind.get_if<Type::MText>();
        expect_at(text.insert, {c.x, 3 + h / 2});
        EXPECT_EQ(text.attach, c.attach) << c.points;
    }
}

// ---- the typed face ----

TEST(MLeaderTyped, PromptsPointsAndText) {
    Session s = session();
    type(s, {"mleader"});
    EXPECT_EQ(s.prompt_text(),
              "Specify leader arrowhead location [leader Landing first/Content first/Options] <Options>");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify leader landing location");
    type(s, {"2,1"});
    EXPECT_EQ(s.prompt_text(), "Enter leader text");
    type(s, {"Hello"});
    EXPECT_FALSE(s.running_command());
    const ent::MLeader ml = last_mleader(s);
    EXPECT_EQ(ml.text->contents, "Hello");
    expect_at(ml.text->insert, {2.45, 1});

    // Landing first: the first pick is the landing, the leader runs from the second.
    type(s, {"mleader", "l", "5,5", "1,1", ""});
    const ent::MLeader reversed = last_mleader(s);
    EXPECT_EQ(reversed.landing, (Vec3{5, 5, 0}));
    EXPECT_EQ(reversed.leaders[0], (std::vector<Vec3>{{1, 1, 0}}));
    EXPECT_FALSE(reversed.text);  // Enter at the text prompt: no text
}

TEST(MLeaderTyped, EnterCancelsAfterOnePointAndOpensOptionsBefore) {
    Session s = session();
    type(s, {"mleader", ""});
    EXPECT_EQ(s.prompt_text(),
              "Enter an option [Leader type/leader lAnding/Content type/Maxpoints/First angle/Second angle/eXit "
              "options] <eXit options>");
    type(s, {"x", "0,0", ""});
    EXPECT_FALSE(s.running_command());
    EXPECT_TRUE(model(s).empty());
    EXPECT_EQ(s.take_output().back(), "*Cancel*");
}

TEST(MLeaderTyped, AngleConstraintSnapsTheSecondPoint) {
    Session s = session();
    type(s, {"mleader", "o", "f", "45", "x"});
    const double a = 40 * std::numbers::pi / 180;
    ASSERT_TRUE(s.feed(Input::point({0, 0})));
    ASSERT_TRUE(s.feed(Input::point({5 * std::cos(a), 5 * std::sin(a)})));
    type(s, {"T"});
    const ent::MLeader ml = last_mleader(s);
    EXPECT_NEAR(ml.landing.x, 5 * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(ml.landing.y, 5 * std::sqrt(0.5), 1e-9);
}

TEST(MLeaderTyped, OptionsCarryOverAndRefuseBadAnswers) {
    Session s = session();
    add_blocks(s);
    type(s, {"mleader", "o", "m", "1", "+3", "l", "p", "a", "n", "s", "-5", "abc", "10", "c", "b", "Nope", "box", "i",
             "wrong", "x"});
    EXPECT_EQ(s.take_output(),
              (std::vector<std::string>{"Requires an integer between 2 and 64.", "Requires a valid angle.",
                                        "Requires a valid angle.", "Block \"Nope\" not found.",
                                        "Invalid option keyword."}));
    s.cancel();
    MLeaderSettings want;
    want.maxPoints = 3;
    want.leaderType = LeaderType::Spline;
    want.useLanding = false;
    want.secondAngle = 10 * std::numbers::pi / 180;
    want.blockName = "Box";
    want.blockContent = true;
    want.attachCenter = false;
    EXPECT_EQ(cmd::annotate::mleader_settings(s), want);

    // The next run starts with them: three points, a spline, the block at the landing, no text asked.
    type(s, {"mleader", "0,0", "1,1"});
    EXPECT_EQ(s.prompt_text(), "Specify leader landing location");
    type(s, {"3,1"});
    EXPECT_FALSE(s.running_command());
    const ent::MLeader ml = last_mleader(s);
    EXPECT_TRUE(ml.spline);
    EXPECT_EQ(ml.dogleg, 0.0);
    ASSERT_TRUE(ml.block);
    expect_at(ml.block->insert, {3, 1});

    // A block that is gone since: the next run falls back to text content.
    (*s.doc_mut())->blocks.erase("Box");
    type(s, {"mleader", "0,0", "1,1", "3,1"});
    EXPECT_EQ(s.prompt_text(), "Enter leader text");
    s.cancel();

    // A block name with a space, typed as one line, is one answer.
    auto& d = **s.doc_mut();
    d.blocks["Site Tag"] = std::make_shared<brivok_doc::tables::Block>("Site Tag");
    type(s, {"mleader", "o", "c", "b"});
    ASSERT_TRUE(s.type_line("site tag"));
    EXPECT_EQ(s.prompt_text(), "Specify block attachment [Center extents/Insertion point] <Center extents>");
    s.cancel();
    EXPECT_EQ(cmd::annotate::mleader_settings(s).blockName, "Site Tag");

    // Content none with leader type none draws nothing: refused, nothing added.
    const std::size_t count = model(s).size();
    type(s, {"mleader", "o", "c", "n", "l", "n", "x", "4,4"});
    EXPECT_FALSE(s.running_command());
    EXPECT_EQ(model(s).size(), count);
    const auto out = s.take_output();
    EXPECT_NE(std::find(out.begin(), out.end(), "A multileader needs a leader line or content; nothing was drawn."),
              out.end());
}

TEST(MLeaderTyped, ContentFirstAsksForTheTextAfterTheLocation) {
    Session s = session();
    type(s, {"mleader", "c"});
    EXPECT_EQ(s.prompt_text(),
              "Specify location of the text [leader arrowHead first/leader Landing first/Options] <Options>");
    type(s, {"4,2"});
    EXPECT_EQ(s.prompt_text(), "Enter leader text");
    type(s, {"Later"});
    EXPECT_EQ(s.prompt_text(), "Specify leader arrowhead location");
    std::vector<ent::EntityKind> shown;
    s.running_machine()->preview(s, {0, 0}, shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].get_if<Type::MLeader>()->landing, (Vec3{4, 2, 0}));
    type(s, {"0,0"});
    const ent::MLeader ml = last_mleader(s);
    EXPECT_EQ(ml.landing, (Vec3{4, 2, 0}));
    EXPECT_EQ(ml.text->contents, "Later");
}
