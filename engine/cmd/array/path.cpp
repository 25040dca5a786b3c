// ARRAYPATH: plain copies of objects at even distances along a path curve, optionally turned with
// the path; the JSON face and the machine, which ARRAY also hands over to.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "doc/entity/entity.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"
#include "geom/vec.hpp"

namespace brivok_engine::cmd::array {

namespace {

using brivok_geom::Mat3;

// Places copies of objects along a curve by arc length. Both the JSON call and the PathArrayM
// machine end in arraypath, which turns a count or a spacing into a number of items and a step,
// then makes one transformed set of copies per item after the first. The originals stand for the
// first item and are not moved. The machine collects the objects, then the path, then the count,
// and asks for neither spacing nor alignment.
constexpr const char* kNotPath = "Select a line, arc, circle, polyline, ellipse or spline as the path.";
// Used when the JSON call gives no count and as the default of the machine's prompt.
constexpr std::uint64_t kDefaultItems = 6;

// The angle of a tangent in radians. A result that is not finite becomes 0, so a bad tangent
// cannot spoil the rotation matrix.
double direction(Vec2 v) {
    const double a = brivok_geom::norm_angle(std::atan2(v.y, v.x));
    return std::isfinite(a) ? a : 0.0;
}

// floor(v) as a count: negatives 0, beyond the 64-bit range the largest.
std::uint64_t floor_count(double v) {
    // Written as a negated test so that NaN gives 0 as well.
    if (!(v > 0.0)) return 0;
    // The bound is 2 to the power 64; converting a double that large to a 64-bit integer is
    // undefined, so it is caught before the cast.
    if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(std::floor(v));
}

}  // namespace

std::expected<std::vector<Handle>, EngineError> arraypath(Session& session, std::span<const Handle> handles, Handle path,
                                                         std::optional<std::uint64_t> count,
                                                         std::optional<double> spacing, bool align) {
    auto e = curves::entity(session, path);
    if (!e) return std::unexpected(e.error());
    const auto chain = curves::Chain::of(e->kind);
    if (!chain) return std::unexpected(kit::message(kNotPath));
    const double length = chain->len();
    // A zero length would make every step 0 and stack all the items on the start; the negated test
    // rejects NaN too.
    if (!(length > 1e-12) || !std::isfinite(length)) return std::unexpected(kit::message("The path has no length."));
    // In draw order, so that every item covers its objects one with another as the drawing does.
    std::vector<Handle> objects;
    if (auto d = session.doc()) {
        for (Handle h : (*d)->in_draw_order(handles)) {
            // The path is left out even if it was selected along with the objects, so it is not
            // copied along itself.
            if (h != path) objects.push_back(h);
        }
    }
    if (objects.empty()) return std::unexpected(kit::message("Select objects to array."));

    std::uint64_t n;
    double step;
    // A usable spacing wins over a count given with it. One that is missing, not finite or not
    // above zero falls through to the count.
    if (spacing && std::isfinite(*spacing) && *spacing > 0.0) {
        // Grows with the path, but does not drop below 1e-9 for short ones.
        const double tol = 1e-9 * std::max(1.0, length);
        n = floor_count(length / *spacing);
        // A quotient a rounding below a whole number (0.7 / 0.1) still reaches the end.
        if (n < std::numeric_limits<std::uint64_t>::max() && static_cast<double>(n + 1) * *spacing <= length + tol) ++n;
        // A closed path brings the last item back onto the first: that one is left out.
        const bool on_start = chain->closed && std::abs(static_cast<double>(n) * *spacing - length) <= tol;
        // Up to here n counts gaps; the start adds one item. Length 10 at spacing 3 has 3 gaps and
        // gives 4 items at 0, 3, 6 and 9. On a closed path of length 12 the fourth gap ends on the
        // start, so n stays 4.
        if (!on_start && n < std::numeric_limits<std::uint64_t>::max()) ++n;
        step = *spacing;
    } else {
        n = count ? std::max<std::uint64_t>(*count, 1) : kDefaultItems;
        // An open path has one gap fewer than items, a closed one as many: 4 items on a length of
        // 12 are 4 apart when open and 3 apart when closed. The lower bound of 2 avoids dividing
        // by zero for one item.
        const std::uint64_t parts = chain->closed ? n : std::max<std::uint64_t>(n, 2) - 1;
        step = length / static_cast<double>(parts);
    }
    // Runs before any copy is made, because a tiny spacing can ask for an enormous number of
    // items.
    if (auto err = check_size(session, n, objects)) return std::unexpected(*err);
    // One item is the originals themselves, so there is nothing to add and the empty list is a
    // success.
    if (n <= 1) return std::vector<Handle>{};

    const auto [p0, t0] = *chain->at_length(0.0);
    const double a0 = direction(t0);
    std::vector<Handle> made;
    // Starts at 1 because the originals are item 0. Each transform is worked out from the start of
    // the path, not from the previous copy, so rounding does not build up.
    for (std::uint64_t i = 1; i < n; ++i) {
        const auto [pi, ti] = *chain->at_length(static_cast<double>(i) * step);
        // Turns by the change of direction since the start, not by the direction itself: a path
        // that starts at 30 degrees and reaches 90 turns the copy by 60. The rotation is about the
        // path's start and comes first, so that point lands exactly on the item's place.
        const Mat3 m = align ? Mat3::rotate_about(p0, direction(ti) - a0).then(Mat3::translation(pi - p0))
                             : Mat3::translation(pi - p0);
        auto copies = kit::transform_entities(session, objects, m, true);
        if (!copies) return std::unexpected(copies.error());
        made.insert(made.end(), copies->begin(), copies->end());
    }
    return made;
}

namespace {

constexpr kit::Param kArraypathParams[] = {
    kit::handles(),
    kit::value("path").required().described("handle"),
    kit::integer("count", 0),
    kit::number("spacing"),
    kit::boolean("align"),
};

// {handles?, path, count? | spacing?, align?} -> {"handles"}: the copies.
std::expected<kit::Answer, EngineError> run_arraypath(Session& session, const kit::Params& p) {
    auto objects = p.handles();
    if (!objects) return std::unexpected(objects.error());
    auto path = p.object_handle("path");
    if (!path) return std::unexpected(path.error());
    auto count = p.opt_integer("count");
    // Each optional value has two layers: the outer one reports a bad parameter, the inner one
    // tells whether it was given.
    if (!count) return std::unexpected(count.error());
    auto spacing = p.opt_number("spacing");
    if (!spacing) return std::unexpected(spacing.error());
    auto align = p.opt_boolean("align");
    if (!align) return std::unexpected(align.error());
    std::optional<std::uint64_t> n;
    if (*count) n = static_cast<std::uint64_t>(**count);
    auto made = arraypath(session, *objects, *path, n, *spacing, align->value_or(true));
    if (!made) return std::unexpected(made.error());
    return kit::Answer::added(*made);
}

}  // namespace

namespace {

class PathArrayM final : public Interactive {
public:
    PathArrayM() = default;
    // For objects chosen elsewhere: chosen_ is set, so the first question is the path.
    explicit PathArrayM(std::vector<Handle> objects) : objects_(std::move(objects)), chosen_(true) {}

