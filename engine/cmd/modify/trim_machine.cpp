// The typed face of TRIM and EXTEND: objects picked one by one, by fence or by crossing window
// until Enter, with the choice of edges, the mode, the implied edge extension, erasing (TRIM) and
// an Undo of the command's own steps.
#include <algorithm>
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/trimextend.hpp"
#include "engine/doc_state.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::trimextend {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = modify::msg;

// Pick is the resting stage: each other stage is entered from it by a keyword, by a missed pick
// (Crossing) or by an answer of Standard to Mode (Edges), and ends by going back to it. Only Pick
// takes Enter as the end of the command.
enum class Stage : std::uint8_t { Pick, Edges, Fence, Crossing, Mode, Project, Edge, Erase };

// A header variable as an integer; none when absent, not an integer or without a document.
std::optional<std::int64_t> header_int(const Session& session, std::string_view name) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    const auto* v = (*doc)->header.get(name);
    return v != nullptr ? v->as_i64() : std::nullopt;
}

// Drops the handles or other value of a success, so that operations with different results all
// give `step` the same answer: nothing means it worked.
template <class T>
std::optional<EngineError> failure_of(const std::expected<T, EngineError>& r) {
    return r ? std::nullopt : std::optional<EngineError>(r.error());
}

// An absent variable counts as 1, so a drawing that holds no TRIMEXTENDMODE starts in Quick. Any
// integer but 0 is Quick too.
bool quick_mode(const Session& s) { return header_int(s, "TRIMEXTENDMODE").value_or(1) != 0; }
bool edge_extend(const Session& s) { return header_int(s, "EDGEMODE").value_or(0) != 0; }
std::int64_t proj_mode(const Session& s) { return header_int(s, "PROJMODE").value_or(1); }

// One machine for both commands, told apart by `extend_`. `stage_` decides what `prompt` asks and
// how `input` reads the reply; whatever changes objects goes through `step` or `erase`, which
// record what `undo` needs.
class TrimM final : public Interactive {
public:
    explicit TrimM(bool extend) : extend_(extend) {}

    std::string name() const override { return extend_ ? "EXTEND" : "TRIM"; }

    Prompt prompt(const Session& session) const override {
        const Accept pick{.point = true, .enter = true};
        const Accept select{.point = true, .select = true, .enter = true};
        const Accept answer{.text = true, .enter = true};
        switch (stage_) {
            case Stage::Pick: {
                std::vector<std::string> kw = {extend_ ? "Boundary edges" : "cuTting edges", "Fence", "Crossing", "mOde",
                                               "Project"};
                // Edge is offered in Standard alone, because `opts` passes the implied extension
                // over in Quick and the setting would have no effect there.
                if (!quick_mode(session)) kw.emplace_back("Edge");
                if (!extend_) kw.emplace_back("eRase");
                kw.emplace_back("Undo");
                return Prompt(std::string(extend_ ? msg::kPickToExtend : msg::kPickToTrim), pick).kw(std::move(kw));
            }
            case Stage::Edges:
                return Prompt(std::string(msg::kSelectObjectsOr), select).with_default(std::string(msg::kSelectAll));
            case Stage::Fence: {
                // With no point yet there is nothing to go on from: `back()` below needs a
                // non-empty fence. Undo of the only point leads here again.
                if (fence_.empty()) return Prompt(std::string(msg::kFirstFencePoint), pick);
                Prompt p = Prompt(std::string(msg::kNextFencePoint), pick).kw({"Undo"});
                p.base = fence_.back();
                return p;
            }
            case Stage::Crossing:
                return Prompt(std::string(corner_ ? msg::kOppositeCorner : msg::kFirstCorner), pick);
            case Stage::Mode:
                return Prompt(std::string(extend_ ? msg::kExtendModeOption : msg::kTrimModeOption), answer)
                    .kw({"Quick", "Standard"})
                    .with_default(quick_mode(session) ? "Quick" : "Standard");
            case Stage::Project: {
                // Only 0 and 2 have names of their own; 1, an absent variable and any other
                // integer are shown as Ucs.
                const std::int64_t p = proj_mode(session);
                return Prompt(std::string(msg::kProjectionOption), answer)
                    .kw({"None", "Ucs", "View"})
                    .with_default(p == 0 ? "None" : p == 2 ? "View" : "Ucs");
            }
            case Stage::Edge:
                return Prompt(std::string(msg::kEdgeExtensionOption), answer)
                    .kw({"Extend", "No extend"})
                    .with_default(edge_extend(session) ? "Extend" : "No extend");
            case Stage::Erase:
                return Prompt(std::string(msg::kSelectToEraseOr), select).with_default(std::string(msg::kExit));
        }
        return Prompt();
    }

