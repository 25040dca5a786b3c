// The engine session: the hub through which every front end drives the engine.
//
// How the pieces fit
// ------------------
// A `Session` owns the open documents (`DocState`, engine/doc_state.hpp) and the index of the
// active one, the drafting settings (`Settings`), the running interactive command with at most
// one suspended under a transparent command, the typed-input state (pending point modifiers,
// last point and cursor, the pending object-selection mode), the state command modules keep for
// the whole session (`module_state`, one typed slot per module), and the lines echoed for the
// user, which front ends print and take.
//
// Commands are `CommandSpec` records of the command table (engine/command.hpp). They run on two
// paths that end in the same after-command sequence:
//
//   JSON:   execute(id, params)
//           -> lookup (find_command) -> availability (the record's check; Unavailable)
//           -> remember the active document, its drawing and selection
//           -> the run function under the failure guard
//           -> on failure (a returned error or a caught exception): the drawing and selection are
//              put back as they were, nothing is recorded, the error is returned (an exception
//              becomes an internal error of the command)
//           -> the after-command hooks, in order: groups, constraints (told whether a command
//              with the undo flag succeeded), associativity (with the document's identity)
//           -> with the undo flag: the non-finite check over what changed (a refusal restores the
//              drawing and fails), then one undo step labelled with the command's label when the
//              drawing is no longer the same shared value.
//
//   Typed:  cmdline(text) -> a command name starts a command (start): a record without a
//           machine runs through execute with {} and its result's "message" lines are echoed;
//           otherwise its machine is made, `begin` runs, and every later token becomes one
//           `Input` against the machine's current prompt (typed, engine/typed_input.hpp), after
//           point modifiers (snap layer) and the object-selection words (preprocess_selection).
//           feed(input) hands it to the machine: a failure is echoed and the machine stays at its
//           prompt with the drawing as it was before that input; Done ends the command through
//           finish; Cancel echoes "*Cancel*" and finishes the same way, so what the machine made
//           stays. Escape goes to the machine's `escape`, which answers Cancel unless the machine
//           gives it another meaning. finish runs the hooks, the non-finite check and one undo
//           step for a command with the undo flag, measured from the drawing the command started
//           with.
//
// Both paths compare drawings by shared-pointer identity, so a command that writes nothing
// records nothing, and an undo step holds only the chunks the command replaced. A command that
// took the drawing for writing but left its content as it was (brivok_doc::same_content) gets
// its starting drawing back before the hooks run: no undo step, and the document stays as
// modified or unmodified as it was. The session
// itself reads and writes no file format: the document commands reach formats through the file
// hooks (engine/cmd/file/hooks.hpp), and the later subsystems the session must call (groups,
// constraints, associativity, external references, group expansion) are reached through the
// registration points of engine/hooks.hpp.
//
// Nothing here is shared between threads: a session runs on the thread that calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/doc_state.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "engine/settings.hpp"
#include "engine/snap/pointmod.hpp"
#include "engine/units.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {

namespace select {
class SelectMode;
}
namespace snap {
struct PointInput;
struct ViewportPoint;
}  // namespace snap

class Session {
public:
    // The viewport of a new session, in pixels.
    static constexpr double kViewportWidth = 1200.0;
    static constexpr double kViewportHeight = 800.0;

    // A session without documents (the console front end opens or creates its own).
    static Session empty();
    // A session with one new imperial drawing as the active document.
    static Session create();

    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    ~Session();

    // ---- documents ----

