// OVERKILL (Delete Duplicate Objects): its run function and the machine OverkillM, both
// around the duplicate removal of duplicates.hpp.
#include <cmath>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/modify/duplicates.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/overkill_fields.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::overkill {

namespace {

namespace ascii = brivok_base::ascii;
// Inclusive upper bound for both the run function and the prompt. The parameter text at the
// registration repeats the range as 0..1e6 in plain words, so a change here has to be made there
// too.
constexpr double kMaxTolerance = 1e6;

// The two spellings of one property: keyword is shown and typed at the prompt, json is the name
// used in the "ignore" parameter.
struct PropertyName {
    std::string_view keyword;
    std::string_view json;
};
// A row's position is its index into Opts::ignore, so moving a row changes which property each
// flag stands for. With fewer rows than kProperties this still compiles and leaves empty names at
// the end.
constexpr PropertyName kNames[kProperties] = {
    {"Color", "color"},           {"LAyer", "layer"},         {"LType", "linetype"},   {"LTScale", "ltscale"},
    {"LWeight", "lineweight"},    {"THickness", "thickness"}, {"TRansparency", "transparency"},
    {"PLotstyle", "plotStyle"},
};

std::string range_message() { return "tolerance must be a number from 0 to " + brivok_base::quote::real(kMaxTolerance); }

// Both bounds pass, so 0 and 1e6 are accepted, while -0.5, NaN and the infinities are refused.
bool tolerance_ok(double v) { return std::isfinite(v) && v >= 0 && v <= kMaxTolerance; }

// Takes either spelling in any case: "ltype" and "linetype" both give 2. The whole word has to
// match, so "la" finds nothing here.
std::optional<std::size_t> property_of(std::string_view text) {
    for (std::size_t i = 0; i < kProperties; ++i) {
        if (ascii::iequals(text, kNames[i].keyword) || ascii::iequals(text, kNames[i].json)) return i;
    }
    return std::nullopt;
}

// Segments count in the second total and are then named again in brackets: 2 duplicates, 3
// overlapping and 4 segments give "2 duplicate(s) deleted" and "7 overlapping object(s) or
// segment(s) deleted (4 polyline segment(s))".
std::string report_message(const Counts& c) {
    std::string out = std::to_string(c.duplicates) + " duplicate(s) deleted\n" +
                      std::to_string(c.overlapping + c.segments) + " overlapping object(s) or segment(s) deleted";
    if (c.segments > 0) out += " (" + std::to_string(c.segments) + " polyline segment(s))";
    return out;
}

// "deleted" leaves the polyline segments out: with 2 duplicates, 3 overlapping and 4 segments it
// is 5, although the message speaks of 2 and 7.
kit::Answer result_of(const Counts& c) {
    kit::Answer a = kit::Answer::object();
    a.set("deleted", c.duplicates + c.overlapping)
        .set("duplicates", c.duplicates)
        .set("message", report_message(c))
        .set("overlapping", c.overlapping)
        .set("segments", c.segments);
    return a;
}

// The names here have to stay the same as the keys that read_options and run_overkill ask for.
constexpr kit::Param kOverkillParams[] = {
    kit::handles(),
    kit::number("tolerance").must_be("a number"),
    kit::value("ignore"),
    kit::boolean("plines").must_be("true or false"),
    kit::boolean("partialOverlap").must_be("true or false"),
    kit::boolean("endToEnd").must_be("true or false"),
    kit::boolean("associativity").must_be("true or false"),
};

// Starts from the defaults of Opts and overwrites just what was given; the first bad parameter
// ends the reading with its error.
std::expected<Opts, EngineError> read_options(const kit::Params& p) {
    Opts o;
    auto t = p.opt_number("tolerance");
    if (!t) return std::unexpected(t.error());
    // Two layers: the outer one holds an error, the inner one is empty when the parameter was not
    // given.
    if (*t) {
        if (!tolerance_ok(**t)) return std::unexpected(p.bad(range_message()));
        o.tolerance = **t;
    }
    auto ig = p.opt_value("ignore");
    if (!ig) return std::unexpected(ig.error());
    if (*ig != nullptr) {
        std::string_view names[kProperties];
        // Only the json spellings are handed over, in the order of kNames, so that the indices
        // that come back fit o.ignore directly.
        for (std::size_t i = 0; i < kProperties; ++i) names[i] = kNames[i].json;
        auto listed = ignored_properties(**ig, names);
        if (!listed) return std::unexpected(p.bad(listed.error()));
        for (std::size_t i : *listed) o.ignore[i] = true;
    }
    // The pointers lead into the local o, so the table is of use only until o is returned.
    const std::pair<std::string_view, bool*> flags[] = {
        {"plines", &o.plines}, {"partialOverlap", &o.partialOverlap}, {"endToEnd", &o.endToEnd},
        {"associativity", &o.associativity}};
    for (const auto& [key, field] : flags) {
        auto v = p.opt_boolean(key);
        if (!v) return std::unexpected(v.error());
        if (*v) *field = **v;
    }
    return o;
}

// Without "handles" the whole current space, not the selection.
std::expected<kit::Answer, EngineError> run_overkill(Session& session, const kit::Params& p) {
    auto opts = read_options(p);
    if (!opts) return std::unexpected(opts.error());
    // Empty means that no list was given, which is not the same as a list without handles; hence
    // the has() test before the list is read.
    std::optional<std::vector<Handle>> handles;
    if (p.has("handles")) {
        auto list = p.handles();
        if (!list) return std::unexpected(list.error());
        handles = std::move(*list);
    }
    auto counts = overkill(session, handles, *opts);
    if (!counts) return std::unexpected(counts.error());
    return result_of(*counts);
}

}  // namespace

