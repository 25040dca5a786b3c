// DIVIDE and MEASURE: markers along one curve, at equal divisions or at a set spacing. A marker
// is a point, or a reference to a named block turned to the curve when aligned. The curve is
// walked as a chain built once, whatever the number of markers.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using curves::Chain;
using kit::message;


constexpr std::uint64_t kMinSegments = 2;
constexpr std::uint64_t kMaxSegments = 32767;
constexpr std::size_t kMaxMeasured = 20000;

// The curve's chain, and the curve (for the markers' height).
std::expected<std::pair<Chain, ent::EntityKind>, EngineError> chain_of(const Session& session, Handle handle) {
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    auto chain = Chain::of(e->kind);
    if (!chain) return std::unexpected(message(msg::kCannotDivide));
    return std::pair{std::move(*chain), std::move(e->kind)};
}

std::expected<void, EngineError> check_block(const Session& session, const std::optional<std::string>& name) {
    if (!name) return {};
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto block = (*doc)->block(*name);
    if (block == nullptr) return std::unexpected(message(kit::block_msg::not_found(*name)));
    // Refused here, as INSERT refuses it, so that a typed name is asked again: the markers could
    // not be placed, and the Block option is not offered once a block is chosen.
    if (auto why = brivok_engine::msg::xref_refusal("block", block->name)) return std::unexpected(message(*why));
    return {};
}

std::vector<Marker> divide_points(const Chain& chain, std::uint64_t n) {
    const double length = chain.len();
    std::vector<Marker> out;
    out.reserve(n);
    for (std::uint64_t i = chain.closed ? 0 : 1; i < n; ++i) {
        if (auto at = chain.at_length(static_cast<double>(i) * length / static_cast<double>(n))) out.push_back(*at);
    }
    return out;
}

std::vector<Marker> measure_points(const Chain& chain, double spacing) {
    const double limit = chain.len() - 1e-9;
    std::vector<Marker> out;
    for (std::size_t k = 1; out.size() < kMaxMeasured; ++k) {
        const double s = static_cast<double>(k) * spacing;
        if (!(s < limit)) break;
        if (auto at = chain.at_length(s)) out.push_back(*at);
    }
    return out;
}

// {handle | handles, segments, block?, align?} and {handle | handles, length, block?, align?,
// from?}: the first object is the curve.
constexpr kit::Param kDivideParams[] = {
    kit::handles(),
    kit::integer("segments", 0).required().refused_as(msg::kSegmentsRequired),
    kit::text("block"),
    kit::boolean("align"),
};
constexpr kit::Param kMeasureParams[] = {
    kit::handles(), kit::number("length").required(), kit::text("block"), kit::boolean("align"), kit::point("from"),
};

std::expected<Handle, EngineError> first_target(const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(msg::kHandleRequiredDivide));
    return targets->front();
}

// The curve divided into n segments, a marker at each division.
std::expected<std::vector<Handle>, EngineError> divide_into(Session& session, Handle handle, std::uint64_t n,
                                                            const std::optional<std::string>& block, bool align) {
    if (auto ok = check_block(session, block); !ok) return std::unexpected(ok.error());
    auto curve = chain_of(session, handle);
    if (!curve) return std::unexpected(curve.error());
    return place_markers(session, divide_points(curve->first, n), block, align, curve->second, handle);
}

// Markers `spacing` apart along the curve, from the end nearer `from` of an open one.
std::expected<std::vector<Handle>, EngineError> measure_along(Session& session, std::string_view id, Handle handle,
                                                              double spacing, const std::optional<std::string>& block,
                                                              std::optional<Vec2> from, bool align) {
    auto curve = chain_of(session, handle);
    if (!curve) return std::unexpected(curve.error());
    Chain* chain = &curve->first;
    if (!(spacing > 0) || chain->len() / spacing > static_cast<double>(kMaxMeasured)) {
        return std::unexpected(bad(id, msg::kLengthNotTiny));
    }
    if (auto ok = check_block(session, block); !ok) return std::unexpected(ok.error());
    if (from && !chain->closed) {
        // Measuring starts at the end nearer the point; equal distances keep the start.
        if (from->dist(*chain->start()) > from->dist(*chain->end())) *chain = chain->reversed();
    }
    return place_markers(session, measure_points(*chain, spacing), block, align, curve->second, handle);
}

std::expected<kit::Answer, EngineError> answer_of(std::expected<std::vector<Handle>, EngineError> made) {
    if (!made) return std::unexpected(made.error());
    return kit::Answer::added(*made);
}

std::expected<kit::Answer, EngineError> run_divide(Session& session, const kit::Params& p) {
    auto handle = first_target(p);
    if (!handle) return std::unexpected(handle.error());
    auto n = p.integer("segments");
    if (!n) return std::unexpected(n.error());
    if (*n < static_cast<std::int64_t>(kMinSegments) || *n > static_cast<std::int64_t>(kMaxSegments)) {
        return std::unexpected(p.bad(msg::kSegmentsRange));
    }
    auto block = p.opt_text("block");
    if (!block) return std::unexpected(block.error());
    auto align = p.opt_boolean("align");
    if (!align) return std::unexpected(align.error());
    return answer_of(divide_into(session, *handle, static_cast<std::uint64_t>(*n), *block, align->value_or(true)));
}

