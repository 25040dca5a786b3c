// TOLERANCE typed at the command line: the characteristic, two tolerances, up to three datums and
// the location, the frame drawn at the cursor while the location is asked.

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/tolerance/msg.hpp"
#include "engine/cmd/tolerance/tolerance.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::tolerance {

namespace {

using brivok_doc::gdt::GdtSymbol;

// The answer a text prompt takes: the typed text or keyword, trimmed, or "" for Enter; none for
// points and picks, which the prompt ignores.
std::optional<std::string> answer(const Input& in) {
    switch (in.kind()) {
        case Input::Kind::Enter: return std::string();
        case Input::Kind::Keyword:
        case Input::Kind::Text: return std::string(brivok_base::unicode::trim(in.str()));
        default: return std::nullopt;
    }
}

bool no_value(std::string_view a) { return a.empty() || brivok_base::ascii::iequals(a, "none"); }

}  // namespace

ToleranceM::ToleranceM(std::string style) : style_(std::move(style)) { line_.symbol = GdtSymbol::Position; }

MachineResult tolerance_machine(Session& session) { return std::make_unique<ToleranceM>(current_dimstyle(session)); }

Prompt ToleranceM::prompt(const Session&) const {
    // The answers are typed values and datum letters: they must reach the machine even when they
    // spell a command that may run inside another ("P" would start PAN at a prompt taking no text).
    const Accept enter{.text = true, .enter = true};
    switch (step_) {
        case 0:
            return Prompt(std::string(msg::kSymbolPrompt), enter)
                .kw({"POsition", "COncentricity", "SYmmetry", "PArallelism", "PErpendicularity", "ANgularity",
                     "CYlindricity", "Flatness", "CIrcularity", "STraightness", "SUrface", "LIne", "Runout", "TOtal",
                     "None"})
                .with_default("Position");
        // A value or datum may hold spaces ("dia 0.1", "0.1 (M)"): the typed line is one answer.
        case 1: return Prompt(std::string(msg::kTol1Prompt), enter).with_default("none").whole_line();
        case 2: return Prompt(std::string(msg::kTol2Prompt), enter).with_default("none").whole_line();
        case 3:
        case 4:
        case 5:
            return Prompt(msg::datum_prompt(step_ - 2), enter).with_default("none").whole_line();
        default: return Prompt(std::string(msg::kLocationPrompt), Accept{.point = true, .enter = true});
    }
}

StepResult ToleranceM::input(Session& session, const Input& in) {
    if (in.is(Input::Kind::Escape)) return Step::Cancel;
    if (step_ == 6) {
        if (in.is(Input::Kind::Enter)) return Step::Cancel;
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        auto h = session.add_entity(record(in.where()));
        if (!h) return std::unexpected(h.error());
        return Step::Done;
    }
    const auto a = answer(in);
    if (!a) return Step::Continue;
    switch (step_) {
        case 0:
            if (in.is(Input::Kind::Enter)) {
                // The default characteristic stays.
            } else if (no_value(*a)) {
                line_.symbol.reset();
            } else if (auto s = GdtSymbol::parse(*a); s && *s <= GdtSymbol::TotalRunout) {
                line_.symbol = *s;
            } else {
                session.echo(std::string(msg::kNeedSymbol));
                return Step::Continue;
            }
            step_ = 1;
            return Step::Continue;
        case 1:
        case 2: {
            auto& slot = step_ == 1 ? line_.tol1 : line_.tol2;
            if (no_value(*a)) {
                slot.reset();
            } else {
                slot = parse_tol(*a);
            }
            ++step_;
            return Step::Continue;
        }
        default:
            if (no_value(*a)) return at_location(session);
            line_.datums.push_back(parse_datum(*a));
            if (line_.datums.size() >= 3) return at_location(session);
            ++step_;
            return Step::Continue;
    }
}

StepResult ToleranceM::at_location(Session& session) {
    step_ = 6;
    if (frame_is_empty(text())) {
        session.echo(std::string(msg::kEmptyFrameEcho));
        return Step::Cancel;
    }
    return Step::Continue;
}

std::string ToleranceM::text() const {
    brivok_doc::gdt::GdtFrame frame;
    frame.lines.push_back(line_);
    return brivok_doc::gdt::compose_frame(frame);
}

brivok_doc::gdt::Tolerance ToleranceM::record(Vec2 at) const {
    brivok_doc::gdt::Tolerance t;
    t.insert = at.to3();
    t.dir = brivok_geom::Vec3{1.0, 0.0, 0.0};
    t.style = style_;
    t.text = text();
    return t;
}

void ToleranceM::preview(const Session&, Vec2 cursor, std::vector<brivok_doc::entity::EntityKind>& out) const {
    if (step_ == 6) out.emplace_back(record(cursor));
}

}  // namespace brivok_engine::cmd::tolerance
