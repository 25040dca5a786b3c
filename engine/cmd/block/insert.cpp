// INSERT: a block reference by JSON (also of a drawing file, also exploded at once) and by its
// questions with a rubber-band preview.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/block_place.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::blocks {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;

namespace {

constexpr std::string_view kInsertId = "insert";

// Brings an angle into one turn from 0 to 2 pi, with 0 for a value that is not finite. fmod keeps
// the sign of its argument, so -pi/2 stays negative and needs the added turn to become 3 pi/2.
double turn(double a) {
    if (!std::isfinite(a)) return 0.0;
    a = std::fmod(a, 2 * std::numbers::pi);
    return a < 0 ? a + 2 * std::numbers::pi : a;
}

// The placed reference's pieces, as EXPLODE answers with them: {"handles": [...]}. Exploded as
// the typed INSERT does, so that a locked current layer does not leave it whole.
std::expected<Json, EngineError> explode_placed(Session& session, Handle h) {
    // The reference is already in the drawing at this point. Once it is exploded, the handles of
    // its pieces are what the caller can still work with, so they are the answer.
    auto pieces = insert_file::explode_insert(session, h);
    if (!pieces) return std::unexpected(pieces.error());
    Json handles = Json::array();
    for (Handle piece : *pieces) handles.push_back(piece.hex());
    return Json{{"handles", std::move(handles)}};
}

// Leading star: the reference is exploded after placement; the star and the white space after
// it are dropped, unless a block keeps the name with that space.
bool strip_star(std::string& name, const brivok_doc::Drawing* drawing) {
    // Changes the name in place and returns whether the star was there: "*DOOR" becomes "DOOR"
    // with true, while "DOOR" and an empty name stay as they are with false.
    if (name.empty() || name.front() != '*') return false;
    const std::string_view rest = std::string_view(name).substr(1);
    name = kit::given_block_name(drawing, rest);
    return true;
}

}  // namespace

// Places a reference from JSON in one go: it settles the name, defines the block if a file is
// given, reads and checks the placement values, and hands them to insert_with(). It works on its
// own copy of the parameters, so setting "explode" and "name" below does not reach the caller's
// object.
std::expected<Json, EngineError> insert_call(Session& session, const Json& params) {
    Json p = params.is_object() ? params : Json::object();
    std::optional<std::string> name;
    if (auto n = str_param(p, "name")) {
        auto d = session.doc();
        const brivok_doc::Drawing* drawing = d ? &**d : nullptr;
        name = kit::given_block_name(drawing, *n);
        // The star wins over an "explode" value in the call: "*DOOR" with "explode": false is
        // still exploded.
        if (strip_star(*name, drawing)) p["explode"] = true;
    }
    if (auto path = str_param(p, "file")) {
        // A missing or empty name falls back to the stem of the file path.
        FileRef ref{name && !name->empty() ? *name : insert_file::stem(*path), *path, true};
        auto defined = insert_file::define(ref, session);
        if (!defined) return std::unexpected(defined.error());
        // From here on the name that define() returned is used, whatever the call said.
        name = *defined;
    }
    if (name) p["name"] = *name;
    // This is reached without a name only if no file was given either, because a file has set one
    // above.
    if (!name) return std::unexpected(bad(kInsertId, msg::kNameRequired));
    auto at = point_req(kInsertId, p, "at");
    if (!at) return std::unexpected(at.error());
    const auto factors = scale_factors(p);
    if (!factors) return std::unexpected(bad(kInsertId, msg::kScaleShape));
    const auto [sx, sy] = *factors;
    // Zero is refused on either axis, so a factor list such as [2, 0] does not pass. Negative
    // factors do.
    if (sx == 0.0 || sy == 0.0) return std::unexpected(bad(kInsertId, msg::kScaleZero));
    if (!within_reach(*at)) return std::unexpected(bad(kInsertId, msg::point_out_of_reach("at")));
    if (!within_reach(sx) || !within_reach(sy)) return std::unexpected(bad(kInsertId, msg::value_out_of_reach("scale")));
    double rotation = 0.0;
    // This reader is lenient: a rotation that is no number, or not finite, counts as 0. Degrees
    // become radians here, so 90 is passed on as pi/2.
    if (const Json* r = member(p, "rotation"); r != nullptr && r->is_number()) {
        const double deg = r->get<double>();
        rotation = std::isfinite(deg) ? deg * std::numbers::pi / 180.0 : 0.0;
    }
    const Json* a = member(p, "attribs");
    const Json tags = a != nullptr && a->is_object() ? *a : Json::object();
    std::optional<Vec2> base;
    // Without a usable point the base stays unset, which is different from a base at (0, 0).
    if (const Json* b = member(p, "basePoint")) base = point_value(*b);
    if (base && !within_reach(*base)) return std::unexpected(bad(kInsertId, msg::point_out_of_reach("basePoint")));
    const bool explode = bool_or(p, "explode", false);
    // The refusal is looked up before anything is placed. Asked afterwards, it would leave a whole
    // reference in the drawing behind an error.
    if (explode) {
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        if (auto refused = insert_file::explode_refusal(**d, *name)) return std::unexpected(bad(kInsertId, *refused));
    }
    auto placed = insert_with(session, *name, *at, sx, sy, rotation, base, tags);
    if (!placed) return std::unexpected(placed.error());
    if (explode) return explode_placed(session, *placed);
    // The answer is built from the inside out: the added handle first, then the note on unknown
    // tags, then the one on line breaks. An exploded reference has returned above and gets neither
    // note.
    return attedit::with_line_break_note(session, *placed, tags,
                                         attedit::with_unknown_tags(session, *placed, tags, kit::added(*placed)));
}

