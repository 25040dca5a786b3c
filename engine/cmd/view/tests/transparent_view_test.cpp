// Views changed while another typed command waits (a transparent zoom or pan) are no part of that
// command's undo step: undone or redone, the step leaves the view where the user put it, in model
// space, through a layout viewport (where the view is drawing data) and on paper. And the views
// that zoom previous goes back to, through locked and unlocked viewports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/view/tests/support.hpp"
#include "engine/doc_state.hpp"
#include "engine/session.hpp"

namespace brivok_engine::test {
namespace {

std::expected<Json, EngineError> tv_run(Session& s, std::string_view id, std::string_view params = "{}") {
    return s.execute(id, brivok_doc::json::parse(params).value());
}

DocState& tv_doc(Session& s) { return **s.state(); }

enum class Where { Model, Viewport, LockedViewport, Paper };

// A full session with two crossing lines where commands act: model space, model space through a
// layout viewport (display-locked or not), or a layout's paper.
Session tv_session(Where where, Handle& first_line) {
    Session s = Session::create();
    if (where != Where::Model) {
        EXPECT_TRUE(tv_run(s, "layout.set", R"({"name":"Layout1"})"));
        auto made = tv_run(s, "mview", R"({"count":1,"p1":[1,1],"p2":[9,7]})");
        EXPECT_TRUE(made);
        const std::string vp = (*made)["viewports"][0].get<std::string>();
        if (where == Where::LockedViewport) {
            EXPECT_TRUE(tv_run(s, "mview", R"({"option":"lock","locked":true,"handles":[")" + vp + R"("]})"));
        }
        if (where != Where::Paper) {
            EXPECT_TRUE(tv_run(s, "mspace", R"({"handle":")" + vp + R"("})"));
        }
    }
    auto line = tv_run(s, "line", R"({"points":[[0,0],[10,0]]})");
    EXPECT_TRUE(line);
    first_line = Handle::parse_hex((*line)["handles"][0].get<std::string>()).value();
    EXPECT_TRUE(tv_run(s, "line", R"({"points":[[5,-5],[5,5]]})"));
    EXPECT_TRUE(tv_run(s, "zoom", R"({"mode":"center","center":[5,0],"height":30})"));
    return s;
}

void tv_type(Session& s, const std::vector<const char*>& lines) {
    for (const char* l : lines) {
        if (std::string_view(l) == "<esc>") {
            EXPECT_TRUE(s.input(Input::escape()));
        } else {
            EXPECT_TRUE(s.cmdline(l)) << l << ": " << (s.refusal() ? *s.refusal() : std::string());
        }
    }
}

// The outer command's input around the place where the view changes ("*").
struct Outer {
    const char* name;
    std::vector<const char*> lines;
    bool select_first;  // the first line is selected beforehand
};

// Typed view changes made while the outer command waits.
struct Change {
    const char* name;
    std::vector<const char*> lines;
};

const Outer kOuters[] = {
    {"line", {"line", "0,0", "*", "10,10", ""}, false},
    {"line cancelled", {"line", "0,0", "*", "10,10", "<esc>"}, false},
    {"pline", {"pline", "0,0", "*", "10,10", "12,0", ""}, false},
    {"move", {"move", "0,0", "*", "3,3"}, true},
    {"copy", {"copy", "0,0", "*", "3,3", ""}, true},
    {"trim", {"trim", "8,0", "*", "2,0", ""}, false},
    {"trim cancelled", {"trim", "8,0", "*", "<esc>"}, false},
    {"dimlinear", {"dimlinear", "0,0", "*", "10,0", "5,3"}, false},
};

const Change kChanges[] = {
    {"zoom 2x", {"'zoom", "2x"}},
    {"zoom window", {"'zoom", "w", "1,1", "4,3"}},
    {"zoom center", {"'zoom", "c", "3,3", "5"}},
    {"zoom extents", {"'zoom", "e"}},
    {"zoom all", {"'zoom", "a"}},
    {"zoom scale", {"'zoom", "s", "0.5x"}},
    {"zoom dynamic", {"'zoom", "d", "2,2", ""}},
    {"zoom in", {"'zoom.in"}},
    {"pan", {"'pan", "0,0", "2,1"}},
    {"pan right", {"'pan.right"}},
};

TEST(TransparentView, TheWaitingCommandsStepHoldsItsOwnEditsOnly) {
    for (Where where : {Where::Model, Where::Viewport, Where::LockedViewport, Where::Paper}) {
        for (const Outer& outer : kOuters) {
            for (const Change& change : kChanges) {
                SCOPED_TRACE(std::string(outer.name) + " / " + change.name + " / " +
                             std::to_string(static_cast<int>(where)));
                Handle line;
                Session s = tv_session(where, line);
                DocState& doc = tv_doc(s);
                if (outer.select_first) s.set_selection({line});
                const std::size_t depth = doc.undo_depth();
                const DrawingPtr start = doc.current;
                const View first = doc.view();
                for (const char* l : outer.lines) {
                    if (std::string_view(l) == "*") {
                        tv_type(s, change.lines);
                    } else {
                        tv_type(s, {l});
                    }
                }
                ASSERT_FALSE(s.active_prompt().text.starts_with("Specify")) << prompt(s);
                const View left = doc.view();
                ASSERT_NE(left, first);
                const DrawingPtr made = doc.current;
                ASSERT_EQ(doc.undo_depth(), depth + 1);

                ASSERT_TRUE(tv_run(s, "u"));
                EXPECT_EQ(doc.view(), left);
                EXPECT_TRUE(brivok_doc::same_content(*doc.with_viewport_view(start), *doc.current));
                ASSERT_TRUE(tv_run(s, "redo"));
                EXPECT_EQ(doc.view(), left);
                EXPECT_TRUE(brivok_doc::same_content(*made, *doc.current));

                // Going back gives the view the command began with.
                ASSERT_TRUE(tv_run(s, "zoom", R"({"mode":"previous"})"));
                if (change.name != std::string_view("zoom dynamic")) {
                    expect_view(doc.view(), first.center, first.height, 1e-9, 1e-9);
                }
            }
        }
    }
}


// A view change is all that a waiting command ended with nothing made holds: no step. A zoom
// given as a call while the command waits, and a zoom back to the previous view, are the same.
TEST(TransparentView, OnlyAViewChangeRecordsNoStep) {
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        bool made;
    };
    const Case cases[] = {
        {"zoom, then cancelled", {"line", "'zoom", "2x", "<esc>"}, false},
        {"zoom previous, then ended", {"line", "0,0", "'zoom", "p", ""}, false},
        {"call, then a line", {"line", "0,0", "call", "10,10", ""}, true},
        {"zoom previous, then a line", {"line", "0,0", "'zoom", "p", "10,10", ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle line;
        Session s = tv_session(Where::Viewport, line);
        DocState& doc = tv_doc(s);
        const std::size_t depth = doc.undo_depth();
        for (const char* l : c.lines) {
            if (std::string_view(l) == "call") {
                ASSERT_TRUE(tv_run(s, "zoom", R"({"mode":"in"})"));
            } else {
                tv_type(s, {l});
            }
        }
        const View left = doc.view();
        EXPECT_NE(left, (View{{5, 0}, 30}));
        ASSERT_EQ(doc.undo_depth(), depth + (c.made ? 1 : 0));
        if (c.made) {
            ASSERT_TRUE(tv_run(s, "u"));
            EXPECT_EQ(doc.view(), left);
            ASSERT_TRUE(tv_run(s, "redo"));
            EXPECT_EQ(doc.view(), left);
        }
    }
}


// Through a display-locked viewport a zoom moves the paper view, so the view it replaced is the
// paper's previous view, to go back to from paper space or from the viewport alike; through an
// unlocked one it is the viewport's own.
TEST(TransparentView, PreviousViewsThroughALockedViewportAreThePapers) {
    struct Case {
        const char* name;
        Where where;
        const char* zoom_in;     // where the zoom is made: "mspace" or "pspace"
        const char* back_in;     // where zoom previous is asked for
        bool goes_back;
    };
    const Case cases[] = {
        {"locked, zoomed in the viewport, back on paper", Where::LockedViewport, "mspace", "pspace", true},
        {"locked, zoomed on paper, back in the viewport", Where::LockedViewport, "pspace", "mspace", true},
        {"locked, zoomed and back in the viewport", Where::LockedViewport, "mspace", "mspace", true},
        {"unlocked, zoomed in the viewport, back on paper", Where::Viewport, "mspace", "pspace", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle line;
        Session s = tv_session(c.where, line);
        DocState& doc = tv_doc(s);
        // Forget the set-up's zooms.
        while (doc.last_previous_view()) (void)doc.pop_previous_view();
        ASSERT_TRUE(tv_run(s, "pspace"));
        const View paper = doc.view();
        ASSERT_TRUE(tv_run(s, c.zoom_in));
        ASSERT_TRUE(tv_run(s, "zoom", R"({"mode":"in"})"));
        ASSERT_TRUE(tv_run(s, c.back_in));
        auto back = tv_run(s, "zoom", R"({"mode":"previous"})");
        ASSERT_TRUE(back);
        if (c.goes_back) {
            EXPECT_TRUE(back->is_null()) << back->dump();
            ASSERT_TRUE(tv_run(s, "pspace"));
            expect_view(doc.view(), paper.center, paper.height, 1e-9, 1e-9);
        } else {
            EXPECT_EQ(*back, (Json{{"message", "No previous view saved."}}));
        }
    }
}


// A view changed after a step was made is no part of that step either: undoing or redoing it
// keeps the view shown, while a step that moved the view itself (a named view given back with
// its layer snapshot) still takes its view back.
TEST(TransparentView, UndoAfterAZoomKeepsTheViewShown) {
    struct Case {
        const char* name;
        std::vector<const char*> step;  // typed; "json:" a call, "select" the first line selected
        bool moves_view;
    };
    const Case cases[] = {
        {"a line by a call", {"json:line"}, false},
        {"a typed line", {"line", "0,0", "4,4", ""}, false},
        {"a typed move", {"select", "move", "0,0", "2,2"}, false},
        {"a named view with its layers", {"json:restore"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle line;
        Session s = tv_session(Where::Viewport, line);
        DocState& doc = tv_doc(s);
        ASSERT_TRUE(tv_run(s, "layer.new", R"({"name":"Other"})"));
        ASSERT_TRUE(tv_run(s, "view", R"({"option":"save","name":"Near","layerSnapshot":true})"));
        ASSERT_TRUE(tv_run(s, "zoom", R"({"mode":"center","center":[50,50],"height":80})"));
        ASSERT_TRUE(tv_run(s, "layer.set", R"({"name":"Other","on":false})"));
        const std::size_t depth = doc.undo_depth();
        const View start = doc.view();
        for (const char* l : c.step) {
            if (std::string_view(l) == "json:line") {
                ASSERT_TRUE(tv_run(s, "line", R"({"points":[[1,1],[2,3]]})"));
            } else if (std::string_view(l) == "select") {
                s.set_selection({line});
            } else if (std::string_view(l) == "json:restore") {
                ASSERT_TRUE(tv_run(s, "view", R"({"option":"restore","name":"Near"})"));
            } else {
                tv_type(s, {l});
            }
        }
        ASSERT_EQ(doc.undo_depth(), depth + 1);
        ASSERT_TRUE(tv_run(s, "zoom", R"({"mode":"in"})"));
        ASSERT_TRUE(tv_run(s, "pan", R"({"delta":[1,2]})"));
        const View moved = doc.view();
        ASSERT_TRUE(tv_run(s, "u"));
        if (c.moves_view) {
            SCOPED_TRACE("undone");
            expect_view(doc.view(), start.center, start.height);
        } else {
            EXPECT_EQ(doc.view(), moved);
        }
        ASSERT_TRUE(tv_run(s, "zoom", R"({"mode":"out"})"));
        const View out = doc.view();
        ASSERT_TRUE(tv_run(s, "redo"));
        if (c.moves_view) {
            // Redone, it gives back the state its undo left, with the view shown then.
            SCOPED_TRACE("redone");
            expect_view(doc.view(), moved.center, moved.height);
        } else {
            EXPECT_EQ(doc.view(), out);
        }
        ASSERT_TRUE(tv_run(s, "u"));
        ASSERT_EQ(doc.undo_depth(), depth);
    }
}


// A dynamic zoom through a locked viewport adds one previous view, the one from before it.
TEST(TransparentView, DynamicZoomThroughALockedViewportAddsOnePreviousView) {
    Handle line;
    Session s = tv_session(Where::LockedViewport, line);
    DocState& doc = tv_doc(s);
    const std::size_t kept = doc.previous_views().size();
    const View before = doc.view();
    tv_type(s, {"zoom", "d", "2,2", ""});
    EXPECT_EQ(doc.previous_views().size(), kept + 1);
    ASSERT_TRUE(tv_run(s, "zoom", R"({"mode":"previous"})"));
    expect_view(doc.view(), before.center, before.height);
}

// Undone from paper space, or through another viewport, a step keeps what a zoomed viewport shows.
TEST(TransparentView, UndoOnPaperKeepsAZoomedViewportsView) {
    Handle line;
    Session s = tv_session(Where::Viewport, line);
    DocState& doc = tv_doc(s);
    const Handle vp = *doc.viewport;
    auto shown = [&] {
        auto e = doc.current->space(brivok_doc::Space::paper("Layout1"))->get(vp);
        const auto* rec = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>();
        return View{rec->viewCenter, rec->viewHeight};
    };
    ASSERT_TRUE(tv_run(s, "line", R"({"points":[[1,1],[2,3]]})"));
    ASSERT_TRUE(tv_run(s, "zoom", R"({"mode":"in"})"));
    const View zoomed = shown();
    ASSERT_TRUE(tv_run(s, "pspace"));
    ASSERT_TRUE(tv_run(s, "u"));
    EXPECT_EQ(shown(), zoomed);
    ASSERT_TRUE(tv_run(s, "redo"));
    EXPECT_EQ(shown(), zoomed);
}

}  // namespace
}  // namespace brivok_engine::test