    StepResult begin(Session& session) override {
        session.set_selection({});
        const std::int64_t p = proj_mode(session);
        session.echo(msg::trim_settings(p == 0 ? "None" : p == 2 ? "View" : "UCS", edge_extend(session) ? "Extend" : "None",
                                         quick_mode(session) ? "Quick" : "Standard"));
        // Standard asks for the edges before the first pick; Quick goes straight to picking with
        // `edges_` absent, so every visible entity serves.
        if (!quick_mode(session)) select_edges(session);
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        // A bare point and a pick on an object are read alike, by their position; `pick_input`
        // looks for the object itself.
        const bool point = in.is(Input::Kind::Point) || in.is(Input::Kind::Pick);
        const bool enter = in.is(Input::Kind::Enter);
        switch (stage_) {
            case Stage::Pick: return pick_input(session, in, point, enter);
            case Stage::Edges:
            case Stage::Erase:
                if (in.is(Input::Kind::Handles)) {
                    for (Handle h : in.handle_list()) {
                        // A handle selected twice is kept once, at its first place, so the lists
                        // of edges and of objects to erase hold no duplicates.
                        if (std::find(chosen_.begin(), chosen_.end(), h) == chosen_.end()) chosen_.push_back(h);
                    }
                    session.mirror_selection(chosen_);
                } else if (enter) {
                    session.set_selection({});
                    if (stage_ == Stage::Erase) return erase(session);
                    // Enter with nothing chosen must leave `edges_` absent, which means every
                    // visible entity. Storing the empty list instead would mean no edges at all.
                    edges_.reset();
                    if (!chosen_.empty()) edges_ = chosen_;
                    stage_ = Stage::Pick;
                }
                return Step::Continue;
            case Stage::Fence:
                if (point) {
                    fence_.push_back(in.where());
                } else if (in.is_keyword("Undo")) {
                    if (!fence_.empty()) fence_.pop_back();
                } else if (enter) {
                    // Set before the operation runs, so the machine is back at picking whether it
                    // succeeds, fails or, with fewer than two points, is not run.
                    stage_ = Stage::Pick;
                    if (fence_.size() >= 2) {
                        const std::vector<Vec2> points = std::move(fence_);
                        // The whole fence is one step: however many objects it changes, a single
                        // Undo takes them all back. `step` calls the lambda before it returns, so
                        // capturing locals by reference holds.
                        step(session, [&](EdgeOpts& o, bool quick) {
                            return failure_of(fence(session, points, extend_, o, quick));
                        });
                    }
                }
                return Step::Continue;
            case Stage::Crossing:
                if (point && !corner_) {
                    corner_ = in.where();
                } else if (point) {
                    stage_ = Stage::Pick;
                    // `corner_` keeps its value after the window is done. That does no harm, since
                    // both ways into Crossing set or clear it first.
                    const Vec2 first = *corner_;
                    step(session, [&](EdgeOpts& o, bool quick) {
                        return failure_of(crossing(session, first, in.where(), extend_, o, quick));
                    });
                } else if (enter) {
                    stage_ = Stage::Pick;
                }
                return Step::Continue;
            case Stage::Mode:
            case Stage::Project:
            case Stage::Edge: return option(session, in);
        }
        return Step::Continue;
    }

    void preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (stage_ == Stage::Fence && !fence_.empty()) {
            for (std::size_t i = 0; i < fence_.size(); ++i) {
                // Joins each point to the next and the last one to the cursor: with points A and B
                // the lines are A to B and B to the cursor.
                const Vec2 to = i + 1 < fence_.size() ? fence_[i + 1] : cursor;
                out.emplace_back(ent::Line{fence_[i].to3(), to.to3()});
            }
        } else if (stage_ == Stage::Crossing && corner_) {
            const Vec2 c = *corner_;
            ent::LwPolyline box;
            // The corners run round the box, not across it: from (0, 0) with the cursor at (4, 3)
            // they are (0, 0), (4, 0), (4, 3), (0, 3).
            box.vertices = {{c}, {{cursor.x, c.y}}, {cursor}, {{c.x, cursor.y}}};
            box.closed = true;
            out.emplace_back(std::move(box));
        }
    }