    std::size_t document_count() const { return docs_.size(); }
    DocState& document(std::size_t index) { return *docs_.at(index); }
    const DocState& document(std::size_t index) const { return *docs_.at(index); }
    // The position of the active document; at or past the count means none.
    std::size_t active_index() const { return active_; }
    bool has_document() const { return active_ < docs_.size(); }
    // The active document, or "no active document".
    std::expected<DocState*, EngineError> state();
    std::expected<const DocState*, EngineError> state() const;
    // The active document's drawing for reading.
    std::expected<DrawingPtr, EngineError> doc() const;
    // The active document's drawing for writing, made unique first (copied while shared), so
    // that undo snapshots and the saved drawing keep the old value.
    std::expected<brivok_doc::Drawing*, EngineError> doc_mut();
    // A new empty imperial or metric drawing titled "Drawing{n}" with the next value of the
    // session's 32-bit drawing counter, appended with its first view and made active.
    std::size_t new_drawing(bool metric);
    // The next value of the drawing counter (shared with templates opened by `new`).
    std::uint32_t next_drawing_number();
    // A new document holding `drawing` as current and saved drawing, appended and made active,
    // with its first view on the drawing's extents (centre of the extents, height 1.1 times the
    // larger of the extents height and the width over the viewport aspect, at least 1e-6; only
    // for finite extents). A typed command still running is cancelled first. Never fails.
    std::size_t open_drawing(DrawingPtr drawing, std::string name, std::optional<std::string> path);
    // Fits the document's view to its model-space extents as `open_drawing` does; an empty or
    // unbounded model space leaves the view alone. A drawing shown in tiles takes the view of its
    // first tile instead, the tile shown current.
    void fit_model_view(std::size_t index);
    // Removes a document (cancelling whatever runs first); the active index follows the rules of
    // `close`. Makes a document active.
    void close_document(std::size_t index);
    void close_all();
    void activate(std::size_t index);
    // Counts the active document's change counter up without an undo step.
    void touch();

    // ---- undo ----

    // The active document's `DocState::undo` / `redo`: the label moved, or none.
    std::expected<std::optional<std::string>, EngineError> undo();
    std::expected<std::optional<std::string>, EngineError> redo();

    // ---- output ----

    // Appends one line for the user.
    void echo(std::string line);
    const std::vector<std::string>& output() const { return output_; }
    std::vector<std::string> take_output();

    // ---- settings and the view ----

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    // A copy whose snap and grid units come from the active drawing's SNAPUNIT (positive
    // components) and GRIDUNIT (non-negative components), else (0.5, 0.5).
    Settings drafting_settings() const;
    // The drawing window in pixels (width, height).
    Vec2 viewport_size() const { return viewport_; }
    void set_viewport_size(Vec2 pixels) { viewport_ = pixels; }
    // Drawing units per pixel: the current view's height over max(viewport height, 1); a view
    // height of 10 without a document.
    double pixel_size() const;
    // Where commands act: model space in the model layout, while a layout viewport is active, or
    // without a document; else the current layout's paper space.
    brivok_doc::Space space() const;
    // The current layout's space, whether or not a viewport is active.
    brivok_doc::Space layout_space() const;
    // AUNITS, ANGBASE and ANGDIR of the active drawing (all zero without a document).
    AngleSettings angle_settings() const;
    // The properties of new entities from the header: CLAYER, CECOLOR (with CECOLOR_RGB),
    // CELTYPE, CELWEIGHT, CELTSCALE, CPLOTSTYLE.
    brivok_doc::entity::Common current_common() const;
    // Zooms the active document to the extents of `space()` (the limits when empty).
    std::expected<void, EngineError> zoom_extents();
    // The paper sheet of a layout without an active viewport, else LIMMIN..LIMMAX.
    std::expected<brivok_geom::Bounds2, EngineError> zoom_limits() const;
    // Makes a tiled model viewport current ("No such viewport.").
    std::expected<void, EngineError> activate_tile(std::size_t index);

    // ---- selection ----

    std::vector<Handle> selection() const;
    // What a command starting now takes as chosen beforehand: with PICKFIRST on, the selection's
    // objects that the current space still holds and shows, in order; else nothing. An object
    // frozen, turned off or hidden since it was selected would be changed unseen.
    std::vector<Handle> pickfirst_selection() const;
    // What a call that names no objects takes: the selection, in order, less the objects frozen,
    // turned off or hidden since they were selected, which would be changed unseen.
    std::vector<Handle> shown_selection() const;
    // Replaces the active document's selection (first occurrences kept).
    void set_selection(const std::vector<Handle>& handles);
    // The same for a select phase showing what it has gathered so far: a selection the command's
    // end clears, unless the command sets one itself (set_selection) after it. Otherwise what one
    // command was given would be taken at once by the next one that accepts a selection.
    void mirror_selection(const std::vector<Handle>& handles);
    // Stores the previous selection (what the word Previous gives).
    void remember_selection(const std::vector<Handle>& handles);
    // The object-selection words, picks and windows at prompts that accept selection: the input
    // for the machine, or none when it was consumed.
    std::expected<std::optional<Input>, EngineError> preprocess_selection(Input in);