namespace {

// A machine of numbered steps: 0 selects objects, 1 is the option menu, 2 the ignored properties,
// 3 the tolerance, 4 to 7 one yes/no option each. Steps 2 to 7 lead back to 1, and only step 1
// starts the removal, so until then answers change nothing but the members here.
class OverkillM final : public Interactive {
public:
    std::string name() const override { return "OVERKILL"; }

    Prompt prompt(const Session&) const override {
        const Accept text{.text = true, .enter = true};
        switch (step_) {
            case 0: return phase_.prompt();
            case 1:
                // input() compares these in lower case with its own table, so a renamed keyword
                // has to change in both places.
                return Prompt("Enter an option to change", text)
                    .kw({"Done", "Ignore", "tOlerance", "Plines", "parTial overlap", "Endtoend", "Associativity"})
                    .with_default("Done");
            case 2: {
                std::string ignored;
                for (std::size_t i = 0; i < kProperties; ++i) {
                    if (!opts_.ignore[i]) continue;
                    if (!ignored.empty()) ignored += ", ";
                    ignored += kNames[i].keyword;
                }
                std::vector<std::string> kw{"None", "All"};
                for (const auto& n : kNames) kw.emplace_back(n.keyword);
                return Prompt("Property to ignore or compare again (ignored: " +
                                  (ignored.empty() ? std::string("None") : ignored) + ")",
                              text)
                    .kw(std::move(kw))
                    .with_default("Done");
            }
            case 3:
                return Prompt("Specify tolerance", Accept{.number = true, .enter = true})
                    .with_default(brivok_base::quote::real(opts_.tolerance));
            default: {
                static constexpr std::string_view kTexts[] = {
                    "Optimize segments within polylines", "Combine collinear objects that partially overlap",
                    "Combine collinear objects that meet end to end", "Keep associative objects"};
                // Steps 4 to 7 index kTexts and kFlags alike: step 5 gives entry 1, the partial
                // overlap. The order of both arrays and the numbers in kSteps have to agree.
                return Prompt(std::string(kTexts[step_ - 4]), text).kw({"Yes", "No"}).with_default(flag() ? "Yes" : "No");
            }
        }
    }

    StepResult begin(Session& session) override {
        phase_.begin(session);
        // The selection phase can be finished as soon as it has begun; the machine then goes
        // straight to the option menu. Otherwise it stays at step 0 and select() takes over.
        if (phase_.done()) {
            handles_ = phase_.handles();
            step_ = 1;
        }
        return Step::Continue;
    }