namespace {

// `name` is required unless a file names the block; `scale` is a number or [x, y]; `attribs` is
// an object of any tags.
constexpr kit::Param kInsertParams[] = {
    kit::text("name").defaulted().refused_as(msg::kNameRequired),
    kit::text("file"),
    kit::point("at").required(),
    kit::value("scale").must_be("a number or [x, y]"),
    kit::number("rotation").described("degrees"),
    // Beyond reach keeps the family's own refusal.
    kit::point("basePoint").unbounded(),
    kit::value("attribs").described("{TAG: value}"),
    kit::boolean("explode"),
};

// Every value is checked before anything is defined or placed, in the order the reader takes
// them; the reader then works on the call as given.
std::expected<kit::Answer, EngineError> run_insert(Session& session, const kit::Params& p) {
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    auto file = p.opt_text("file");
    if (!file) return std::unexpected(file.error());
    // Either of the two is enough, as a file can supply the block name.
    if (!*name && !*file) return std::unexpected(p.bad(msg::kNameRequired));
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    auto scale = kit::opt_scale_factors(p, "scale");
    if (!scale) return std::unexpected(scale.error());
    auto rotation = p.opt_number("rotation");
    if (!rotation) return std::unexpected(rotation.error());
    auto attribs = p.opt_value("attribs");
    if (!attribs) return std::unexpected(attribs.error());
    // A null pointer means that the key was not given, which is allowed. A value that is there
    // must be an object.
    if (*attribs != nullptr && !(*attribs)->is_object()) return std::unexpected(p.refuse("attribs"));
    auto base = p.opt_point("basePoint");
    if (!base) return std::unexpected(base.error());
    auto explode = p.opt_boolean("explode");
    if (!explode) return std::unexpected(explode.error());
    // The values read above served only to refuse bad calls early. insert_call() reads the whole
    // call again, including the forms that it alone interprets, such as the leading star.
    auto r = insert_call(session, p.whole());
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

MachineResult insert_machine(Session&) { return std::make_unique<InsertM>(); }

}  // namespace

// Ties the two faces to one command: machine() asks the typed questions through InsertM, and run()
// takes the JSON call after the schema.
const kit::Register insert_commands{
    kit::Command("insert", "Block...", {.enabled = &has_doc, .undo = true})
        .menu({"Insert", "Block..."})
        .aliases({"i", "-insert", "ddinsert"})
        .params(
            "{name (\"*NAME\": exploded), file?: DXF/DWG path (defines or redefines block `name`, default the file "
            "name, from its model space; base point $INSBASE), at: [x,y], scale?: number | [x, y], rotation? "
            "(degrees), basePoint?: [x,y] (block coordinates), attribs?: {TAG: value}, explode?: bool}")
        .machine(&insert_machine)
        .schema(kInsertParams)
        .run(&run_insert),
};

// Starts the dialogue at the insertion point with a block chosen elsewhere. choose() is skipped,
// so no attribute questions are queued and INSNAME keeps its value. The name is not checked here,
// so the caller has to pass one that the drawing knows.
std::unique_ptr<InsertM> InsertM::at_point(std::string block) {
    auto m = std::make_unique<InsertM>();
    m->block_ = std::move(block);
    m->state_ = State::Point;
    return m;
}

namespace {

// This wrapper is needed because a function pointer must match its return type exactly: at_point()
// returns a pointer to InsertM, not to Interactive.
std::unique_ptr<Interactive> place_from_point(std::string block) { return InsertM::at_point(std::move(block)); }

// INSERT's machine places the references other families place by hand (attaching a drawing).
const bool place_machine_set = (kit::set_place_machine(&place_from_point), true);

}  // namespace

Prompt InsertM::prompt(const Session& session) const {
    // The point from which the later prompts measure a corner or a direction. input() uses the
    // same fallback to (0, 0), so what is shown and what is computed agree.
    const Vec2 origin = at_.value_or(Vec2{0, 0});
    auto with_base = [&](Prompt p) {
        p.base = origin;
        return p;
    };
    switch (state_) {
        case State::Name: {
            Prompt p = Prompt(std::string(msg::kNamePrompt), Accept{.text = true, .enter = true}).kw({"?"});
            if (auto d = session.doc()) {
                const std::string last = (*d)->header.str("INSNAME", "");
                // The block inserted last is offered only if there is one, as an empty default
                // would look like an answer.
                if (!last.empty()) p = std::move(p).with_default(last);
            }
            return p;
        }
        // Enter keeps the definition that the drawing already has, so replacing it takes an
        // explicit yes.
        case State::Redefine:
            return Prompt(msg::redefine_prompt(pending_file_ ? pending_file_->name : ""), Accept{.enter = true})
                .kw({"Yes", "No"})
                .with_default("N");
        // The keywords set the base point, scale or rotation ahead of the point. Each returns to
        // this question, and advance() later skips the scale and rotation questions already
        // answered.
        case State::Point:
            return Prompt(std::string(msg::kInsertionPrompt), Accept{.point = true, .enter = true})
                .kw({"Basepoint", "Scale", "Rotate"});
        case State::Base: return Prompt(std::string(msg::kInsertBasePrompt), Accept{.point = true, .enter = true});
        case State::UniformScale:
            return Prompt(std::string(msg::kUniformScalePrompt), Accept{.number = true, .enter = true})
                .with_default("1");
        case State::PresetRotation:
            return Prompt(std::string(msg::kRotationPrompt), Accept{.number = true, .enter = true})
                .with_default("0");
        case State::XScale:
            return with_base(
                Prompt(std::string(msg::kXScalePrompt), Accept{.point = true, .number = true, .enter = true})
                    .kw({"Corner"})
                    .with_default("1"));
        case State::Corner:
            return with_base(Prompt(std::string(msg::kCornerPrompt), Accept{.point = true, .enter = true}));
        // The default is a phrase, not a number. input() never parses it, but takes Enter as a
        // repeat of the X factor.
        case State::YScale:
            return Prompt(std::string(msg::kYScalePrompt), Accept{.number = true, .enter = true})
                .with_default("use X scale factor");
        case State::Rotation:
            return with_base(
                Prompt(std::string(msg::kRotationPrompt), Accept{.point = true, .number = true, .enter = true})
                    .with_default("0"));
        case State::Attribute: {
            // The number of answers so far is also the index of the open question, so no separate
            // counter can get out of step.
            const std::size_t i = answers_.size();
            const Question* q = i < queue_.size() ? &queue_[i] : nullptr;
            std::string text = q == nullptr || q->prompt.empty() ? std::string(msg::kAttributeValuePrompt) : q->prompt;
            return Prompt(std::move(text), Accept{.text = true, .enter = true})
                .with_default(q == nullptr ? std::string() : q->fallback)
                .whole_line();
        }
    }
    return Prompt();
}

// Checks a block name and prepares the dialogue for it. A name that can't be used is echoed and
// leads back to the name question instead of ending the command with an error. Otherwise the
// attribute questions are collected, the name is remembered and the insertion point is next.
StepResult InsertM::choose(Session& session, const std::string& name) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    auto block = (*d)->block(name);
    if (!block) {
        session.echo(msg::not_found(name));
        state_ = State::Name;
        return Step::Continue;
    }
    if (auto why = brivok_engine::msg::xref_refusal("block", block->name)) {
        session.echo(*why);
        state_ = State::Name;
        return Step::Continue;
    }
    if (exploded_) {
        // This is checked now so that the user learns of it before answering the placement
        // questions.
        if (auto refused = insert_file::explode_refusal(**d, name)) {
            session.echo(*refused);
            state_ = State::Name;
            return Step::Continue;
        }
    }
    // Questions and answers of an earlier choice are dropped together, because advance() pairs
    // them by index.
    queue_.clear();
    answers_.clear();
    // A reference that is exploded right after placement gets no attribute questions, so the queue
    // stays empty.
    if (!exploded_) {
        for (const auto& e : block->entities) {
            // Constant definitions take no answer. The others are queued in the order in which
            // they stand in the block, and advance() relies on that order when it writes the
            // answers by position.
            if (const auto* def = e->kind.get_if<Type::AttDef>(); def != nullptr && !def->constant) {
                queue_.push_back(Question{def->tag, def->prompt, def->text.value});
            }
        }
    }
    // The stored name is remembered, not the spelling typed, and becomes the default of the next
    // name question.
    auto w = session.doc_mut();
    if (!w) return std::unexpected(w.error());
    (*w)->header.set_str("INSNAME", block->name);
    block_ = block->name;
    state_ = State::Point;
    return Step::Continue;
}

