// PEDIT's typed face: one polyline at a time, a main menu, vertex editing with a movable mark,
// and an undo of its own inside the command. Most edits go through `pedit_apply`; the machine
// writes conversion, join, break, the decurve restore and undo itself, and each of those writes
// refuses an object on a locked layer as the JSON face does.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/absorbed.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/pedit/msg.hpp"
#include "engine/cmd/modify/pedit/pedit.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
using Kind = Input::Kind;
using Type = ent::EntityKind::Type;
namespace m = pedit_msg;

constexpr Accept kPoint{.point = true, .enter = true};
constexpr Accept kMenu{.text = true, .enter = true};
constexpr Accept kNumber{.number = true, .text = true, .enter = true};

enum class State : std::uint8_t {
    SelectPolyline,
    ConfirmConvert,
    MainOption,
    AllWidth,
    JoinSelect,
    VertexOption,
    MoveVertex,
    InsertVertex,
    StartWidth,
    EndWidth,
    SecondVertex,
    TangentDirection,
};

bool is_point(const Input& in) { return in.is(Kind::Point) || in.is(Kind::Pick); }

std::optional<double> width_of(const Input& in) {
    if (!in.is(Kind::Text) && !in.is(Kind::Keyword)) return std::nullopt;
    auto v = units::parse_distance(brivok_base::ascii::trim(in.str()));
    if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
    return v;
}

EngineError refuse(std::string_view text) { return other(text); }

class PeditM final : public Interactive {
public:
    std::string name() const override { return "PEDIT"; }

    Prompt prompt(const Session& session) const override {
        switch (state_) {
        case State::SelectPolyline: return Prompt(std::string(m::kSelectPolylineOr), kPoint).kw({"Multiple"});
        case State::ConfirmConvert:
            return Prompt(std::string(m::kConfirmConvert), kMenu).kw({"Yes", "No"}).with_default("Y");
        case State::MainOption: {
            const auto p = poly(session);
            return Prompt(std::string(m::kEnterOption), kMenu)
                .kw({p && p->closed ? "Open" : "Close", "Join", "Width", "Edit vertex", "Fit", "Spline", "Decurve",
                     "Ltype gen", "Reverse", "Undo"});
        }
        case State::AllWidth: return Prompt(std::string(m::kAllWidth), kNumber);
        case State::JoinSelect: return join_select_.prompt();
        case State::VertexOption:
            return Prompt(std::string(m::kVertexOption), kMenu)
                .kw({"Next", "Previous", "Break", "Insert", "Move", "Regen", "Straighten", "Tangent", "Width", "eXit"})
                .with_default("N");
        case State::MoveVertex: return with_mark(session, Prompt(std::string(m::kMoveVertex), kPoint));
        case State::InsertVertex: return with_mark(session, Prompt(std::string(m::kInsertVertex), kPoint));
        case State::StartWidth: return Prompt(std::string(m::kStartWidth), kNumber);
        case State::EndWidth:
            return Prompt(std::string(m::kEndWidth), kNumber).with_default(modify::msg::fixed4(start_width_));
        case State::SecondVertex:
            return Prompt(std::string(m::kEnterOption), kMenu).kw({"Next", "Previous", "Go", "eXit"}).with_default("N");
        case State::TangentDirection: {
            Prompt p = with_mark(session, Prompt(std::string(m::kTangentPrompt), kNumber));
            p.accept.point = true;
            return p;
        }
        }
        return {};
    }