    // ---- entities ----

    // Adds an entity with the current properties to `space()`; a kind whose style is annotative
    // also gets the current annotation scale.
    std::expected<Handle, EngineError> add_entity(brivok_doc::entity::EntityKind kind);
    // The grip points of an entity of model space or a layout ("no such object").
    std::expected<std::vector<Vec2>, EngineError> grips_of(Handle handle) const;

    // ---- commands ----

    // The command table the session looks commands up in: the process table unless another was
    // given (tests and embedders assemble their own; it must outlive the session's use of it).
    const cmd::CommandTable& commands() const;
    void use_commands(const cmd::CommandTable* table) { table_ = table; }

    // The JSON path (see the note above).
    std::expected<Json, EngineError> execute(std::string_view id, const Json& params);
    // Starts the command a typed name resolves to (aliases, user aliases).
    std::expected<void, EngineError> start(std::string_view typed_name);
    // One input to the running machine.
    std::expected<void, EngineError> feed(Input in);
    // The front ends' entry: with no command running, Enter repeats the last command; otherwise
    // the input is fed. After a handle list reached a machine in single-selection mode, an Enter
    // follows when the new prompt still accepts selection.
    std::expected<void, EngineError> input(Input in);
    // Ends the running command: hooks, non-finite check and one undo step (undo flag only).
    void finish();
    // Escape from outside: ends a transparent command and puts the suspended one back, else
    // hands Escape to the running machine; with nothing running it resets the pending selection
    // state and empties the selection.
    void cancel();
    // Ends whatever command runs, as `cancel` does; with nothing running only the pending
    // selection state goes. Switching or closing drawings is no Escape at the prompt: the
    // selection of the drawing left, or of the one still active, stays.
    void end_command();
    // One command-line entry: a command name when nothing runs, else typed input for the running
    // command (a transparent command's name suspends it).
    std::expected<void, EngineError> cmdline(std::string_view text);
    // A line typed at the command line: a space acts as Enter, so "circle 0,0 5" starts the
    // command and answers two prompts, each piece one command-line entry. A prompt whose answer
    // is free text (`Prompt::rest_of_line`: a text's content, a file path) gets the rest of the
    // line whole. A double quote at an entry's start or after a comma runs to the next one, quotes
    // dropped (-layer make "Interior walls", -layer new "A B",C); a space after a comma stays in
    // the entry (-layer new Walls, Doors); a keyword holding a space typed in full is one entry.
    // Stops at the first refused entry: the rest of the line was meant for the prompts after it.
    std::expected<void, EngineError> type_line(std::string_view text);
    // The message with which the latest entry of `cmdline`, `type_line` or `input`, or the
    // latest `cancel`, was refused, already echoed: the running machine refused the entry and
    // asks again, or the command it ended was undone (a result beyond the drawing's range, a
    // constraint that could not hold). None when all went through.
    const std::optional<std::string>& refusal() const { return refusal_; }
    // Script text: each line (a trailing carriage return and white space removed; lines whose
    // first non-blank character is ";" skipped) read as `type_line` reads it. A refused entry
    // whose prompt stands is echoed and the next line answers that prompt again, as typed; any
    // other failure ends the script, and so does a command undone at its end (see `refusal`).
    // A failure ends the command left running, as Escape does, so the next entry starts one.
    std::expected<void, EngineError> script(std::string_view text);
    // One typed token to an input: point modifiers first (at prompts that take them), then the
    // token rules of engine/typed_input.hpp with direct distance entry along a tracking alignment
    // or the ortho direction. None when a modifier consumed the token.
    std::expected<std::optional<Input>, EngineError> typed(std::string_view token);
    // Applies pending point modifiers (object snap override, filters, from, mid-between-two,
    // temporary tracking) to a picked point: the point input, or none while modifiers still wait.
    // An object snap override searches the active drawing's current space within the aperture
    // (max(APERTURE, 1) pixels, hatches only with OSNAPHATCH) from the prompt's base point,
    // deferred where the prompt allows it; when it finds nothing it echoes "No {mode} found for
    // specified point." and gives none. Plain picks are not snapped by OSMODE.
    std::expected<std::optional<Input>, EngineError> modifier_point(Vec2 pick);
    // The object snap override for the next point (a single mode bit, or 0 for a point taken as
    // given); none clears it. The next point input uses it up; so does the end of the command.
    void set_snap_override(std::optional<std::uint32_t> mode);
    std::optional<std::uint32_t> snap_override() const;
    // The pending point modifiers and the tracker (none before the first modifier).
    const snap::PointInput* point_input() const { return point_input_.get(); }
    // "Command:" when nothing runs, else the machine's prompt line, with ">>" in front while a
    // suspended command waits.
    std::string prompt_text() const;
    // The prompt that typed input answers: a pending selection mode's, else the running
    // machine's, else the command prompt.
    Prompt active_prompt() const;
    // The running command's id and machine, if any (empty while the machine's input runs).
    const CommandSpec* running_command() const;
    // The command suspended under a transparent one, if any.
    const CommandSpec* suspended_command() const;
    // The command whose machine is working on an input or beginning, if any: what it reads
    // of the session (CMDNAMES) still names it.
    const CommandSpec* stepping_command() const { return stepping_; }
    const Interactive* running_machine() const;
    // Runs the non-finite scan of what changed since `before`; a refusal restores `before` and
    // fails with the message naming the entity.
    std::expected<void, EngineError> refuse_non_finite(const DrawingPtr& before);
    // Fails with the scan's message when it would refuse `e` as a new entity: a piece of one
    // checked before it is written, where scanning the whole entity after each change would cost
    // its size every time.
    std::expected<void, EngineError> refuse_faulty(const brivok_doc::entity::Entity& e) const;