    StepResult input(Session& session, const Input& in) override {
        // Tested before the steps, so Escape cancels at every one of them, and the options changed
        // so far are lost with the machine.
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (step_ == 0) return select(session, in);
        const bool typed = in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text);
        // Input that was not typed gives an empty word, which equals none of the keywords below.
        const std::string word = typed ? ascii::lower(ascii::trim(in.str())) : std::string();
        const bool enter = in.is(Input::Kind::Enter);
        switch (step_) {
            case 1: {
                if (enter || word == "done") return run(session);
                static constexpr std::pair<std::string_view, std::uint8_t> kSteps[] = {
                    {"ignore", 2}, {"tolerance", 3}, {"plines", 4}, {"partial overlap", 5}, {"endtoend", 6},
                    {"associativity", 7}};
                if (!typed) return Step::Continue;
                for (const auto& [kw, to] : kSteps) {
                    if (word == kw) {
                        step_ = to;
                        return Step::Continue;
                    }
                }
                session.echo(std::string(modify::msg::kInvalidOptionKeyword));
                return Step::Continue;
            }
            case 2: {
                // Only Enter or "done" leaves this step; the other answers stay in it, so several
                // properties can be changed one after another.
                if (enter || word == "done") {
                    step_ = 1;
                } else if (!typed) {
                } else if (word == "all") {
                    opts_.ignore.fill(true);
                } else if (word == "none") {
                    opts_.ignore.fill(false);
                } else if (auto p = property_of(word)) {
                    // Naming a property flips it: "color" entered twice is compared again.
                    opts_.ignore[*p] = !opts_.ignore[*p];
                } else {
                    session.echo(std::string(modify::msg::kInvalidOptionKeyword));
                }
                return Step::Continue;
            }
            case 3: {
                if (enter) {
                    step_ = 1;
                } else if (typed) {
                    // Parses the text as it was entered, not the lower-case word. A refused value
                    // leaves both the step and the former tolerance as they were.
                    const auto v = units::parse_distance(in.str());
                    if (!v) {
                        session.echo("Requires a number.");
                    } else if (!tolerance_ok(*v)) {
                        session.echo(range_message());
                    } else {
                        opts_.tolerance = *v;
                        step_ = 1;
                    }
                }
                return Step::Continue;
            }
            default: {
                // Enter keeps the present value, which is the one the prompt shows as its default.
                if (enter) {
                    step_ = 1;
                } else if (word == "yes" || word == "y") {
                    flag() = true;
                    step_ = 1;
                } else if (word == "no" || word == "n") {
                    flag() = false;
                    step_ = 1;
                } else {
                    session.echo(std::string(modify::msg::kInvalidOptionKeyword));
                }
                return Step::Continue;
            }
        }
    }

private:
    // The option of steps 4 to 7.
    static constexpr bool Opts::* kFlags[] = {&Opts::plines, &Opts::partialOverlap, &Opts::endToEnd,
                                              &Opts::associativity};
    // Valid only in steps 4 to 7; a lower step would index before the array. Step 6 gives
    // kFlags[2], endToEnd.
    bool& flag() { return opts_.*kFlags[step_ - 4]; }
    bool flag() const { return opts_.*kFlags[step_ - 4]; }

    // Feeds the selection phase until it reports an end. Ending with nothing selected finishes the
    // command without a removal; a finished selection is kept for run() and opens the option menu.
    StepResult select(Session& session, const Input& in) {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            case kit::SelectPhase::Outcome::Nothing: return Step::Done;
            case kit::SelectPhase::Outcome::Finished: break;
        }
        handles_ = std::move(fed->handles);
        step_ = 1;
        return Step::Continue;
    }

    StepResult run(Session& session) {
        // The handles are passed on even when there are none, so the machine never asks for the
        // whole space as run_overkill does without "handles". The exchange leaves handles_ empty.
        auto counts = overkill(session, std::exchange(handles_, {}), opts_);
        if (!counts) return std::unexpected(counts.error());
        kit::echo_lines(session, report_message(*counts));
        // Reached only after a successful removal; on an error the selection is left alone.
        session.set_selection({});
        return Step::Done;
    }

    kit::SelectPhase phase_;
    std::vector<Handle> handles_;
    Opts opts_;
    // Selects the case in prompt() and input(), and the option that flag() returns.
    std::uint8_t step_ = 0;
};

// A new machine for each start, so options set in an earlier run do not carry over.
MachineResult overkill_machine(Session&) { return std::make_unique<OverkillM>(); }

}  // namespace

// Both ways in end in the same overkill() call: the machine asks for the options step by step, the
// run function reads them from parameters.
const kit::Register overkill_commands{
    kit::Command("overkill", "Delete Duplicate Objects", modify::kRowDefaults)
        .menu({"Modify", "Delete Duplicate Objects"})
        .aliases({"-overkill"})
        .params(
            "{handles? (default: the whole current space), tolerance? (0..1e6, default 1e-6), ignore?: "
            "[color|layer|linetype|ltscale|lineweight|thickness|transparency|plotStyle], plines?: bool (default "
            "true), partialOverlap?: bool (default true), endToEnd?: bool (default false), associativity?: bool "
            "(keep associated objects, default true)} → {deleted, duplicates, overlapping, segments}")
        .schema(kOverkillParams)
        .machine(&overkill_machine)
        .run(&run_overkill),
};

}  // namespace brivok_engine::cmd::overkill