StepResult InsertM::choose_file(Session& session, const FileRef& ref) {
    auto defined = insert_file::define(ref, session);
    if (!defined) {
        // Back to the block name, so that another answer can be given.
        session.echo(defined.error().text());
        state_ = State::Name;
        return Step::Continue;
    }
    return choose(session, *defined);
}

// Moves to the first thing still unanswered, in the order scale, rotation, attributes, and places
// the reference when nothing is left. input() calls it after the answers that may complete the
// set. With a scale and a rotation set beforehand, the insertion point leads straight to the
// attributes, or to the placement if the block has none.
StepResult InsertM::advance(Session& session) {
    if (!scale_) {
        // An exploded block is asked for one factor for both axes.
        state_ = exploded_ ? State::UniformScale : State::XScale;
        return Step::Continue;
    }
    if (!rotation_) {
        state_ = State::Rotation;
        return Step::Continue;
    }
    state_ = State::Attribute;
    // With an empty queue the test falls through, so a block without attribute questions is placed
    // in this same call.
    if (answers_.size() < queue_.size() || !block_ || !at_) return Step::Continue;
    Json tags = Json::object();
    // Tags are keys here, so of two questions with the same tag only the later answer survives in
    // this object. The loop below puts both right.
    for (std::size_t i = 0; i < queue_.size(); ++i) tags[queue_[i].tag] = answers_[i];
    auto placed = insert_with(session, *block_, *at_, scale_->first, scale_->second, *rotation_, base_, tags);
    if (!placed) return std::unexpected(placed.error());
    // Answers go to the attributes by position, so two definitions of one tag keep their own.
    if (!queue_.empty()) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        auto set = (*d)->modify_entity(*placed, [&](ent::Entity& e) {
            auto* ins = e.kind.get_if<Type::Insert>();
            // The shorter list sets the limit, so a reference with fewer attributes than answers,
            // or more, is never read past its end.
            for (std::size_t i = 0; ins != nullptr && i < ins->attribs.size() && i < answers_.size(); ++i) {
                ins->attribs[i].text.value = answers_[i];
            }
        });
        if (!set) return std::unexpected(EngineError::from(set.error()));
        if (std::ranges::any_of(answers_, attedit::has_line_break)) attedit::say_line_breaks(session);
    }
    if (exploded_) {
        // Exploding comes last, and when it fails the error is returned after the reference has
        // been placed.
        auto pieces = insert_file::explode_insert(session, *placed);
        if (!pieces) return std::unexpected(pieces.error());
    }
    return Step::Done;
}

