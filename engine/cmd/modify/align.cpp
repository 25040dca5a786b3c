// ALIGN: objects moved so that a source point lands on a destination point, turned by a second
// pair of points and, on request, scaled so that both source points land on their destinations.
#include <cmath>
#include <memory>

#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

using brivok_geom::Mat3;

using modify::internal::kTiny;

double direction(Vec2 v) { return brivok_geom::norm_angle(std::atan2(v.y, v.x)); }

}  // namespace

Mat3 align_matrix(Vec2 s1, Vec2 d1, std::optional<std::pair<Vec2, Vec2>> second, bool scale) {
    const Mat3 move = Mat3::translation(d1 - s1);
    if (!second) return move;
    const Vec2 vs = second->first - s1;
    const Vec2 vd = second->second - d1;
    if (!(vs.len() > kTiny) || !(vd.len() > kTiny)) return move;
    Mat3 m = move.then(Mat3::rotate_about(d1, direction(vd) - direction(vs)));
    if (scale) m = m.then(Mat3::scale_about(d1, vd.len() / vs.len()));
    return m;
}

namespace {

constexpr kit::Param kAlignParams[] = {
    kit::handles(), kit::point("s1").required(), kit::point("d1").required(),
    kit::point("s2"), kit::point("d2"),          kit::boolean("scale"),
};

std::expected<kit::Answer, EngineError> run_align(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto s1 = p.point("s1");
    if (!s1) return std::unexpected(s1.error());
    auto d1 = p.point("d1");
    if (!d1) return std::unexpected(d1.error());
    const auto s2 = p.opt_point("s2");
    if (!s2) return std::unexpected(s2.error());
    const auto d2 = p.opt_point("d2");
    if (!d2) return std::unexpected(d2.error());
    std::optional<std::pair<Vec2, Vec2>> second;
    if (*s2 && *d2) second = std::pair{**s2, **d2};
    const auto scale = p.opt_boolean("scale");
    if (!scale) return std::unexpected(scale.error());
    auto moved = modify::transform_entities(session, *handles, align_matrix(*s1, *d1, second, scale->value_or(false)),
                                            false);
    if (!moved) return std::unexpected(moved.error());
    return kit::Answer::added(*moved);
}

}  // namespace

namespace {

class AlignM final : public Interactive {
public:
    std::string name() const override { return "ALIGN"; }

    StepResult begin(Session& session) override {
        phase_.begin(session);
        if (phase_.done()) objects_ = phase_.handles();
        return Step::Continue;
    }

    Prompt prompt(const Session&) const override {
        if (!phase_.done()) return phase_.prompt();
        if (asking_scale_) {
            return Prompt("Scale objects based on alignment points?", Accept{.point = true, .text = true, .enter = true})
                .kw({"Yes", "No"})
                .with_default("N");
        }
        constexpr Accept kPoint{.point = true, .enter = true};
        static constexpr const char* kTexts[] = {"Specify first source point", "Specify first destination point",
                                                 "Specify second source point", "Specify second destination point",
                                                 "Specify third source point or <continue>"};
        Prompt p(kTexts[points_.size()], kPoint);
        if (points_.size() == 1) p.base = points_[0];
        if (points_.size() == 3) p.base = points_[2];
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (!phase_.done()) {
            auto fed = phase_.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Cancel;
            if (fed->outcome == kit::SelectPhase::Outcome::Finished) objects_ = std::move(fed->handles);
            return Step::Continue;
        }
        if (asking_scale_) {
            const auto w = kit::typed_word(in);
            return finish(session, w && !w->empty() && w->front() == 'y');
        }
        if (in.is(Input::Kind::Point)) {
            if (points_.size() < 4) {
                points_.push_back(in.where());
            } else {
                session.echo(std::string(modify::msg::kThirdPairIgnored));
                asking_scale_ = true;
            }
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Enter)) return Step::Continue;
        if (points_.size() == 4) {
            asking_scale_ = true;
            return Step::Continue;
        }
        if (points_.size() < 2) return Step::Cancel;
        points_.resize(2);
        return finish(session, false);
    }

    void preview(const Session&, Vec2 cursor, std::vector<brivok_doc::entity::EntityKind>& out) const override {
        if (!phase_.done() || asking_scale_) return;
        if (points_.size() == 1 || points_.size() == 3) {
            out.emplace_back(brivok_doc::entity::Line{points_.back().to3(), cursor.to3()});
        }
    }

private:
    StepResult finish(Session& session, bool scale) {
        if (points_.size() < 2) return Step::Cancel;
        std::optional<std::pair<Vec2, Vec2>> second;
        if (points_.size() == 4) second = std::pair{points_[2], points_[3]};
        auto r = modify::transform_entities(session, objects_, align_matrix(points_[0], points_[1], second, scale), false);
        if (!r) return std::unexpected(r.error());
        session.set_selection({});
        return Step::Done;
    }

    kit::SelectPhase phase_;
    std::vector<Handle> objects_;
    std::vector<Vec2> points_;
    bool asking_scale_ = false;
};

}  // namespace

MachineResult align_machine(Session&) { return std::make_unique<AlignM>(); }

const kit::Register align_commands{
    kit::Command("align", "Align", modify::kRowDefaults)
        .menu({"Modify", "3D Operations", "Align"})
        .aliases({"al"})
        .params("{handles?, s1, d1, s2?, d2?, scale?: bool}")
        .schema(kAlignParams)
        .machine(&align_machine)
        .run(&run_align),
};

}  // namespace brivok_engine::cmd::modify2
