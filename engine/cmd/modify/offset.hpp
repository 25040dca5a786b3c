// OFFSET: the parallel copy of one object at a distance, on the side of a point. Lines, circles,
// arcs, rays, construction lines and 2D polylines give their own kind back; ellipses and
// elliptical arcs give a 2D polyline of straight pieces; splines are refitted through offset
// samples. The machine keeps its distance and options in the drawing (OFFSETDIST, OFFSETERASE,
// OFFSETLAYER) and has an Undo of its own for the offsets of one run.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::cmd::modify {

// The copy of the kind offset by d (>= 0) toward the side point; none when the kind cannot be
// offset (its kind, a radius that would vanish, no pieces or samples). Pure; results lie at z 0.
std::optional<brivok_doc::entity::EntityKind> offset_kind(const brivok_doc::entity::EntityKind& kind, double d,
                                                          Vec2 side);

// The distance at which the offset of the kind passes through p: from the whole line of a line,
// ray or construction line, from the whole circle of an arc, else the nearest distance to it (a
// spline's at its nearest parameter).
double through_distance(const brivok_doc::entity::EntityKind& kind, Vec2 p);

// Each point moved by s along the left normal of its chord (the neighbours' difference; for a
// closed list the first and last points use p1 - p(n-2)); a chord of 1e-9 or less leaves its
// point. One point alone: open, it moves up by s; closed, it stays.
std::vector<Vec2> offset_points(std::span<const Vec2> points, double s, bool closed);

// Appends the new kind with the source's properties (on the current layer, CLAYER else "0", when
// `current_layer`) to the space that holds the source (the space where commands act when none
// does), and removes the source when `erase` unless its layer is locked. "no active document".
std::expected<Handle, EngineError> add_offset(Session& session, const brivok_doc::entity::Entity& source,
                                              brivok_doc::entity::EntityKind kind, bool current_layer, bool erase);

// (erase source, current layer) from OFFSETERASE and OFFSETLAYER; both false without a document.
std::pair<bool, bool> offset_options(const Session& session);

class OffsetM final : public Interactive {
public:
    std::string name() const override { return "OFFSET"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override;
    void preview(const Session& session, Vec2 cursor, std::vector<brivok_doc::entity::EntityKind>& out) const override;

    // Fixes the distance for the run and writes OFFSETDIST: "Requires a positive distance." unless
    // finite and above 0, "The distance is too large." beyond 1e12.
    StepResult set_distance(Session& session, double d);

private:
    enum class StepKind : std::uint8_t { Main, EraseOption, LayerOption };
    struct Made {
        std::shared_ptr<const brivok_doc::Drawing> before;
        std::optional<Handle> source;
        bool source_picked = false;
    };

    StepResult option_input(Session& session, const Input& in);
    StepResult distance_input(Session& session, const Input& in);
    StepResult object_input(Session& session, const Input& in);
    StepResult offset_toward(Session& session, Vec2 p);
    StepResult undo(Session& session);
    // Shows the chosen object (or nothing) as the selection.
    void show_object(Session& session) const;

    std::optional<double> distance_;
    std::optional<Vec2> first_;
    std::optional<Handle> object_;
    // The object was picked, not a copy this run made in Multiple mode: only a picked object is
    // erased after offsetting.
    bool object_picked_ = false;
    std::vector<Made> made_;
    bool through_ = false;
    bool multiple_ = false;
    StepKind step_ = StepKind::Main;
};

}  // namespace brivok_engine::cmd::modify