    StepResult begin(Session& session) override {
        const auto selected = session.selection();
        if (selected.size() != 1) return Step::Continue;
        auto e = curves::entity(session, selected.front());
        if (!e) return std::unexpected(e.error());
        if (const auto* p = e->kind.get_if<Type::LwPolyline>()) {
            handle_ = selected.front();
            captured_ = p->vertices;
            state_ = State::MainOption;
        }
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        switch (state_) {
        case State::SelectPolyline: return select(session, in);
        case State::ConfirmConvert: return confirm(session, in);
        case State::MainOption: return main_option(session, in);
        case State::AllWidth: return all_width(session, in);
        case State::JoinSelect: return join(session, in);
        case State::VertexOption: return vertex_option(session, in);
        case State::MoveVertex:
        case State::InsertVertex: return place_vertex(session, in);
        case State::StartWidth: return start_width(in);
        case State::EndWidth: return end_width(session, in);
        case State::SecondVertex: return second_vertex(session, in);
        case State::TangentDirection: return tangent(session, in);
        }
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (state_ < State::VertexOption) return;
        const auto p = poly(session);
        if (!p || mark_ >= p->vertices.size()) return;
        const double h = 8 * session.pixel_size();
        const auto cross = [&](Vec2 v) {
            out.push_back(ent::Line{{v.x - h, v.y - h, 0}, {v.x + h, v.y + h, 0}});
            out.push_back(ent::Line{{v.x - h, v.y + h, 0}, {v.x + h, v.y - h, 0}});
        };
        const Vec2 v = p->vertices[mark_].p;
        cross(v);
        if (state_ == State::MoveVertex || state_ == State::InsertVertex || state_ == State::TangentDirection) {
            out.push_back(ent::Line{{v.x, v.y, 0}, {cursor.x, cursor.y, 0}});
        }
        if (state_ == State::SecondVertex && mark2_ < p->vertices.size()) cross(p->vertices[mark2_].p);
    }

private:
    std::optional<LwPolyline> poly(const Session& session) const {
        if (!handle_) return std::nullopt;
        auto d = session.doc();
        if (!d) return std::nullopt;
        const auto e = (*d)->entity(*handle_);
        if (!e) return std::nullopt;
        const auto* p = e->kind.get_if<Type::LwPolyline>();
        return p ? std::optional<LwPolyline>(*p) : std::nullopt;
    }

    // The vertex count, 1 when there is no vertex to count.
    std::size_t count(const Session& session) const {
        const auto p = poly(session);
        return p && !p->vertices.empty() ? p->vertices.size() : 1;
    }

    Prompt with_mark(const Session& session, Prompt p) const {
        if (auto q = poly(session); q && mark_ < q->vertices.size()) p.base = q->vertices[mark_].p;
        return p;
    }

    // The machine's own writes honour the layer lock as the JSON face does.
    std::expected<void, EngineError> write(Session& session, ent::EntityKind kind) {
        if (curves::is_locked(session, *handle_)) return std::unexpected(refuse(kit::msg::kLockedLayer));
        return set_kind(session, *handle_, std::move(kind));
    }

    void snapshot(const Session& session) {
        if (!handle_) return;
        auto d = session.doc();
        if (!d) return;
        if (const auto e = (*d)->entity(*handle_)) snapshots_.push_back({e->kind, captured_, fitted_});
    }

    // The option's request with the values set by `fill`.
    template <class F>
    StepResult apply(Session& session, std::string_view option, F fill) {
        PeditRequest request;
        request.option = option;
        fill(request);
        return apply(session, request);
    }
    StepResult apply(Session& session, std::string_view option) {
        return apply(session, option, [](PeditRequest&) {});
    }

