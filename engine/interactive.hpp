// Interactive command machines and what they exchange with the session: the `Prompt` a machine
// shows, the `Input` items it receives, and the `Step` it answers.
//
// A machine never reads typed text itself. The session turns each command-line token into one
// `Input` against the machine's current prompt (an empty token is Enter, a matched keyword arrives
// in the prompt's own spelling, point text at a point prompt arrives as a point, everything else,
// numbers included, as text), applies object snaps and point modifiers to picks, and runs the
// object-selection words at selection prompts. The machine then sees only finished items.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_sink.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {

using brivok_geom::Vec2;

class Session;

// What a prompt accepts.
struct Accept {
    bool point = false;
    bool number = false;
    bool text = false;
    bool select = false;
    bool enter = false;

    friend bool operator==(const Accept&, const Accept&) = default;
};
// {"point", "number", "text", "select", "enter"} booleans, in that order.
void serialize(brivok_base::json::Sink& sink, const Accept& accept);

// How the keyword list is written in the prompt line. Most prompts use `Plain`; the drawing and
// settings commands keep their own "or [" form, some of them with a closing colon.
enum class PromptStyle : std::uint8_t {
    Plain,    // text [A/B] <d>
    Or,       // text or [A/B] <d>
    OrColon,  // text or [A/B] <d>:
};

// The grip a prompt is about, for the front end to highlight.
struct PromptGrip {
    Handle handle;
    std::uint32_t index = 0;

    friend bool operator==(const PromptGrip&, const PromptGrip&) = default;
};

// What a machine asks now.
struct Prompt {
    // The rubber-band origin, also the reference of relative input and of direct distance entry.
    std::optional<Vec2> base;
    // A second point the front end may draw the rubber band to (two-point previews).
    std::optional<Vec2> second;
    std::string text;
    // Written with their abbreviation in capitals: "Close", "eXit", "2Points", "Second pt".
    std::vector<std::string> keywords;
    // The default answer shown in angle brackets. Enter is delivered as Enter, never replaced
    // by the default: the machine decides what Enter means.
    std::optional<std::string> default_answer;
    Accept accept;
    // Set where a tangent or perpendicular pick may stay deferred (the snap layer then answers
    // with a deferred snap input instead of a point).
    bool deferral = false;
    std::optional<PromptGrip> grip;
    PromptStyle style = PromptStyle::Plain;
    // Set where the answer is free text (a text's content, a description, a file path): the
    // rest of a typed line goes to the prompt whole, spaces and all. Elsewhere a space ends an
    // entry. Front ends see no difference: neither the accept object nor the prompt line shows it.
    bool rest_of_line = false;

    Prompt() = default;
    Prompt(std::string text_, Accept accept_) : text(std::move(text_)), accept(accept_) {}

    // The prompt with this keyword list (copied, in order).
    Prompt kw(std::vector<std::string> list) const&;
    Prompt kw(std::vector<std::string> list) &&;
    // The prompt with this default answer.
    Prompt with_default(std::string answer) const&;
    Prompt with_default(std::string answer) &&;
    // The prompt with `rest_of_line` as given.
    Prompt whole_line(bool on = true) const&;
    Prompt whole_line(bool on = true) &&;

    // The prompt line: the text, the keyword list and the default in the prompt's style.
    std::string display() const;
    // The keyword that typed text selects, spelled as the list writes it, or none. The text is
    // trimmed and compared without regard to ASCII case with each keyword and its
    // abbreviation, in list order; failing that, the first keyword that begins with the text
    // wins, when the text is at least as long as that keyword's abbreviation.
    std::optional<std::string> match_keyword(std::string_view typed) const;
    // Whether the front end treats the prompt as picking objects: it accepts object selection,
    // or it accepts only points and its text begins with "Select".
    bool picks_objects() const;
};

// A keyword's abbreviation: its ASCII capitals and digits in order ("eXit" gives X, "Layer2"
// gives L2), or its first character when it has none ("?" gives ?).
std::string keyword_abbreviation(std::string_view keyword);

// A pick whose object snap stayed deferred (tangent or perpendicular to an object that is not
// yet fixed): the snap mode bit, the object as a circle or a line, and the pick point.
struct DeferredSnap {
    enum class Shape : std::uint8_t { Circle, Line };
    std::uint32_t mode = 0;  // the OSMODE bit: 128 perpendicular, 256 tangent
    Shape shape = Shape::Circle;
    Vec2 a;              // circle centre, or the line's first point
    Vec2 b;              // the line's second point
    double radius = 0;   // circle radius
    Vec2 pick;

