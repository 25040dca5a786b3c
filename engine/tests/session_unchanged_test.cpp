// A command that changes nothing records no undo step and leaves the document as modified or
// unmodified as it was, whichever family it comes from and however it took the drawing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "doc/drawing.hpp"
#include "engine/command.hpp"
#include "engine/sample.hpp"
#include "engine/session.hpp"

using namespace brivok_engine;

namespace {

Session fresh() { return Session::create(); }

Session bracket() {
    Session s = Session::empty();
    s.open_drawing(std::make_shared<const brivok_doc::Drawing>(brivok_engine::sample::bracket()), "bracket",
                   std::nullopt);
    return s;
}

Session bracket_selected() {
    Session s = bracket();
    s.set_selection((*s.doc())->model.handles());
    return s;
}

struct Kept {
    std::uint64_t uid;
    DrawingPtr drawing;
    std::size_t depth;
    bool modified;
};

Kept keep(const Session& s) {
    const DocState& d = s.document(s.active_index());
    return {d.uid(), d.current, d.undo_depth(), d.modified()};
}

const DocState* find(const Session& s, std::uint64_t uid) {
    for (std::size_t i = 0; i < s.document_count(); ++i) {
        if (s.document(i).uid() == uid) return &s.document(i);
    }
    return nullptr;
}

// After a command: when the drawing holds what it held before, it is the very drawing it was, no
// step was recorded and the document is as modified as it was.
void expect_untouched_when_unchanged(const Session& s, const Kept& k, std::string_view what) {
    const DocState* d = find(s, k.uid);
    if (d == nullptr || !brivok_doc::same_content(*k.drawing, *d->current)) return;
    EXPECT_TRUE(d->current == k.drawing) << what;
    EXPECT_EQ(d->undo_depth(), k.depth) << what;
    EXPECT_EQ(d->modified(), k.modified) << what;
}

}  // namespace

TEST(Unchanged, EveryCommandThatRunsWithoutInput) {
    const std::pair<const char*, std::function<Session()>> starts[] = {
        {"new drawing", fresh}, {"sample drawing", bracket}, {"sample drawing, all selected", bracket_selected}};
    for (const auto& [name, make] : starts) {
        std::size_t ran = 0;
        for (const CommandSpec& spec : cmd::table().specs()) {
            if (spec.run == nullptr) continue;
            Session s = make();
            const Kept k = keep(s);
            if (s.execute(spec.id, Json::object())) ++ran;
            expect_untouched_when_unchanged(s, k, std::string(name) + ": " + std::string(spec.id));
        }
        EXPECT_GT(ran, 0u) << name;
    }
}

TEST(Unchanged, CommandsThatRewriteWhatIsThere) {
    // Each command takes the drawing for writing and puts back what was there.
    Session s = fresh();
    ASSERT_TRUE(s.execute("line", Json::parse(R"({"points":[[0,0],[10,0]]})")));
    ASSERT_TRUE(s.execute("dimlinear", Json::parse(R"({"p1":[0,0],"p2":[10,0],"at":[5,3]})")));
    ASSERT_TRUE(s.execute("layout.set", Json::parse(R"({"name":"Layout1"})")));
    auto made = s.execute("mview", Json::object());
    ASSERT_TRUE(made) << made.error().text();
    const Json viewport = {{"handle", made->at("viewports").at(0)}};
    DocState& doc = **s.state();
    doc.saved = doc.current;
    const auto insbase = doc.current->header.point("INSBASE").value_or(brivok_geom::Vec3{});
    const std::pair<const char*, Json> cases[] = {
        {"flatten", Json::parse(R"({"handles":["100"]})")},
        {"dimbreak", Json::parse(R"({"handles":["101"],"mode":"remove"})")},
        {"base", Json{{"at", Json::array({insbase.x, insbase.y})}}},
        {"setvar", Json::parse(R"({"name":"MIRRTEXT","value":0})")},
        {"move", Json::parse(R"({"handles":["100"],"delta":[0,0]})")},
        {"viewport.set", viewport},
        {"vplayer", viewport},
    };
    for (const auto& [id, params] : cases) {
        const Kept k = keep(s);
        auto r = s.execute(id, params);
        EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().text());
        EXPECT_TRUE(doc.current == k.drawing) << id;
        EXPECT_EQ(doc.undo_depth(), k.depth) << id;
        EXPECT_FALSE(doc.modified()) << id;
    }
    // A typed command undone to its start inside the command.
    ASSERT_TRUE(s.execute("layout.set", Json::parse(R"({"name":"Model"})")));
    const Kept k = keep(s);
    ASSERT_TRUE(s.script("lengthen\nde\n2\n9.5,0\n"));
    EXPECT_FALSE(brivok_doc::same_content(*k.drawing, *doc.current));  // lengthened while it runs
    ASSERT_TRUE(s.script("u\n\n"));
    EXPECT_TRUE(doc.current == k.drawing);
    EXPECT_EQ(doc.undo_depth(), k.depth);
    EXPECT_FALSE(doc.modified());
}

TEST(Unchanged, TypedDrawingUndoneToItsStart) {
    // The object was added and removed again: only handles were spent, and that is no change.
    const char* const scripts[] = {"line\n0,0\n10,0\nu\n\n", "pline\n0,0\n10,0\n20,5\nu\nu\n\n",
                                   "3dpoly\n0,0,0\n10,0,2\nu\n\n"};
    for (const char* script : scripts) {
        Session s = fresh();
        ASSERT_TRUE(s.execute("circle", Json::parse(R"({"center":[50,50],"radius":1})")));
        DocState& doc = **s.state();
        doc.saved = doc.current;
        const Kept k = keep(s);
        ASSERT_TRUE(s.script(script)) << script;
        EXPECT_TRUE(doc.current == k.drawing) << script;
        EXPECT_EQ(doc.undo_depth(), k.depth) << script;
        EXPECT_FALSE(doc.modified()) << script;
        // U then takes back the circle, the command before.
        ASSERT_TRUE(s.script("u\n")) << script;
        EXPECT_EQ(doc.current->model.len(), 0u) << script;
    }
}

TEST(Unchanged, AuditKeepsAHandleCounterItMoved) {
    Session s = fresh();
    ASSERT_TRUE(s.execute("line", Json::parse(R"({"points":[[0,0],[10,0]]})")));
    DocState& doc = **s.state();
    auto low = std::make_shared<brivok_doc::Drawing>(*doc.current);
    low->next_handle = brivok_doc::HandleCounter(brivok_doc::HandleCounter::kFirst);
    doc.current = low;
    ASSERT_TRUE(s.execute("audit", Json::parse(R"({"fix":true})")));
    EXPECT_GT(doc.current->next_handle.next(), 0x100u);
}