private:
    // Built afresh for each step, so a change of mode or edge setting takes effect at the next
    // pick. In Quick the edges are used as drawn, whatever EDGEMODE holds.
    EdgeOpts opts(const Session& session) const {
        const bool quick = quick_mode(session);
        return EdgeOpts{edges_, !quick && edge_extend(session)};
    }

    // Leaves `edges_` alone: the earlier choice stands until Enter in the Edges stage replaces it.
    void select_edges(Session& session) {
        session.echo(std::string(extend_ ? msg::kSelectBoundaryEdges : msg::kSelectCuttingEdges));
        session.set_selection({});
        chosen_.clear();
        stage_ = Stage::Edges;
    }

    // Runs one operation, keeping the drawing from before it for Undo when it changed anything; a
    // failure is told and the machine goes on. Edges it trimmed are chosen as their pieces.
    template <class F>
    void step(Session& session, F&& operation) {
        auto state = session.state();
        if (!state) {
            session.echo(state.error().text());
            return;
        }
        // Holds on to the drawing from before the operation, both to put it back on failure and to
        // tell afterwards whether anything changed.
        DrawingPtr before = (*state)->current;
        // The operation gets these options by reference and may rewrite the edge list. The
        // rewritten list reaches `edges_` only when the drawing changed, so after a failure the
        // chosen edges still match the restored drawing.
        EdgeOpts o = opts(session);
        const std::optional<EngineError> failed = operation(o, quick_mode(session));
        DocState& doc = **session.state();
        if (failed) {
            // A failed operation leaves the drawing as it was, whatever it had begun.
            doc.current = std::move(before);
            session.echo(failed->text());
        } else if (doc.current != before) {
            // Must come before the next line: it records `edges_` as it was and copies `o.edges`
            // before that is moved away. A success that changed nothing is not recorded, so each
            // Undo takes back a visible step.
            history_.push_back({std::move(before), edges_, o.edges});
            edges_ = std::move(o.edges);
        }
    }

    StepResult pick_input(Session& session, const Input& in, bool point, bool enter) {
        if (enter) return Step::Done;
        if (point) {
            // A pick that hits an object works on it at that point. A miss is no error: the point
            // becomes the first corner of a crossing window, and the next point closes it.
            if (auto h = curves::pick_at(session, in.where())) {
                const Vec2 p = in.where();
                step(session, [&](EdgeOpts& o, bool quick) {
                    return failure_of(apply(session, *h, p, extend_, o, quick));
                });
            } else {
                corner_ = in.where();
                stage_ = Stage::Crossing;
            }
            return Step::Continue;
        }
        if (in.is_keyword("cuTting edges") || in.is_keyword("Boundary edges")) {
            select_edges(session);
        } else if (in.is_keyword("Fence")) {
            // A fence ended by Enter after a single point leaves that point behind; without
            // clearing, the new fence would start from it.
            fence_.clear();
            stage_ = Stage::Fence;
        } else if (in.is_keyword("Crossing")) {
            // Without this a corner left from an earlier window would be taken as the first, and
            // the next point would close the window at once.
            corner_.reset();
            stage_ = Stage::Crossing;
        } else if (in.is_keyword("mOde")) {
            stage_ = Stage::Mode;
        } else if (in.is_keyword("Project")) {
            stage_ = Stage::Project;
        } else if (in.is_keyword("Edge")) {
            stage_ = Stage::Edge;
        } else if (in.is_keyword("eRase") && !extend_) {
            session.set_selection({});
            chosen_.clear();
            stage_ = Stage::Erase;
        } else if (in.is_keyword("Undo")) {
            return undo(session);
        }
        return Step::Continue;
    }

    StepResult undo(Session& session) {
        if (history_.empty()) {
            session.echo(std::string(kit::msg::kNothingToUndo));
            return Step::Continue;
        }
        auto state = session.state();
        if (!state) return std::unexpected(state.error());
        // The drawing goes back; the settings chosen since stay.
        auto header = (*state)->current->header;
        // Taken out whole before `pop_back` destroys the entry; its drawing and edges are used
        // below.
        Undone last = std::move(history_.back());
        history_.pop_back();
        (*state)->current = std::move(last.drawing);
        // The edges the step trimmed are chosen as they were, unless others were chosen since.
        if (edges_ == last.edges_after) edges_ = std::move(last.edges_before);
        // Example: trim, switch to Standard, Undo. The restored drawing holds the old
        // TRIMEXTENDMODE, so the header saved above is written back and Standard stays. With equal
        // headers nothing is written.
        if (!((*state)->current->header == header)) {
            auto drawing = session.doc_mut();
            if (!drawing) return std::unexpected(drawing.error());
            (*drawing)->header = std::move(header);
        }
        return Step::Continue;
    }

    // Objects on locked layers stay; nothing erased leaves the drawing as it was.
    StepResult erase(Session& session) {
        auto access = modify::internal::DrawingAccess::of(session);
        if (!access) return std::unexpected(access.error());
        DrawingPtr before = (*session.state())->current;
        modify::internal::LockTest locks;
        for (Handle h : chosen_) {
            // A handle that no longer names an entity is passed over like one on a locked layer,
            // and the rest are still erased.
            const auto e = access->read().entity(h);
            if (!e || locks.locked(access->read(), e->common.layer)) continue;
            (void)access->write().remove_entity(h);
        }
        // All objects erased together make one Undo step. The edges are the same before and after,
        // so undoing it leaves the choice of edges as it is.
        if ((*session.state())->current != before) history_.push_back({std::move(before), edges_, edges_});
        stage_ = Stage::Pick;
        return Step::Continue;
    }

    // Answers the Mode, Project and Edge questions. Only the first letter counts, in either case:
    // "q", "Quick" and "QX" all choose Quick. The setting is not entered in `history_`, so the
    // command's Undo does not take it back.
    StepResult option(Session& session, const Input& in) {
        std::string answer;
        if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
            answer = brivok_base::ascii::lower(brivok_base::ascii::trim(in.str()));
        } else if (!in.is(Input::Kind::Enter)) {
            // Other input, such as a point, is ignored and the question stays open.
            return Step::Continue;
        }
        std::string_view name;
        std::int64_t value = 0;
        if (stage_ == Stage::Mode) {
            name = "TRIMEXTENDMODE";
            // Enter, or text that is blank once trimmed, keeps the mode in force; -1 marks an
            // answer that matches no choice.
            value = answer.empty() ? (quick_mode(session) ? 1 : 0) : answer[0] == 'q' ? 1 : answer[0] == 's' ? 0 : -1;
        } else if (stage_ == Stage::Project) {
            name = "PROJMODE";
            value = answer.empty()       ? proj_mode(session)
                    : answer[0] == 'n' ? 0
                    : answer[0] == 'u' ? 1
                    : answer[0] == 'v' ? 2
                                       : -1;
        } else {
            name = "EDGEMODE";
            value = answer.empty() ? (edge_extend(session) ? 1 : 0) : answer[0] == 'e' ? 1 : answer[0] == 'n' ? 0 : -1;
        }
        // The test for an empty answer matters for PROJMODE: Enter gives back the stored integer,
        // which may itself be negative and must not be taken for the -1 of a bad answer. On
        // refusal `stage_` is unchanged.
        if (value < 0 && !answer.empty()) return std::unexpected(kit::message(msg::kInvalidOptionKeyword));
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        // Written only when not stored so already, so that an answer that changes nothing leaves
        // the drawing as it was.
        const auto* held = (*doc)->header.get(name);
        // Also true when the variable is absent or not held as an integer, so Enter at such a
        // question stores the default shown, for instance TRIMEXTENDMODE 1.
        if (held == nullptr || held->if_int() == nullptr || *held->if_int() != value) {
            auto drawing = session.doc_mut();
            if (!drawing) return std::unexpected(drawing.error());
            (*drawing)->header.set_i64(name, value);
        }
        // Standard, even when merely confirmed, goes on to choose edges, as `begin` does.
        if (stage_ == Stage::Mode && value == 0) {
            select_edges(session);
        } else {
            // Quick drops edges chosen earlier and works with every visible entity again. Project
            // and Edge answers leave the choice alone.
            if (stage_ == Stage::Mode) edges_.reset();
            stage_ = Stage::Pick;
        }
        return Step::Continue;
    }

    // A step of the command's own Undo: the drawing before it, and the edges before and after it.
    struct Undone {
        DrawingPtr drawing;
        std::optional<std::vector<Handle>> edges_before;
        // Compared with the edges in force at Undo: if they differ, the user has chosen others
        // since, and those stay.
        std::optional<std::vector<Handle>> edges_after;
    };

    bool extend_;
    Stage stage_ = Stage::Pick;
    // Newest last; `undo` takes from the back, so repeated Undo walks through the command's steps
    // in reverse.
    std::vector<Undone> history_;
    // Absent stands for every visible entity, as in `EdgeOpts::edges`.
    std::optional<std::vector<Handle>> edges_;
    std::vector<Handle> chosen_;  // edges or objects to erase being selected
    std::vector<Vec2> fence_;
    std::optional<Vec2> corner_;
};

}  // namespace

MachineResult trim_machine(Session&) { return std::make_unique<TrimM>(false); }
MachineResult extend_machine(Session&) { return std::make_unique<TrimM>(true); }

}  // namespace brivok_engine::cmd::trimextend