    StepResult apply(Session& session, const PeditRequest& request) {
        if (!handle_) return std::unexpected(refuse(m::kNoPolyline));
        const std::size_t depth = snapshots_.size();
        snapshot(session);
        // A polyline the drawing can't hold is refused at once and leaves Undo as it was.
        auto r = kit::in_range(session, [&] { return pedit_apply(session, *handle_, request); });
        if (!r) {
            snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(depth), snapshots_.end());
            return std::unexpected(r.error());
        }
        edited(session, request.option);
        return Step::Continue;
    }

    // Keeps the vertices Decurve goes back to: those before the first Fit or Spline. An edit of
    // the curve's vertices makes them the polyline's own; the whole-polyline edits change the
    // kept vertices as they changed the curve.
    void edited(const Session& session, std::string_view option) {
        if (option == "fit" || option == "spline") {
            fitted_ = true;
            return;
        }
        if (fitted_ && captured_) {
            if (option == "close" || option == "open" || option == "ltypegen") return;
            if (option == "width") {
                for (PolyVertex& v : *captured_) v.start_width = v.end_width = 0;
                return;
            }
            if (option == "reverse") {
                captured_ = curves::reverse_vertices(*captured_, true);
                return;
            }
        }
        fitted_ = false;
        if (const auto p = poly(session)) captured_ = p->vertices;
    }

    StepResult select(Session& session, const Input& in) {
        if (is_point(in)) {
            const auto h = curves::pick_at(session, in.where());
            if (!h) return std::unexpected(refuse(kit::msg::kInvalidSelection));
            auto e = curves::entity(session, *h);
            if (!e) return std::unexpected(e.error());
            const Type t = e->kind.type();
            if (t == Type::Line || t == Type::Arc) {
                state_ = State::ConfirmConvert;
            } else if (const auto* p = e->kind.get_if<Type::LwPolyline>()) {
                captured_ = p->vertices;
                state_ = State::MainOption;
            } else {
                return std::unexpected(refuse(m::kNotPolyline));
            }
            handle_ = *h;
            session.mirror_selection({*h});
            return Step::Continue;
        }
        if (in.is(Kind::Keyword) || in.is(Kind::Text)) return std::unexpected(refuse(m::kMultiple));
        if (in.is(Kind::Enter)) return Step::Cancel;
        return Step::Continue;
    }

    StepResult confirm(Session& session, const Input& in) {
        if (auto w = kit::typed_word(in); w && !w->empty() && w->front() == 'n') return Step::Done;
        if (!handle_) return std::unexpected(refuse(m::kNoObject));
        auto e = curves::entity(session, *handle_);
        if (!e) return std::unexpected(e.error());
        auto p = as_lwpoly(e->kind);
        if (!p) return std::unexpected(refuse(m::kCannotConvert));
        if (auto r = write(session, *p); !r) return std::unexpected(r.error());
        captured_ = p->vertices;
        state_ = State::MainOption;
        return Step::Continue;
    }

    StepResult main_option(Session& session, const Input& in) {
        if (in.is(Kind::Enter)) {
            session.set_selection({});
            return Step::Done;
        }
        const auto w = kit::typed_word(in);
        if (!w) return Step::Continue;
        if (*w == "c" || *w == "close") return apply(session, "close");
        if (*w == "o" || *w == "open") return apply(session, "open");
        if (*w == "j" || *w == "join") {
            join_select_.reset();
            state_ = State::JoinSelect;
            return Step::Continue;
        }
        if (*w == "w" || *w == "width") {
            state_ = State::AllWidth;
            return Step::Continue;
        }
        if (*w == "e" || *w == "edit vertex") {
            mark_ = 0;
            state_ = State::VertexOption;
            return Step::Continue;
        }
        if (*w == "f" || *w == "fit") return apply(session, "fit", [&](PeditRequest& r) { r.tangents = tangents_of(session); });
        if (*w == "s" || *w == "spline") return apply(session, "spline");
        if (*w == "d" || *w == "decurve") return decurve(session);
        if (*w == "l" || *w == "ltype gen") return apply(session, "ltypegen");
        if (*w == "r" || *w == "reverse") return apply(session, "reverse");
        if (*w == "u" || *w == "undo") return undo(session);
        return std::unexpected(refuse(m::kInvalidKeyword));
    }

    // Back to the vertices captured when the polyline was taken, straight; without them only
    // the bulges are cleared.
    StepResult decurve(Session& session) {
        if (!handle_) return std::unexpected(refuse(m::kNoPolyline));
        const auto p = poly(session);
        if (!captured_ || !p) return apply(session, "decurve");
        LwPolyline restored = *p;
        restored.vertices = *captured_;
        for (PolyVertex& v : restored.vertices) v.bulge = 0;
        const std::size_t depth = snapshots_.size();
        snapshot(session);
        if (auto r = write(session, restored); !r) {
            snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(depth), snapshots_.end());
            return std::unexpected(r.error());
        }
        edited(session, "decurve");
        return Step::Continue;
    }

    // The dimensions as they were tied before an edit that tied them elsewhere.
    static void put_ties_back(brivok_doc::Drawing& drawing,
                              const std::vector<std::shared_ptr<const ent::Entity>>& ties) {
        for (const auto& e : ties) {
            (void)drawing.modify_entity(e->handle, [&](ent::Entity& x) { x.kind = e->kind; });
        }
    }

    StepResult undo(Session& session) {
        if (!splits_.empty() && splits_.back().depth == snapshots_.size()) {
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            for (Handle h : splits_.back().added) (void)(*d)->remove_entity(h);
            put_ties_back(**d, splits_.back().ties);
            splits_.pop_back();
        }
        // The objects a join absorbed come back with their own handles.
        if (!absorbed_.empty() && absorbed_.back().depth == snapshots_.size()) {
            if (auto r = curves::put_back(session, absorbed_.back().removed); !r) return std::unexpected(r.error());
            if (!absorbed_.back().ties.empty()) {
                auto d = session.doc_mut();
                if (!d) return std::unexpected(d.error());
                put_ties_back(**d, absorbed_.back().ties);
            }
            absorbed_.pop_back();
        }
        if (snapshots_.empty() || !handle_) return Step::Continue;
        if (auto r = write(session, snapshots_.back().kind); !r) return std::unexpected(r.error());
        captured_ = std::move(snapshots_.back().captured);
        fitted_ = snapshots_.back().fitted;
        snapshots_.pop_back();
        return Step::Continue;
    }

    std::vector<PeditTangent> tangents_of(const Session& session) const {
        std::vector<PeditTangent> out;
        const auto p = poly(session);
        if (!p) return out;
        for (std::size_t i = 0; i < p->vertices.size(); ++i) {
            const Vec2 v = p->vertices[i].p;
            auto it = std::find_if(tangents_.begin(), tangents_.end(),
                                   [&](const auto& t) { return t.first.dist(v) <= 1e-9; });
            if (it != tangents_.end()) out.push_back({i, it->second});
        }
        return out;
    }

    StepResult all_width(Session& session, const Input& in) {
        if (in.is(Kind::Text) || in.is(Kind::Keyword)) {
            const auto w = width_of(in);
            if (!w) return std::unexpected(refuse(m::kNonNegativeWidth));
            auto r = apply(session, "width", [&](PeditRequest& r) { r.width = *w; });
            if (!r) return r;
        }
        state_ = State::MainOption;
        return Step::Continue;
    }

    StepResult join(Session& session, const Input& in) {
        auto fed = join_select_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
        if (fed->outcome == kit::SelectPhase::Outcome::Nothing) {
            state_ = State::MainOption;
            return Step::Continue;
        }
        if (!handle_) return std::unexpected(refuse(m::kNoPolyline));
        if (curves::is_locked(session, *handle_)) {
            state_ = State::MainOption;
            return std::unexpected(refuse(kit::msg::kLockedLayer));
        }
        const std::size_t depth = snapshots_.size();
        // What the join may erase, so that Undo can put back what it took.
        Absorbed absorbed;
        if (auto d = session.doc()) {
            std::vector<Handle> taken;
            for (Handle h : fed->handles) {
                if (h != *handle_) taken.push_back(h);
            }
            absorbed.removed = curves::as_they_stand(**d, taken);
            absorbed.ties = assoc::tied_to(**d, taken);
        }
        snapshot(session);
        auto n = pedit_join(session, *handle_, fed->handles, 0.0);
        state_ = State::MainOption;
        if (!n) {
            snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(depth), snapshots_.end());
            return std::unexpected(n.error());
        }
        if (auto d = session.doc()) {
            std::erase_if(absorbed.removed, [&](const curves::Taken& t) { return (*d)->entity(t.entity.handle) != nullptr; });
        }
        edited(session, "join");
        absorbed.depth = snapshots_.size();
        if (!absorbed.removed.empty()) absorbed_.push_back(std::move(absorbed));
        session.echo(m::segments_added(*n));
        session.mirror_selection({*handle_});
        return Step::Continue;
    }

    StepResult vertex_option(Session& session, const Input& in) {
        const std::size_t n = count(session);
        if (in.is(Kind::Enter)) {
            mark_ = (mark_ + 1) % n;
            return Step::Continue;
        }
        const auto w = kit::typed_word(in);
        if (!w || w->empty()) return Step::Continue;
        if (*w == "n" || *w == "next") {
            mark_ = (mark_ + 1) % n;
        } else if (*w == "p" || *w == "previous") {
            mark_ = (mark_ + n - 1) % n;
        } else if (*w == "m" || *w == "move") {
            state_ = State::MoveVertex;
        } else if (*w == "i" || *w == "insert") {
            state_ = State::InsertVertex;
        } else if (*w == "w" || *w == "width") {
            state_ = State::StartWidth;
        } else if (*w == "t" || *w == "tangent") {
            state_ = State::TangentDirection;
        } else if (*w == "b" || *w == "break" || *w == "s" || *w == "straighten") {
            breaking_ = *w == "b" || *w == "break";
            mark2_ = mark_;
            state_ = State::SecondVertex;
        } else if (*w == "r" || *w == "regen") {
        } else if (*w == "x" || *w == "exit") {
            state_ = State::MainOption;
        } else {
            return std::unexpected(refuse(m::kInvalidKeyword));
        }
        return Step::Continue;
    }

    StepResult place_vertex(Session& session, const Input& in) {
        if (is_point(in)) {
            const bool insert = state_ == State::InsertVertex;
            auto r = apply(session, "vertex", [&](PeditRequest& q) {
                q.action = insert ? "insert" : "move";
                q.index = mark_;
                q.to = in.where();
            });
            if (!r) return r;
            if (insert) ++mark_;
        }
        state_ = State::VertexOption;
        return Step::Continue;
    }

    StepResult start_width(const Input& in) {
        if (in.is(Kind::Text) || in.is(Kind::Keyword)) {
            const auto w = width_of(in);
            if (!w) return std::unexpected(refuse(m::kNonNegativeWidth));
            start_width_ = *w;
            state_ = State::EndWidth;
            return Step::Continue;
        }
        state_ = State::VertexOption;
        return Step::Continue;
    }

    StepResult end_width(Session& session, const Input& in) {
        double end = start_width_;
        if (in.is(Kind::Text) || in.is(Kind::Keyword)) {
            const auto w = width_of(in);
            if (!w) return std::unexpected(refuse(m::kNonNegativeWidth));
            end = *w;
        }
        auto r = apply(session, "vertex", [&](PeditRequest& q) {
            q.action = "width";
            q.index = mark_;
            q.start_width = start_width_;
            q.end_width = end;
        });
        if (!r) return r;
        state_ = State::VertexOption;
        return Step::Continue;
    }

    StepResult second_vertex(Session& session, const Input& in) {
        const std::size_t n = count(session);
        if (in.is(Kind::Enter)) {
            mark2_ = (mark2_ + 1) % n;
            return Step::Continue;
        }
        const auto w = kit::typed_word(in);
        if (!w || w->empty()) return Step::Continue;
        if (*w == "n" || *w == "next") {
            mark2_ = (mark2_ + 1) % n;
            return Step::Continue;
        }
        if (*w == "p" || *w == "previous") {
            mark2_ = (mark2_ + n - 1) % n;
            return Step::Continue;
        }
        if (*w == "x" || *w == "exit") {
            state_ = State::VertexOption;
            return Step::Continue;
        }
        if (*w != "g" && *w != "go") return std::unexpected(refuse(m::kInvalidKeyword));
        if (!breaking_) {
            auto r = apply(session, "vertex", [&](PeditRequest& q) {
                q.action = "straighten";
                q.index = mark_;
                q.index2 = mark2_;
            });
            if (!r) return r;
        } else {
            if (!handle_) return std::unexpected(refuse(m::kNoPolyline));
            const auto p = poly(session);
            if (!p) return std::unexpected(refuse(m::kNoPolyline));
            const std::size_t depth = snapshots_.size();
            std::vector<std::shared_ptr<const ent::Entity>> ties;
            if (auto d = session.doc()) ties = assoc::tied_to(**d, {&*handle_, 1});
            snapshot(session);
            auto pieces = pedit_vertex::break_poly(session, *handle_, *p, mark_, mark2_);
            if (!pieces) {
                snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(depth), snapshots_.end());
                return std::unexpected(pieces.error());
            }
            splits_.push_back(
                {snapshots_.size(), std::vector<Handle>(pieces->begin() + 1, pieces->end()), std::move(ties)});
            edited(session, "break");
        }
        const auto now = poly(session);
        const std::size_t last = now && !now->vertices.empty() ? now->vertices.size() - 1 : 0;
        mark_ = std::min({mark_, mark2_, last});
        state_ = State::VertexOption;
        return Step::Continue;
    }

    StepResult tangent(Session& session, const Input& in) {
        const auto p = poly(session);
        if (!p || mark_ >= p->vertices.size()) return std::unexpected(refuse(m::kNoVertex));
        if (in.is(Kind::Enter)) {
            state_ = State::VertexOption;
            return Step::Continue;
        }
        const Vec2 v = p->vertices[mark_].p;
        Vec2 dir;
        if (in.is(Kind::Text) || in.is(Kind::Keyword)) {
            const auto a = session.angle_settings().direction(brivok_base::ascii::trim(in.str()));
            if (!a) return std::unexpected(refuse(m::kPointOrAngle));
            dir = Vec2::from_angle(*a);
        } else if (is_point(in)) {
            dir = in.where() - v;
        } else {
            return Step::Continue;
        }
        if (dir.len() <= 1e-12) return std::unexpected(refuse(m::kAwayFromVertex));
        std::erase_if(tangents_, [&](const auto& t) { return t.first.dist(v) <= 1e-9; });
        tangents_.emplace_back(v, dir / dir.len());
        state_ = State::VertexOption;
        return Step::Continue;
    }

    struct Split {
        std::size_t depth = 0;  // the snapshot count right after the break's snapshot
        std::vector<Handle> added;
        // The dimensions on the polyline before the break tied some of them to the pieces added.
        std::vector<std::shared_ptr<const ent::Entity>> ties;
    };

    struct Absorbed {
        std::size_t depth = 0;  // the snapshot count right after the join's snapshot
        curves::Absorbed removed;
        // The dimensions on what the join may absorb, before it tied them to the polyline.
        std::vector<std::shared_ptr<const ent::Entity>> ties;
    };

    // The polyline before an edit, with the vertices Decurve went back to then.
    struct Snapshot {
        ent::EntityKind kind;
        std::optional<std::vector<PolyVertex>> captured;
        bool fitted = false;
    };

    std::optional<Handle> handle_;
    std::vector<Snapshot> snapshots_;
    std::vector<Split> splits_;
    std::vector<Absorbed> absorbed_;
    std::vector<std::pair<Vec2, Vec2>> tangents_;
    kit::SelectPhase join_select_;
    std::optional<std::vector<PolyVertex>> captured_;
    std::size_t mark_ = 0;
    std::size_t mark2_ = 0;
    double start_width_ = 0;
    bool breaking_ = false;
    // Fit or Spline made the current vertices; `captured_` holds those before.
    bool fitted_ = false;
    State state_ = State::SelectPolyline;
};

}  // namespace

MachineResult pedit_machine(Session&) { return std::make_unique<PeditM>(); }

}  // namespace brivok_engine::cmd::modify2