    // ---- typed-input state ----

    std::optional<Vec2> last_point() const { return last_point_; }  // LASTPOINT
    void set_last_point(Vec2 p) { last_point_ = p; }
    Vec2 cursor() const { return cursor_; }  // the last cursor position a front end reported
    // A front end with a pointer reports the cursor; until it does, the session has no pointer
    // (JSON, scripts, the MCP tools) and a typed distance after an angle override runs along
    // the locked angle itself rather than toward a cursor nobody moved.
    void set_cursor(Vec2 p) {
        cursor_ = p;
        pointer_ = true;
    }
    // The viewport point of the snap that resolved the point input being handed over, if any.
    const snap::ViewportPoint* pick_viewport_point() const { return pick_viewport_.get(); }

    // ---- state of command modules ----

    // The state a command module keeps for the whole session (the last answer to a prompt, a
    // clipboard, an open comparison): one value per type, value-initialised on first use and kept
    // until the session ends. Each module defines its type in its own source; the session only
    // holds it and knows nothing of what it means.
    template <class T>
    T& module_state() {
        if (void* found = find_state(state_key<T>())) return *static_cast<T*>(found);
        auto made = std::make_shared<T>();
        T& state = *made;
        module_states_.push_back(ModuleState{state_key<T>(), std::move(made)});
        return state;
    }
    // The state of type T when a command made it, else null: for availability checks and other
    // readers that must not make it.
    template <class T>
    const T* find_module_state() const {
        return static_cast<const T*>(find_state(state_key<T>()));
    }

private:
    Session();

    // One module's state. A shared pointer to void destroys the type it was made with, which the
    // session never sees.
    struct ModuleState {
        const void* key = nullptr;
        std::shared_ptr<void> value;
    };
    // A distinct address per type: a function-local static of an inline function is one object
    // in the whole program.
    template <class T>
    static const void* state_key() {
        static constexpr char key = 0;
        return &key;
    }
    void* find_state(const void* key) const;

