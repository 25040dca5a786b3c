// The first drawing commands (registration position 8): the catalogue rows of LINE, PLINE,
// CIRCLE, ARC, RECTANG, POLYGON, ELLIPSE, POINT, Multiple Point, XLINE, RAY, SPLINE, DONUT, TEXT
// and MTEXT, the run functions and machines of LINE and POINT, and the answers that drawing
// commands give.
//
// Both faces add entities through `Session::add_entity`, so new entities take the current
// properties and land in the space where commands act, and the session records one undo step
// per command (the whole interactive run is one step). The machines draw as they go: LINE adds
// each segment as soon as its end point is given.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::draw {

// The 15 rows in table order: line, pline, circle, arc, rectang, polygon, ellipse, point,
// point.multiple, xline, ray, spline, donut, text, mtext. Rows whose commands have not landed
// are refused with "not built yet" (engine/cmd/draw/pending.hpp).
std::vector<CommandSpec> specs();

// The answer of a command that made one entity: {"handle": "1A2"} (upper-case hexadecimal).
Json added(Handle handle);
// The answer of a command that made several: {"handles": ["1A2", ...]} in creation order.
Json added_all(const std::vector<Handle>& handles);

// LINE: {points: [[x,y],...], closed?: bool} -> {"handles": [...]}, one line per pair of
// consecutive distinct points (within 1e-12 counts as the same point), then the closing line
// when "closed" is true, at least 3 distinct points remain and the last lies apart from the first.
std::expected<Json, EngineError> run_line(Session& session, const Json& params);
// POINT and Multiple Point: {at: [x,y]} (takes precedence when it reads as a point) or
// {points: [...]} -> {"handles": [...]}; repeated points are not merged.
std::expected<Json, EngineError> run_point(Session& session, const Json& params);

// LINE typed at the command line: a chain of lines drawn as its points are given, with Undo
// (takes the last segment back) and Close (from three points on). A first pick whose tangent or
// perpendicular snap is deferred waits for the next point, which settles both ends.
class LineM final : public Interactive {
public:
    std::string name() const override { return "LINE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor,
                 std::vector<brivok_doc::entity::EntityKind>& out) const override;

    const std::vector<Vec2>& points() const { return points_; }
    const std::vector<Handle>& lines() const { return lines_; }
    bool pending_first() const { return pending_.has_value(); }

private:
    // Settles the pending first pick against the next point or snap pick.
    StepResult resolve_first(Session& session, const Input& next);
    // A point that extends the chain (or starts it).
    StepResult add_point(Session& session, Vec2 p);

    std::optional<DeferredSnap> pending_;
    std::vector<Vec2> points_;
    std::vector<Handle> lines_;
};

// POINT typed at the command line: one point and done, or (Multiple Point) points until Enter.
class PointM final : public Interactive {
public:
    explicit PointM(bool multiple) : multiple_(multiple) {}

    std::string name() const override { return "POINT"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    // Echoes "Current point modes:  PDMODE={}  PDSIZE={:.4}" from the drawing's header.
    StepResult begin(Session& session) override;

    bool multiple() const { return multiple_; }

private:
    bool multiple_;
};

}  // namespace brivok_engine::cmd::draw
