// The typed faces of ERASE, MOVE, COPY, ROTATE, SCALE, MIRROR, EXPLODE and JOIN: objects are
// selected first (or the pre-selection taken with PICKFIRST on), then the command acts at once
// (ERASE, EXPLODE, JOIN) or asks for its points, angle or factor. One machine serves the eight
// commands; MOVE and COPY add the Displacement choice at their base point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cmd/kit/select_phase.hpp"
#include "engine/interactive.hpp"
#include "geom/mat.hpp"

namespace brivok_engine::cmd::modify {

enum class ModifyOp : std::uint8_t { Erase = 0, Move = 1, Copy = 2, Rotate = 3, Scale = 4, Mirror = 5, Explode = 6, Join = 7 };

// "ERASE", "MOVE", ... "JOIN".
std::string op_name(ModifyOp op);

// The values the machines remember for the whole session: the last angle of a ROTATE that was
// not by reference (radians) and the last factor of a SCALE, the defaults of their prompts.
struct TransformMemory {
    double rotate_angle = 0.0;
    double scale_factor = 1.0;
};

class SelectThen final : public Interactive {
public:
    // At most this many targets are drawn by a preview.
    static constexpr std::size_t kPreviewLimit = 500;

    explicit SelectThen(ModifyOp op) : op_(op) {}

    std::string name() const override { return op_name(op_); }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override;
    void preview(const Session& session, Vec2 cursor, std::vector<brivok_doc::entity::EntityKind>& out) const override;

    ModifyOp op() const { return op_; }
    const std::vector<Handle>& targets() const { return targets_; }

private:
    // The objects are selected: acts (ERASE, EXPLODE, JOIN) or asks for the first point.
    StepResult apply(Session& session);
    // Scales the targets about `base`: "Requires a positive number." for a factor that is not
    // above 1e-12 or not finite.
    StepResult scale_by(Session& session, Vec2 base, double factor);
    // The targets transformed by one matrix, in place or as copies.
    StepResult transform(Session& session, const brivok_geom::Mat3& m, bool copy);
    // Clears the selection; done.
    static StepResult finish(Session& session);
    // The first targets that still exist transformed by `m`, then a line from `from` to the cursor.
    void show(const Session& session, const brivok_geom::Mat3& m, Vec2 from, Vec2 cursor,
              std::vector<brivok_doc::entity::EntityKind>& out) const;

    // "Copy" or "Reference" at the angle or factor prompt: sets the option; false for other input.
    bool take_option(Session& session, const Input& in);
    StepResult rotate_input(Session& session, const Input& in);
    StepResult scale_input(Session& session, const Input& in);
    StepResult mirror_input(Session& session, const Input& in);
    StepResult displace_input(Session& session, const Input& in);
    // COPY: the copies of one second point (of an array, all its items), and their Undo.
    StepResult place_copies(Session& session, Vec2 to);
    StepResult undo_copies(Session& session);
    StepResult array_count_input(Session& session, const Input& in);

    ModifyOp op_;
    kit::SelectPhase phase_;
    std::vector<Handle> targets_;
    std::vector<Vec2> points_;
    bool reference_option_ = false;
    bool by_points_ = false;
    bool copy_option_ = false;
    bool erase_question_ = false;
    bool displacement_mode_ = false;
    // COPY: the drawing before each second point, for Undo; the items of the next one when its
    // Array option is set (the count asked first), and whether the point is the last item's (Fit).
    std::vector<std::shared_ptr<const brivok_doc::Drawing>> before_copies_;
    bool asking_items_ = false;
    std::uint64_t items_ = 0;
    bool fit_ = false;
    // ERASE or EXPLODE failed: no stage is left, Enter ends the command.
    bool spent_ = false;
    std::optional<double> ref_angle_;
    std::optional<Vec2> ref_point_;
    std::optional<double> ref_length_;
};

}  // namespace brivok_engine::cmd::modify