StepResult InsertM::input(Session& session, const Input& in) {
    const bool typed = in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword);
    const bool placing = state_ == State::Point || state_ == State::Base;
    // The insertion point and the base point share this check. The state is unchanged, so the
    // question can be answered again.
    if (placing && in.is(Input::Kind::Point) && !within_reach(in.where())) {
        return std::unexpected(kit::message(msg::kPointOutOfReach));
    }
    switch (state_) {
        case State::Name: {
            std::string answer;
            auto doc = session.doc();
            const brivok_doc::Drawing* drawing = doc ? &**doc : nullptr;
            if (typed) {
                answer = kit::given_block_name(drawing, in.str());
            } else if (in.is(Input::Kind::Enter)) {
                if (auto d = session.doc()) answer = (*d)->header.str("INSNAME", "");
            } else {
                return Step::Continue;
            }
            // "?" lists the block names and leaves the state alone, so the same question follows.
            if (answer == "?") {
                auto d = session.doc();
                if (!d) return std::unexpected(d.error());
                session.echo(msg::defined_blocks(block_names(**d), ""));
                return Step::Continue;
            }
            // The flag is set anew for each answer, so the star of a refused "*A" does not carry
            // over to a plain "B" typed next.
            exploded_ = strip_star(answer, drawing);
            if (auto ref = insert_file::file_ref(session, answer)) {
                // The file reference has to outlive this call while the question is open, so it is
                // kept in pending_file_.
                if (insert_file::ask_redefine(*ref, session)) {
                    pending_file_ = std::move(ref);
                    state_ = State::Redefine;
                    return Step::Continue;
                }
                return choose_file(session, *ref);
            }
            return choose(session, answer);
        }
        case State::Redefine: {
            if (!pending_file_) {
                state_ = State::Name;
                return Step::Continue;
            }
            // It is moved out and cleared before either branch, since both can lead back to the
            // name question, where an old file must not linger.
            FileRef ref = std::move(*pending_file_);
            pending_file_.reset();
            const std::string answer = typed ? ascii::lower(brivok_base::unicode::trim(in.str())) : std::string();
            // Only an answer starting with "y" in any letter case reads the file again. Everything
            // else, Enter included, places the block as the drawing has it.
            if (!answer.empty() && answer.front() == 'y') return choose_file(session, ref);
            return choose(session, ref.name);
        }
        case State::Point:
            if (in.is(Input::Kind::Point)) {
                at_ = in.where();
                return advance(session);
            }
            if (in.is_keyword("Basepoint")) state_ = State::Base;
            if (in.is_keyword("Scale")) state_ = State::UniformScale;
            if (in.is_keyword("Rotate")) state_ = State::PresetRotation;
            return Step::Continue;
        case State::Base:
            // Enter changes nothing and keeps this question open; only a point returns to the
            // insertion point.
            if (in.is(Input::Kind::Point)) {
                base_ = in.where();
                state_ = State::Point;
            }
            return Step::Continue;
        case State::UniformScale: {
            double f = 1.0;
            if (typed) {
                auto v = nonzero(in.str());
                if (!v) return std::unexpected(v.error());
                if (!within_reach(*v)) return std::unexpected(kit::message(msg::kScaleOutOfReach));
                f = *v;
            } else if (!in.is(Input::Kind::Enter)) {
                return Step::Continue;
            }
            scale_ = {f, f};
            // at_ tells how this question was reached. With a point it was asked by advance() for
            // an exploded block, and the dialogue goes on. Without one it came from the "Scale"
            // keyword, and the insertion point is still to be given.
            if (at_) return advance(session);
            state_ = State::Point;
            return Step::Continue;
        }
        case State::PresetRotation: {
            double r = 0.0;
            if (typed) {
                // The text is read by the session's own angle settings, so it need not be in plain
                // degrees.
                auto v = session.angle_settings().direction(in.str());
                if (!v) return std::unexpected(kit::message(msg::kAngle));
                r = *v;
            } else if (!in.is(Input::Kind::Enter)) {
                return Step::Continue;
            }
            rotation_ = r;
            state_ = State::Point;
            return Step::Continue;
        }
        case State::XScale:
        case State::Corner:
            if (in.is(Input::Kind::Point)) {
                // The offset from the insertion point gives both factors at once: with the point
                // at (1, 1), a corner at (3, 4) means 2 in X and 3 in Y. A corner to the left or
                // below gives negative factors.
                const Vec2 d{in.where().x - at_.value_or(Vec2{0, 0}).x, in.where().y - at_.value_or(Vec2{0, 0}).y};
                // A corner level with the point on either axis would make that factor zero, so it
                // is refused.
                if (std::abs(d.x) < 1e-12 || std::abs(d.y) < 1e-12) {
                    return std::unexpected(kit::message(msg::kCornerLevel));
                }
                if (!within_reach(d)) return std::unexpected(kit::message(msg::kScaleOutOfReach));
                scale_ = {d.x, d.y};
                return advance(session);
            }
            // After "Corner" only a point counts, so typed text and Enter are ignored here.
            if (state_ == State::Corner) return Step::Continue;
            if (in.is_keyword("Corner")) {
                state_ = State::Corner;
            } else if (typed) {
                auto v = nonzero(in.str());
                if (!v) return std::unexpected(v.error());
                if (!within_reach(*v)) return std::unexpected(kit::message(msg::kScaleOutOfReach));
                // The X factor waits in its own field until Y is known. advance() takes a filled
                // scale_ as the end of the scale questions, so it must not be set halfway.
                x_factor_ = *v;
                state_ = State::YScale;
            } else if (in.is(Input::Kind::Enter)) {
                x_factor_ = 1.0;
                state_ = State::YScale;
            }
            return Step::Continue;
        case State::YScale: {
            // Enter repeats the X factor: 2 followed by Enter gives {2, 2}.
            double y = x_factor_.value_or(1.0);
            if (typed) {
                auto v = nonzero(in.str());
                if (!v) return std::unexpected(v.error());
                if (!within_reach(*v)) return std::unexpected(kit::message(msg::kScaleOutOfReach));
                y = *v;
            } else if (!in.is(Input::Kind::Enter)) {
                return Step::Continue;
            }
            scale_ = {x_factor_.value_or(1.0), y};
            return advance(session);
        }
        case State::Rotation: {
            double r = 0.0;
            if (in.is(Input::Kind::Point)) {
                const Vec2 o = at_.value_or(Vec2{0, 0});
                // The angle runs from the insertion point to the picked one. Straight below it
                // atan2 gives -pi/2, which turn() makes 3 pi/2.
                r = turn(std::atan2(in.where().y - o.y, in.where().x - o.x));
            } else if (typed) {
                auto v = session.angle_settings().direction(in.str());
                if (!v) return std::unexpected(kit::message(msg::kAngle));
                r = *v;
            }
            rotation_ = r;
            return advance(session);
        }
        case State::Attribute: {
            const std::size_t i = answers_.size();
            // All questions can be answered already if placing failed after the last one. A
            // further input then tries to place again instead of reading past the queue.
            if (i >= queue_.size()) return advance(session);
            // Enter gives the definition's own text, the same one that the prompt offered as the
            // default.
            answers_.push_back(in.is(Input::Kind::Text) ? in.str() : queue_[i].fallback);
            return advance(session);
        }
    }
    return Step::Continue;
}

