// GRIP at the command line: the hot-grip editor. The user picks grips of the selected objects
// (they become hot), then edits them in one of the five grip modes, cycled with Enter: STRETCH
// drags the hot grips, MOVE, ROTATE, SCALE and MIRROR transform the grips' objects about a base
// point; with Base point, Copy, Undo, Reference and eXit, and with the grip's own options when
// exactly one grip is hot in STRETCH mode. Escape is ignored (the session's cancel still ends
// the command); the edits become one undo step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/cmd/grip/grip.hpp"
#include "engine/doc_state.hpp"
#include "engine/grips/grips.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::cmd::griphot {

using gripcmds::HotGrip;
using grips::GripAction;
using grips::GripMode;

// The hot grips kept at most; the entities drawn in a preview at most.
inline constexpr std::size_t kMaxHot = 1000;
inline constexpr std::size_t kMaxPreview = 500;

// The number when it is finite and above 1e-12, else "Requires a positive number.".
std::expected<double, EngineError> positive(double value);

class GripEdit final : public Interactive {
public:
    // The question being asked while editing.
    enum class Stage : std::uint8_t { Mode, BasePoint, Reference, SecondReference, NewValue, Option };

    // An editor with these hot grips, in STRETCH mode, not selecting; the first error of
    // `add_hot` otherwise.
    static std::expected<GripEdit, EngineError> make(const Session& session, std::span<const HotGrip> initial);

    // Makes grip `index` of the entity hot (nothing when it already is, or when 1000 are):
    // "no such object", or "no such grip" past the end of its grips. The first hot grip sets
    // the base point and the entities: it and the rest of the selection.
    std::expected<void, EngineError> add_hot(const Session& session, Handle handle, std::size_t index);
    // The transform of the current mode for this point, honouring a reference in the new-value
    // step.
    std::optional<brivok_geom::Mat3> matrix(Vec2 p) const;
    // One edit: STRETCH drags the hot grips by p − base, the other modes apply the matrix.
    StepResult edit(Session& session, Vec2 p, std::optional<brivok_geom::Mat3> m);
    // An option applied to the first hot grip.
    StepResult act(Session& session, GripAction option, std::optional<Vec2> to, std::optional<double> value);

    void start_selecting() { selecting_ = true; }
    GripMode mode() const { return mode_; }
    Stage stage() const { return stage_; }
    const std::vector<HotGrip>& hot() const { return hot_; }
    const std::vector<Handle>& entities() const { return entities_; }
    Vec2 base() const { return base_; }

    std::string name() const override { return "GRIP"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor,
                 std::vector<brivok_doc::entity::EntityKind>& out) const override;
    // Ignored, except at the option step, which asks for a point again.
    StepResult escape(Session& session) override;

private:
    StepResult selecting(Session& session, const Input& in);
    StepResult pick(Session& session, Vec2 p);
    StepResult mode_step(Session& session, const Input& in);
    StepResult keyword(Session& session, const std::string& word);
    StepResult typed_in_mode(Session& session, const std::string& text);
    StepResult base_step(const Input& in);
    StepResult reference_step(const Session& session, const Input& in);
    StepResult second_reference_step(const Input& in);
    StepResult new_value_step(Session& session, const Input& in);
    StepResult option_step(Session& session, const Input& in);
    StepResult undo(Session& session);
    // The typed reference or new value: an angle (direction) in ROTATE, a length in SCALE.
    std::expected<double, EngineError> typed_value(const Session& session, const std::string& text) const;
    // The options of the single hot grip in STRETCH mode; empty otherwise.
    std::vector<GripAction> options(const Session& session) const;
    void echo_mode(Session& session) const;

    std::vector<HotGrip> hot_;
    std::vector<Handle> entities_;
    std::vector<DrawingPtr> undo_drawings_;
    Stage stage_ = Stage::Mode;
    GripAction option_ = GripAction::AddVertex;
    double reference_ = 0.0;
    Vec2 reference_point_;
    Vec2 base_;
    bool selecting_ = false;
    bool copy_ = false;
    GripMode mode_ = GripMode::Stretch;
};

}  // namespace brivok_engine::cmd::griphot