std::expected<kit::Answer, EngineError> run_measure(Session& session, const kit::Params& p) {
    auto handle = first_target(p);
    if (!handle) return std::unexpected(handle.error());
    auto spacing = p.number("length");
    if (!spacing) return std::unexpected(spacing.error());
    auto block = p.opt_text("block");
    if (!block) return std::unexpected(block.error());
    auto from = p.opt_point("from");
    if (!from) return std::unexpected(from.error());
    auto align = p.opt_boolean("align");
    if (!align) return std::unexpected(align.error());
    return answer_of(measure_along(session, p.id(), *handle, *spacing, *block, *from, align->value_or(true)));
}

}  // namespace

namespace {

class DivideM final : public Interactive {
public:
    explicit DivideM(bool measure) : measure_(measure) {}

    std::string name() const override { return measure_ ? "MEASURE" : "DIVIDE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;

private:
    StepResult pick(Session& session, const Input& in);
    StepResult amount(Session& session, const Input& in);
    StepResult block_name(Session& session, const Input& in);

    std::optional<std::pair<Handle, Vec2>> object_;
    std::optional<std::string> block_;
    int stage_ = 0;
    bool measure_;
    bool align_ = true;
};

Prompt DivideM::prompt(const Session&) const {
    switch (stage_) {
        case 1: {
            Prompt p(measure_ ? "Specify length of segment" : "Enter the number of segments",
                     Accept{.point = measure_, .number = true, .enter = true});
            p.style = PromptStyle::Or;
            if (measure_ && object_) p.base = object_->second;
            if (!block_) p.keywords = {"Block"};
            return p;
        }
        case 2: {
            Prompt p("Enter name of block to insert", Accept{.text = true, .enter = true});
            p.style = PromptStyle::Or;
            return p;
        }
        case 3: {
            Prompt p("Align block with object?", Accept{.enter = true});
            p.style = PromptStyle::Or;
            p.keywords = {"Yes", "No"};
            p.default_answer.emplace(1, 'Y');
            return p;
        }
        default: {
            Prompt p(measure_ ? "Select object to measure" : "Select object to divide",
                     Accept{.point = true, .enter = true});
            p.style = PromptStyle::Or;
            return p;
        }
    }
}

StepResult DivideM::pick(Session& session, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Cancel;
    if (!in.is(Input::Kind::Point)) return std::unexpected(message(msg::kInvalidInput));
    auto h = curves::pick_at(session, in.where());
    if (!h) return std::unexpected(message(kit::msg::kInvalidSelection));
    if (auto chain = chain_of(session, *h); !chain) return std::unexpected(chain.error());
    object_ = std::pair{*h, in.where()};
    stage_ = 1;
    return Step::Continue;
}

StepResult DivideM::amount(Session& session, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Cancel;
    if (in.is_keyword("Block")) {
        stage_ = 2;
        return Step::Continue;
    }
    double value = 0.0;
    if (measure_ && in.is(Input::Kind::Point)) {
        value = object_->second.dist(in.where());
    } else if (in.is(Input::Kind::Text)) {
        auto v = units::parse_distance(in.str());
        if (!v) return std::unexpected(message(msg::kRequiresNumber));
        value = *v;
    } else {
        return std::unexpected(message(msg::kInvalidInput));
    }
    std::expected<std::vector<Handle>, EngineError> done;
    if (measure_) {
        done = measure_along(session, "measure", object_->first, value, block_, object_->second, align_);
    } else {
        if (!(value >= 2 && value <= 32767) || value != std::floor(value)) {
            return std::unexpected(message(msg::kSegmentsInteger));
        }
        done = divide_into(session, object_->first, static_cast<std::uint64_t>(value), block_, align_);
    }
    if (!done) return std::unexpected(done.error());
    return Step::Done;
}

StepResult DivideM::block_name(Session& session, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Cancel;
    if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return std::unexpected(message(msg::kInvalidInput));
    const std::string name(brivok_base::ascii::trim(in.str()));
    auto found = check_block(session, name);
    if (!found) return std::unexpected(found.error());
    block_ = name;
    stage_ = 3;
    return Step::Continue;
}

StepResult DivideM::input(Session& session, const Input& in) {
    switch (stage_) {
        case 1: return amount(session, in);
        case 2: return block_name(session, in);
        case 3:
            if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
                const auto answer = brivok_base::ascii::trim(in.str());
                align_ = answer.empty() || (answer[0] != 'n' && answer[0] != 'N');
            } else if (!in.is(Input::Kind::Enter)) {
                return std::unexpected(message(msg::kInvalidInput));
            }
            stage_ = 1;
            return Step::Continue;
        default: return pick(session, in);
    }
}

MachineResult divide_machine(Session&) { return std::make_unique<DivideM>(false); }
MachineResult measure_machine(Session&) { return std::make_unique<DivideM>(true); }

}  // namespace

const kit::Register divide_commands{
    kit::Command("divide", "Divide", draw::kRowDefaults)
        .menu({"Draw", "Point", "Divide"})
        .aliases({"div"})
        .params("{handle, segments, block?, align?: bool}")
        .schema(kDivideParams)
        .machine(&divide_machine)
        .run(&run_divide),
    kit::Command("measure", "Measure", draw::kRowDefaults)
        .menu({"Draw", "Point", "Measure"})
        .aliases({"me"})
        .params("{handle, length, block?, align?: bool, from?: [x,y] (end to start at)}")
        .schema(kMeasureParams)
        .machine(&measure_machine)
        .run(&run_measure),
};

}  // namespace brivok_engine::cmd::draw2