    std::string name() const override { return "ARRAYPATH"; }

    StepResult begin(Session& session) override {
        phase_.begin(session);
        // A selection that is already complete goes straight to the path question.
        if (phase_.done()) {
            objects_ = phase_.handles();
            chosen_ = true;
        }
        return Step::Continue;
    }

    Prompt prompt(const Session&) const override {
        if (!chosen_) return phase_.prompt();
        if (!path_) return Prompt("Select path curve", Accept{.point = true, .enter = true});
        return Prompt("Enter number of items along path", Accept{.number = true, .text = true, .enter = true})
            .with_default(std::to_string(kDefaultItems));
    }

    StepResult input(Session& session, const Input& in) override {
        if (!chosen_) {
            auto fed = phase_.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Cancel;
            if (fed->outcome == kit::SelectPhase::Outcome::Finished) {
                objects_ = fed->handles;
                chosen_ = true;
            }
            return Step::Continue;
        }
        if (!path_) {
            if (in.is(Input::Kind::Enter)) return Step::Cancel;
            if (!in.is(Input::Kind::Point)) return Step::Continue;
            const auto h = curves::pick_at(session, in.where());
            // A miss is an error that leaves path_ empty, so the path is asked for again.
            if (!h) return std::unexpected(kit::message("*Invalid selection*"));
            auto e = curves::entity(session, *h);
            if (!e) return std::unexpected(e.error());
            // Tested at the pick, before path_ is set, so another curve can be chosen; arraypath
            // would refuse it only after the count.
            if (!curves::Chain::of(e->kind)) return std::unexpected(kit::message("Select a curve as the path."));
            path_ = *h;
            return Step::Continue;
        }
        std::uint64_t n = kDefaultItems;
        if (in.is(Input::Kind::Text)) {
            const auto v = units::parse_distance(in.str());
            // The count is read as a distance, so decimals are accepted and rounded down: 2.7
            // gives 2. Values below 1 and NaN are refused.
            if (!v || !(*v >= 1.0)) return std::unexpected(kit::message("Requires a count of 1 or more."));
            n = floor_count(*v);
        } else if (!in.is(Input::Kind::Enter)) {
            return Step::Continue;
        }
        // No spacing is passed, so the count decides the step, and the copies turn with the path.
        auto made = arraypath(session, objects_, *path_, n, std::nullopt, true);
        if (!made) return std::unexpected(made.error());
        session.set_selection({});
        session.echo(msg::path_done(n));
        return Step::Done;
    }

private:
    kit::SelectPhase phase_;
    std::vector<Handle> objects_;
    bool chosen_ = false;
    // Empty until a valid curve is picked; this is what separates the path question from the count
    // question.
    std::optional<Handle> path_;
};

}  // namespace

MachineResult path_machine(Session&) { return std::make_unique<PathArrayM>(); }

MachineResult path_with(Session&, std::vector<Handle> handles) { return std::make_unique<PathArrayM>(std::move(handles)); }

// Ties both ways of running the command to one name: machine asks step by step, run takes the
// parameters at once.
const kit::Register path_commands{
    kit::Command("arraypath", "Path Array", kRowDefaults)
        .menu({"Modify", "Array", "Path Array"})
        .params("{handles?, path (handle), count? (default 6) | spacing?, align?: bool (default true)}")
        .schema(kArraypathParams)
        .machine(&path_machine)
        .run(&run_arraypath),
};

}  // namespace brivok_engine::cmd::array
