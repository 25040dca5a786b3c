// NCOPY: objects nested in a block reference copied out into the current space as independent
// objects, in world coordinates and optionally moved; the reference and its block stay as they
// are.
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/block.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/explode.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/hooks.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = modify::msg;
using brivok_geom::Mat3;
using Type = ent::EntityKind::Type;

constexpr int kMaxDepth = 15;
constexpr std::size_t kLeafCheck = 19'999;
constexpr std::size_t kMaxPicked = 20'000;
constexpr std::size_t kPreviewLimit = 500;
// Block references entered in one walk: references nested many to a level would otherwise make
// one pick visit exponentially many blocks without ever finding a leaf.
constexpr std::size_t kMaxVisits = 1'000'000;

struct Walk {
    const brivok_doc::Drawing& drawing;
    std::vector<Leaf>& out;
    std::size_t visits = 0;
};

// `parent` and `raised`: where the reference's block lies in the drawing, in the plane and in height.
std::expected<void, EngineError> nested_leaves(Walk& w, const ent::Insert& ref, const Mat3& parent, double raised,
                                               int depth) {
    if (depth > kMaxDepth || w.out.size() > kLeafCheck) return {};
    if (++w.visits > kMaxVisits) return std::unexpected(other(msg::kNestedTooMany));
    const auto block = w.drawing.block(ref.block);
    if (!block) return {};
    const Mat3 m = ref.transform(block->base.xy()).then(parent);
    const double up = raised + ref.insert.z - ref.scale.z * block->base.z;
    for (const auto& e : block->entities) {
        if (e->kind.type() == Type::AttDef || !kit::transformable(e->kind)) continue;
        if (const auto* inner = e->kind.get_if<Type::Insert>()) {
            if (auto r = nested_leaves(w, *inner, m, up, depth + 1); !r) return r;
            continue;
        }
        ent::EntityKind kind = e->kind;
        kit::place_as_drawn(kind, m, up);
        ent::Common common = e->common;
        kit::out_of_block(common);
        w.out.push_back(Leaf{std::move(common), std::move(kind), e->handle, m});
    }
    return {};
}

}  // namespace

std::expected<std::vector<Leaf>, EngineError> leaves_of(Session& session, Handle handle) {
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    const auto* ref = e->kind.get_if<Type::Insert>();
    if (ref == nullptr) return std::unexpected(other(msg::kSelectReference));
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    std::vector<Leaf> leaves;
    Walk walk{**d, leaves};
    if (auto r = nested_leaves(walk, *ref, Mat3::identity(), 0.0, 0); !r) return std::unexpected(r.error());
    return leaves;
}