// Draws the reference as advance() would place it, with the cursor standing in for what is being
// asked. Answers already given win, and nothing is drawn without a drawing and a known block.
void InsertM::preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    auto d = session.doc();
    if (!d || !block_) return;
    auto block = (*d)->block(*block_);
    if (!block) return;
    if (state_ == State::Base) {
        // Placed at its own base point with factor 1 and no rotation, the block shows at its own
        // coordinates, so the point picked is directly a point in block coordinates.
        out.emplace_back(insert_entity(*block, Vec2{block->base.x, block->base.y}, 1.0, 1.0, 0.0, std::nullopt));
        return;
    }
    const Vec2 at = at_.value_or(cursor);
    std::pair<double, double> scale{1.0, 1.0};
    if (scale_) {
        scale = *scale_;
    } else if (state_ == State::XScale || state_ == State::Corner) {
        const double dx = cursor.x - at.x;
        const double dy = cursor.y - at.y;
        // A cursor level with the insertion point would flatten the picture, so factor 1 is shown
        // until it moves off both axes.
        if (std::abs(dx) >= 1e-12 && std::abs(dy) >= 1e-12) scale = {dx, dy};
    } else if (x_factor_) {
        // While the Y factor is being asked, the X factor stands for both, which is what Enter
        // would give.
        scale = {*x_factor_, *x_factor_};
    }
    double rotation = 0.0;
    if (rotation_) {
        rotation = *rotation_;
    } else if (state_ == State::Rotation) {
        rotation = turn(std::atan2(cursor.y - at.y, cursor.x - at.x));
    }
    out.emplace_back(insert_entity(*block, at, scale.first, scale.second, rotation, base_));
}

}  // namespace brivok_engine::cmd::blocks