    friend bool operator==(const DeferredSnap&, const DeferredSnap&) = default;
};

// One item of input for a machine.
class Input {
public:
    enum class Kind : std::uint8_t {
        Point,    // a point after snaps, filters and tracking; typed coordinates arrive here
        Pick,     // a cursor pick the session has not turned into a point or a selection
        Snap,     // a deferred tangent or perpendicular pick
        Keyword,  // one of the prompt's keywords, in the prompt's spelling
        Text,     // any other typed text, numbers included
        Handles,  // selected objects
        Enter,    // an empty entry
        Escape,   // cancel
    };

    static Input point(Vec2 p) { return Input(Kind::Point, p); }
    static Input pick(Vec2 cursor) { return Input(Kind::Pick, cursor); }
    static Input snap(DeferredSnap s);
    static Input keyword(std::string k) { return Input(Kind::Keyword, std::move(k)); }
    static Input text(std::string t) { return Input(Kind::Text, std::move(t)); }
    static Input handles(std::vector<Handle> h);
    static Input enter() { return Input(Kind::Enter); }
    static Input escape() { return Input(Kind::Escape); }

    Kind kind() const { return kind_; }
    bool is(Kind k) const { return kind_ == k; }
    // The point of a Point or the cursor of a Pick (and the pick point of a Snap).
    Vec2 where() const { return point_; }
    // The keyword or the text.
    const std::string& str() const { return text_; }
    const std::vector<Handle>& handle_list() const { return handles_; }
    const DeferredSnap& deferred() const { return snap_; }
    // The keyword, when this is one.
    bool is_keyword(std::string_view k) const { return kind_ == Kind::Keyword && text_ == k; }

    friend bool operator==(const Input&, const Input&) = default;

private:
    explicit Input(Kind k) : kind_(k) {}
    Input(Kind k, Vec2 p) : kind_(k), point_(p) {}
    Input(Kind k, std::string t) : kind_(k), text_(std::move(t)) {}
    Kind kind_;
    Vec2 point_;
    std::string text_;
    std::vector<Handle> handles_;
    DeferredSnap snap_;
};

// The answer of a machine's `begin` and `input`.
enum class Step : std::uint8_t {
    Continue,  // keep prompting
    Done,      // the session finishes the command (hooks, non-finite check, one undo step)
    Cancel,    // the session echoes "*Cancel*" and finishes the command the same way
};

using StepResult = std::expected<Step, EngineError>;

// An interactive command machine. The operations are in this fixed order: name, prompt, input,
// begin, preview; `escape` follows them. While `input` runs, the session's running-command slot
// is empty (the machine is taken out and put back), so a machine may call session operations
// that look at the running command.
class Interactive {
public:
    virtual ~Interactive();
    // The upper-case command name shown in messages ("LINE").
    virtual std::string name() const = 0;
    // The prompt to show now.
    virtual Prompt prompt(const Session& session) const = 0;
    // One input item. A failure is echoed by the session, and the machine stays at its prompt.
    virtual StepResult input(Session& session, const Input& in) = 0;
    // Run once when the command starts; keeps prompting by default.
    virtual StepResult begin(Session& session);
    // The transient entities drawn as the rubber band for this cursor position, appended to
    // `out`; draws nothing by default.
    virtual void preview(const Session& session, Vec2 cursor,
                         std::vector<brivok_doc::entity::EntityKind>& out) const;
    // The answer to Escape, which the session hands to the running machine: cancelled by
    // default. Machines whose Escape means something else (grip editing ignores it) override it.
    virtual StepResult escape(Session& session);
    // Whether a refused input ends the command, the refusal still being the input's outcome (a
    // script ends with it), instead of leaving the machine at its prompt.
    virtual bool ends_on_refusal() const;
    // Whether the machine checks what an input would write before writing it, so that a refused
    // input has left the drawing untouched: the session then keeps no copy of the drawing for
    // each input, and an entity grown in place costs what changed, not its whole size, each time.
    virtual bool writes_only_checked() const;
};

}  // namespace brivok_engine
