// Copies made together keep their ties among themselves: every command that copies objects
// gives a dimension copied with its line a tie to the copied line, in memory and so in what is
// saved, and the copy then follows its own geometry.
#include "engine/assoc/copies.hpp"

#include <fmt/format.h>

#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;

namespace {

// The entities of model space of one kind other than the given ones, in store order.
std::vector<Handle> others_of(const Session& s, Type t, std::initializer_list<Handle> but) {
    std::vector<Handle> out;
    for (const auto& e : (*s.doc())->model) {
        if (e->kind.type() != t || std::find(but.begin(), but.end(), e->handle) != but.end()) continue;
        out.push_back(e->handle);
    }
    return out;
}

}  // namespace

TEST(AssocCopies, EveryCopyingCommandTiesTheCopiedDimensionToTheCopiedLine) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> commands;  // run in order
    };
    const Case cases[] = {
        {"copy", {{"copy", R"({"handles":["100","101"],"delta":[0,20]})"}}},
        {"copy twice", {{"copy", R"({"handles":["100","101"],"delta":[0,20],"count":2})"}}},
        {"mirror, sources kept", {{"mirror", R"({"handles":["100","101"],"p1":[0,10],"p2":[1,10]})"}}},
        {"plain rectangular array",
         {{"arrayrect",
           R"({"handles":["100","101"],"rows":2,"cols":1,"rowSpacing":20,"colSpacing":1,"associative":false})"}}},
        {"clipboard", {{"copyclip", R"({"handles":["100","101"]})"}, {"pasteclip", R"({"at":[0,20]})"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        const Handle line = add_line(s, 0, 0, 10, 0);
        const Handle dim = handle_of(run(s, "dimlinear", R"({"object":"100","at":[5,-3]})"));
        ASSERT_EQ(dim.hex(), "101");
        for (const auto& [id, params] : c.commands) run(s, id, params);
        const auto lines = others_of(s, Type::Line, {line});
        const auto dims = others_of(s, Type::Dimension, {dim});
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.size(), dims.size());
        for (std::size_t i = 0; i < dims.size(); ++i) {
            const ent::Dimension d = dimension(s, dims[i]);
            ASSERT_FALSE(d.assoc.empty());
            for (const ent::DimAssoc& a : d.assoc) EXPECT_EQ(a.handle, lines[i]) << a.point;
        }
        // The copy follows its own line; the original stays with its own.
        const ent::Dimension first = dimension(s, dims[0]);
        run(s, "move", R"({"handles":[")" + lines[0].hex() + R"("],"delta":[3,0]})");
        const ent::Dimension moved = dimension(s, dims[0]);
        EXPECT_NEAR(moved.p13.x, first.p13.x + 3, 1e-9);
        EXPECT_NEAR(moved.p14.x, first.p14.x + 3, 1e-9);
        EXPECT_NEAR(dimension(s, dim).p13.x, 0, 1e-9);
        for (const ent::DimAssoc& a : dimension(s, dim).assoc) EXPECT_EQ(a.handle, line);
    }
}

// A dimension copied away from an object it follows, without that object, no longer follows it:
// the copy was saved as bound to the original grid line, and a program that followed the tie put
// its point back there. Copied in place it still lies on the object and keeps the tie; copied with
// one of its two lines (a bay copied beside the last one) it follows the copy of that line alone.
TEST(AssocCopies, ADimensionCopiedWithoutItsObjectsKeepsOnlyTiesItStillLiesOn) {
    struct Case {
        const char* what;
        const char* handles;
        const char* delta;
        std::vector<std::pair<const char*, const char*>> ties;  // point, handle of the copy's ties
    };
    const Case cases[] = {
        {"alone, moved off", R"(["102"])", "[0,20]", {}},
        {"alone, in place", R"(["102"])", "[0,0]", {{"p13", "100"}, {"p14", "101"}}},
        {"with its second line", R"(["101","102"])", "[10,0]", {{"p14", "103"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        add_line(s, 0, 0, 0, 10);
        add_line(s, 10, 0, 10, 10);
        const Handle dim = handle_of(run(s, "dimlinear", R"({"p1":[0,10],"p2":[10,10],"at":[0,12]})"));
        ASSERT_EQ(dimension(s, dim).assoc.size(), 2u);
        run(s, "copy", fmt::format(R"({{"handles":{},"delta":{}}})", c.handles, c.delta));
        const auto copies = others_of(s, Type::Dimension, {dim});
        ASSERT_EQ(copies.size(), 1u);
        std::vector<std::pair<std::string, std::string>> ties;
        for (const ent::DimAssoc& a : dimension(s, copies[0]).assoc) ties.emplace_back(a.point, a.handle.hex());
        EXPECT_EQ(ties, (std::vector<std::pair<std::string, std::string>>(c.ties.begin(), c.ties.end())));
        EXPECT_EQ(dimension(s, dim).assoc.size(), 2u);  // the original keeps both
    }
}

// A block made of a dimension without its line cannot follow the line: every reference of it
// would be dragged back onto that one line. Its contents and what they explode into hold no tie,
// while a dimension taken in with its line still follows the line's piece.
TEST(AssocCopies, BlockContentsKeepNoTieToObjectsOutsideThem) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> commands;  // run in order
        bool withLine;
    };
    const Case cases[] = {
        {"block, dimension alone",
         {{"block", R"({"name":"B","base":[0,0],"handles":["101"],"keep":"delete"})"},
          {"insert", R"({"name":"*B","at":[100,0]})"}},
         false},
        {"block with its line",
         {{"block", R"({"name":"B","base":[0,0],"handles":["100","101"],"keep":"retain"})"},
          {"insert", R"({"name":"*B","at":[100,0]})"}},
         true},
        {"array of the dimension alone, exploded",
         {{"arrayrect", R"({"handles":["101"],"rows":1,"cols":2,"rowSpacing":1,"colSpacing":100})"},
          {"explode", R"({"handles":["105"]})"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        const Handle line = add_line(s, 0, 0, 10, 0);
        const Handle dim = handle_of(run(s, "dimlinear", R"({"object":"100","at":[5,-3]})"));
        for (const auto& [id, params] : c.commands) run(s, id, params);
        for (const auto& [name, block] : (*s.doc())->blocks) {
            for (const auto& e : block->entities) {
                if (const auto* d = e->kind.get_if<Type::Dimension>()) {
                    for (const ent::DimAssoc& a : d->assoc) EXPECT_NE(a.handle, line) << name;
                }
            }
        }
        const auto dims = others_of(s, Type::Dimension, {dim});
        ASSERT_FALSE(dims.empty());
        const auto lines = others_of(s, Type::Line, {line});
        for (Handle h : dims) {
            const ent::Dimension d = dimension(s, h);
            EXPECT_EQ(d.assoc.empty(), !c.withLine);
            for (const ent::DimAssoc& a : d.assoc) EXPECT_EQ(std::vector<Handle>{a.handle}, lines);
        }
    }
}

TEST(AssocCopies, RepointsHatchSourcesAndIntersectionPartners) {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    ent::Hatch h;
    h.associative = true;
    h.loops.push_back(ent::HatchLoop{{}, true, {Handle(0x10), Handle(0x11)}});
    ent::Dimension dim;
    dim.assoc.push_back(ent::DimAssoc{"p13", Handle(0x10), ent::AssocSnap::intersection(Handle(0x11))});
    const Handle hatch = *d.add(brivok_doc::Space::model(), {}, h);
    const Handle copy = *d.add(brivok_doc::Space::model(), {}, dim);
    const Handle lone = *d.add(brivok_doc::Space::model(), {}, ent::Line{});
    const std::vector<assoc::CopyPair> pairs = {
        {Handle(0x10), Handle(0x20)}, {Handle(0x11), Handle(0x21)}, {Handle(0x5), hatch}, {Handle(0x6), copy},
        {Handle(0x7), lone}};
    EXPECT_EQ(assoc::repoint_copies(d, pairs), 2u);
    const auto& loop = d.entity(hatch)->kind.get_if<Type::Hatch>()->loops[0];
    EXPECT_EQ(loop.sources, (std::vector<Handle>{Handle(0x20), Handle(0x21)}));
    const auto& a = d.entity(copy)->kind.get_if<Type::Dimension>()->assoc[0];
    EXPECT_EQ(a.handle, Handle(0x20));
    EXPECT_EQ(a.snap.other, Handle(0x21));
}

// Entities set apart from the drawing keep only whole ties: a hatch loop with one of its objects
// left behind could not be refilled, and a hatch with nothing left to follow is not associative.
TEST(AssocCopies, KeptApartAHatchKeepsWholeLoopsOnly) {
    struct Case {
        const char* what;
        std::vector<Handle> lines;  // the loop's objects taken along
        bool associative;
    };
    const std::vector<Handle> square = {Handle(0x10), Handle(0x11), Handle(0x12), Handle(0x13)};
    const Case cases[] = {
        {"all four sides", square, true},
        {"two of them", {Handle(0x10), Handle(0x11)}, false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ent::Hatch h;
        h.associative = true;
        h.loops.push_back(ent::HatchLoop{{}, true, square});
        std::vector<ent::Entity> list;
        for (Handle l : c.lines) list.push_back(ent::Entity{l, {}, ent::Line{}});
        list.push_back(ent::Entity{Handle(0x20), {}, h});
        assoc::keep_ties_among(list);
        const auto& kept = *list.back().kind.get_if<Type::Hatch>();
        EXPECT_EQ(kept.associative, c.associative);
        EXPECT_EQ(kept.loops[0].sources, c.associative ? square : std::vector<Handle>{});
    }
}

// An object clips one viewport: a clipped viewport copied with its boundary is clipped by the
// copy, one copied alone by a copy of the boundary made with it, and the original keeps its own
// boundary either way.
TEST(AssocCopies, ACopiedViewportIsNeverClippedByAnotherViewportsBoundary) {
    Session s = session();
    run(s, "layout.set", R"({"name":"Layout1"})");
    const Handle circle = handle_of(run(s, "circle", R"({"center":[3,3],"radius":1})"));
    const Handle vp = *Handle::parse_hex(run(s, "mview", R"({"option":"object","object":")" + circle.hex() + "\"}")
                                             .at("viewport")
                                             .get<std::string>());
    auto clip_of = [&](Handle h) { return (*s.doc())->entity(h)->kind.get_if<Type::Viewport>()->clip; };
    auto copies = [&](const std::string& handles) {
        const Json made = run(s, "copy", R"({"handles":[)" + handles + R"(],"delta":[4,0]})");
        std::vector<Handle> out;
        for (const Json& h : made.at("handles")) out.push_back(*Handle::parse_hex(h.get<std::string>()));
        return out;
    };
    const auto both = copies("\"" + circle.hex() + "\",\"" + vp.hex() + "\"");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(clip_of(both[1]), both[0]);
    const auto alone = copies("\"" + vp.hex() + "\"");
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_EQ(clip_of(alone[0]), alone[1]);
    EXPECT_NE(clip_of(alone[0]), circle);
    EXPECT_NE(clip_of(alone[0]), both[0]);
    EXPECT_EQ(clip_of(vp), circle);
}