    // A running interactive command: its record, its machine (empty while its input runs), and
    // what finish measures against.
    struct Running {
        const CommandSpec* spec = nullptr;
        std::unique_ptr<Interactive> machine;
        DrawingPtr before;
        std::vector<Handle> selection_before;
        std::optional<std::uint64_t> doc_uid;
        std::uint64_t history_before = 0;  // the document's history_moves when it began
        // The point modifiers it waited with while a transparent command ran over it.
        std::vector<pointmod::Frame> modifiers;
        // The selection it was entering then: a mode with its points, a window's first corner,
        // Single.
        std::shared_ptr<select::SelectMode> select_mode;
        std::optional<Vec2> implied_corner;
        bool single_select = false;
    };

    DocState* doc_by_uid(std::optional<std::uint64_t> uid);
    // A change of view only (through the active layout viewport) made since `before` while a
    // typed command waits is no part of that command's step: the step's start takes the new view,
    // so undoing or redoing the step leaves the view where the user put it.
    void carry_view_change(std::optional<std::uint64_t> uid, const DrawingPtr& before);
    // Groups, constraints, associativity.
    // The after-command hooks; a failure (the constraints refused the edit) is returned.
    std::expected<void, EngineError> after_hooks(const DrawingPtr& before, bool ran, std::optional<std::uint64_t> uid);
    // What the active drawing's file kept of the named records the command removed goes too.
    void forget_kept_of_gone(const DrawingPtr& before);
    // Aligned texts whose string or style the command changed store the height they are drawn at,
    // and dimensions it made, or whose points it moved, the value they now measure.
    void refresh_derived(const DrawingPtr& before);
    // Echoes a refused entry and keeps it as the refusal, with whether its prompt asks again.
    void refuse(std::string text, bool asks_again);
    // A layout viewport whose clip boundary the command removed is unclipped: it keeps its
    // rectangle and its view.
    void unclip_from_gone_boundaries(const DrawingPtr& before);
    // A point modifier typed at the prompt, pushed on the stack: true when the token was one;
    // "Too many point modifiers." beyond the limit.
    std::expected<bool, EngineError> push_modifier(const Prompt& p, std::string_view token);
    // `typed` after its modifier test: the token as input at prompt `p`.
    std::expected<std::optional<Input>, EngineError> typed_input(const Prompt& p, std::string_view token);
    // Runs the machine's begin (no input) or one input, and acts on its step.
    std::expected<void, EngineError> step_machine(std::optional<Input> in);
    // Gives the suspended command the running slot back, with the selection it was entering.
    void resume_suspended();

    const cmd::CommandTable* table_ = nullptr;
    std::vector<std::unique_ptr<DocState>> docs_;
    std::size_t active_ = 0;
    std::uint32_t drawing_counter_ = 0;
    Settings settings_;
    Vec2 viewport_{kViewportWidth, kViewportHeight};
    std::vector<std::string> output_;
    std::unique_ptr<Running> running_;
    std::unique_ptr<Running> suspended_;
    // The command whose machine is working on an input (its running slot is empty meanwhile).
    const CommandSpec* stepping_ = nullptr;
    std::string last_command_;
    std::optional<Vec2> last_point_;
    Vec2 cursor_;
    bool pointer_ = false;  // a front end has reported a cursor
    std::shared_ptr<snap::PointInput> point_input_;       // pending point modifiers, tracking
    std::shared_ptr<snap::ViewportPoint> pick_viewport_;
    std::shared_ptr<select::SelectMode> select_mode_;     // a selection mode being entered
    std::optional<Vec2> implied_corner_;                  // the first corner of an implied window
    bool single_select_ = false;
    // The selection is a select phase's mirror (mirror_selection), not a result.
    bool mirrored_selection_ = false;
    std::optional<std::string> refusal_;                  // see refusal()
    bool refusal_asks_again_ = false;                     // refusal_ left the prompt standing
    std::vector<ModuleState> module_states_;              // few: a linear search finds them
};

}  // namespace brivok_engine