std::optional<Leaf> nearest_leaf(const std::vector<Leaf>& leaves, Vec2 p) {
    const Leaf* best = nullptr;
    double best_d = 0.0;
    for (const Leaf& l : leaves) {
        const double d = curves::kind_distance(l.kind, p);
        // NaN ranks above every number; the earlier of equal distances stays.
        const bool better = best == nullptr || (!std::isnan(d) && (std::isnan(best_d) || d < best_d));
        if (better) {
            best = &l;
            best_d = d;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::expected<std::vector<Handle>, EngineError> place_copies(Session& session, const std::vector<Leaf>& leaves,
                                                             Vec2 delta) {
    const brivok_doc::Space space = session.space();
    const Mat3 move = Mat3::translation(delta);
    std::vector<Handle> made;
    made.reserve(leaves.size());
    std::vector<assoc::CopyPair> copies;
    // A tie to an object of the block that is not copied along would bind the copy to a block's
    // contents, in the block's own coordinates: only ties among the copies stay.
    std::vector<ent::Entity> placed;
    placed.reserve(leaves.size());
    for (const Leaf& l : leaves) placed.push_back(ent::Entity{l.source, {}, l.kind});
    assoc::keep_ties_among(placed);
    const auto bind = hooks::bind_dependents();
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const Leaf& l = leaves[i];
        ent::Entity copy{Handle(0), l.common, std::move(placed[i].kind)};
        copy.kind.transform(move);
        // Out of an xref, the copy is the host's own: on the reference's layers and styles it
        // would lose them when the drawing is saved or the reference detached.
        if (bind != nullptr) {
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            bind(**d, copy);
        }
        auto h = push_entity(session, space, copy.common, std::move(copy.kind));
        if (!h) return std::unexpected(h.error());
        made.push_back(*h);
        copies.emplace_back(l.source, *h);
    }
    // A nested dimension copied out with the object it follows follows the copy.
    if (auto d = session.doc_mut(); d && !copies.empty()) {
        assoc::repoint_copies(**d, copies);
        // What is kept of places goes where each copy was put; the copies of one reference at once.
        std::size_t from = 0;
        for (std::size_t i = 1; i <= copies.size(); ++i) {
            if (i < copies.size() && leaves[i].placed == leaves[from].placed) continue;
            const std::span<const assoc::CopyPair> run(copies.data() + from, i - from);
            (*d)->carry_kept(run, leaves[from].placed.then(move));
            from = i;
        }
    }
    return made;
}

namespace {

constexpr kit::Param kNcopyParams[] = {
    kit::handles(), kit::point("pick"), kit::point("delta"), kit::point("from"), kit::point("to").required(),
};

// "delta" wins over "from" and "to", which need each other: one alone moves nothing.
std::expected<kit::Answer, EngineError> run_ncopy(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    if (handles->empty()) return std::unexpected(p.bad(msg::kReferenceRequired));
    auto leaves = leaves_of(session, handles->front());
    if (!leaves) return std::unexpected(leaves.error());
    const auto pick = p.opt_point("pick");
    if (!pick) return std::unexpected(pick.error());
    if (*pick) {
        auto one = nearest_leaf(*leaves, **pick);
        leaves->clear();
        if (one) leaves->push_back(std::move(*one));
    }
    if (leaves->empty()) return std::unexpected(other(msg::kNoNested));
    Vec2 delta{0, 0};
    const auto d = p.opt_point("delta");
    if (!d) return std::unexpected(d.error());
    if (*d) {
        delta = **d;
    } else {
        const auto from = p.opt_point("from");
        if (!from) return std::unexpected(from.error());
        if (*from && p.has("to")) {
            const auto to = p.point("to");
            if (!to) return std::unexpected(to.error());
            delta = *to - **from;
        }
    }
    auto made = place_copies(session, *leaves, delta);
    if (!made) return std::unexpected(made.error());
    return kit::Answer::added(*made);
}

}  // namespace

namespace {

class NcopyM final : public Interactive {
public:
    std::string name() const override { return "NCOPY"; }

    StepResult begin(Session& session) override {
        session.set_selection({});
        return Step::Continue;
    }

    Prompt prompt(const Session&) const override {
        constexpr Accept kPoint{.point = true, .enter = true};
        if (!placing_) return Prompt("Select nested objects to copy or", kPoint).kw({"Settings"});
        if (!base_) return Prompt("Specify base point or", kPoint).kw({"Displacement", "Multiple"}).with_default("Displacement");
        Prompt p("Specify second point or <use first point as displacement>", kPoint);
        p.base = base_;
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (!placing_) return pick(session, in);
        if (!base_) {
            if (in.is(Input::Kind::Point)) {
                base_ = in.where();
                return Step::Continue;
            }
            if (in.is(Input::Kind::Enter) || in.is(Input::Kind::Keyword)) return place(session, {0, 0});
            return Step::Continue;
        }
        if (in.is(Input::Kind::Point)) return place(session, in.where() - *base_);
        if (in.is(Input::Kind::Enter)) return place(session, *base_);
        return Step::Continue;
    }

    void preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (!base_) return;
        const Mat3 move = Mat3::translation(cursor - *base_);
        for (std::size_t i = 0; i < picked_.size() && i < kPreviewLimit; ++i) {
            out.push_back(picked_[i].kind);
            out.back().transform(move);
        }
    }

private:
    StepResult pick(Session& session, const Input& in) {
        if (in.is_keyword("Settings")) {
            session.echo(std::string(msg::kNcopySettings));
            return Step::Continue;
        }
        if (in.is(Input::Kind::Enter)) {
            if (picked_.empty()) return Step::Cancel;
            placing_ = true;
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        const auto h = curves::pick_at(session, in.where());
        if (!h) return std::unexpected(other(kit::msg::kInvalidSelection));
        auto leaves = leaves_of(session, *h);
        if (!leaves) return std::unexpected(leaves.error());
        auto leaf = nearest_leaf(*leaves, in.where());
        if (!leaf) return std::unexpected(other(msg::kNothingNested));
        session.echo(msg::nested_object(leaf->kind.type_name()));
        if (picked_.size() < kMaxPicked) picked_.push_back(std::move(*leaf));
        return Step::Continue;
    }

    StepResult place(Session& session, Vec2 delta) {
        auto made = place_copies(session, picked_, delta);
        if (!made) return std::unexpected(made.error());
        return Step::Done;
    }

    std::vector<Leaf> picked_;
    bool placing_ = false;
    std::optional<Vec2> base_;
};

}  // namespace

MachineResult ncopy_machine(Session&) { return std::make_unique<NcopyM>(); }

const kit::Register ncopy_commands{
    kit::Command("ncopy", "Copy Nested Objects", modify::kRowDefaults)
        .menu({"Modify", "Copy Nested Objects"})
        .params("{handle (block reference), pick?: [x,y] (nearest nested object; default all), delta? | from,to}")
        .schema(kNcopyParams)
        .machine(&ncopy_machine)
        .run(&run_ncopy),
};

}  // namespace brivok_engine::cmd::modify2
