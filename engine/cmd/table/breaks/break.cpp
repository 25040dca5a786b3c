// `table.break` and TABLEBREAK: the settings that split a table into parts.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
// The sizes' refusals quote the value as it was given.
#include "doc/json.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/table/breaks/breaks.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::tables::breaks {

namespace ent = brivok_doc::entity;
using brivok_doc::tables::tablebreak::BreakDirection;
using brivok_doc::tables::tablebreak::TableBreak;

namespace {

constexpr std::string_view kId = "table.break";
// The upper bound for each size, whether it comes as a parameter or is typed at the prompt.
constexpr double kMaxSize = 1e12;
// Longer lists are cut to this length, not refused.
constexpr std::size_t kMaxHeights = 1000;

// The three sizes are declared as raw values, so the checks in this file decide what is acceptable
// and can quote the refused JSON.
constexpr kit::Param kBreakParams[] = {
    kit::handles(),
    kit::boolean("enabled"),
    kit::text("direction"),
    kit::boolean("repeatTop"),
    kit::boolean("repeatBottom"),
    kit::value("height"),
    kit::value("heights"),
    kit::value("spacing"),
    kit::boolean("resetPositions"),
};

// Both ends are included: 0 and 1e12 pass, -1 and the string "5" don't. NaN fails as well, because
// its comparisons are false.
bool size_ok(const Json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return d >= 0 && d <= kMaxSize;
}

// A size in 0..=1e12 (-0 read as 0); null or missing: none.
std::expected<std::optional<double>, EngineError> size(const kit::Params& p, std::string_view key) {
    const auto v = p.opt_value(key);
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr) return std::nullopt;
    if (!size_ok(**v)) return std::unexpected(p.bad(msg::invalid_value(key, (*v)->dump())));
    // Adding 0.0 turns -0.0 into 0.0 and leaves other numbers unchanged.
    return (*v)->get<double>() + 0.0;
}

// What one call changes; a setting left out stays as it is.
struct Request {
    // Empty is not the same as false: when it is empty, apply() works the state out from the table
    // and the height.
    std::optional<bool> enabled;
    std::optional<BreakDirection> direction;
    std::optional<bool> repeatTop;
    std::optional<bool> repeatBottom;
    std::optional<double> height;
    // An empty list replaces the stored heights with none, while a missing one keeps them.
    std::optional<std::vector<double>> heights;
    std::optional<double> spacing;
    // A plain bool is enough here, since leaving it out and passing false both mean "keep the
    // offsets".
    bool resetPositions = false;
};

// Case and surrounding spaces don't matter: " Left " becomes "left" and gives Left. A refusal
// quotes the trimmed, lowercased word.
std::expected<std::optional<BreakDirection>, EngineError> direction(const kit::Params& p) {
    const auto d = p.opt_text("direction");
    if (!d) return std::unexpected(d.error());
    if (!*d) return std::nullopt;
    const std::string word = brivok_base::ascii::lower(brivok_base::unicode::trim(**d));
    if (word == "r" || word == "right") return BreakDirection::Right;
    if (word == "l" || word == "left") return BreakDirection::Left;
    if (word == "d" || word == "down") return BreakDirection::Down;
    return std::unexpected(p.bad(msg::invalid_direction(word)));
}

// The sizes first, then the words and flags: a call bad in several ways gets the sizes' refusal.
std::expected<Request, EngineError> read(const kit::Params& p) {
    Request r;
    auto height = size(p, "height");
    if (!height) return std::unexpected(height.error());
    r.height = *height;
    auto spacing = size(p, "spacing");
    if (!spacing) return std::unexpected(spacing.error());
    r.spacing = *spacing;
    const auto heights = p.opt_value("heights");
    if (!heights) return std::unexpected(heights.error());
    if (const Json* v = *heights) {
        if (!v->is_array()) return std::unexpected(p.bad(msg::invalid_value("heights", v->dump())));
        // Created before the loop so that [] still counts as given.
        auto& list = r.heights.emplace();
        // Entries past the cap are neither checked nor stored: of 1200 heights the first 1000 are
        // used, and a negative one at position 1100 goes unnoticed.
        for (std::size_t i = 0; i < std::min(v->size(), kMaxHeights); ++i) {
            if (!size_ok((*v)[i])) return std::unexpected(p.bad(msg::kHeightsNonNegative));
            list.push_back((*v)[i].get<double>() + 0.0);
        }
    }
    auto dir = direction(p);
    if (!dir) return std::unexpected(dir.error());
    r.direction = *dir;
    // The three slots share one pointer type, which the braced list needs. resetPositions is a
    // plain bool, so it is read separately below.
    for (auto [key, slot] : {std::pair{"enabled", &r.enabled}, std::pair{"repeatTop", &r.repeatTop},
                             std::pair{"repeatBottom", &r.repeatBottom}}) {
        auto v = p.opt_boolean(key);
        if (!v) return std::unexpected(v.error());
        *slot = *v;
    }
    auto reset = p.opt_boolean("resetPositions");
    if (!reset) return std::unexpected(reset.error());
    r.resetPositions = reset->value_or(false);
    return r;
}

// The request applied to the table; the number of parts it is in afterwards.
std::expected<std::size_t, EngineError> apply(Session& session, Handle h, const Request& r) {
    // Both the parameter call and the typed command change the table through this edit. It works
    // on a copy of the break settings, or on defaults if the table has none, and stores the result
    // at the end.
    auto done = edit(session, h, kId, [&](Table& t) -> std::optional<std::string> {
        const bool had = t.breaks.has_value();
        TableBreak b = t.breaks.value_or(TableBreak{});
        // An explicit `enabled` wins. Otherwise breaks that are already on stay on, even with
        // height 0, and breaks that are off or absent turn on only if this call gives a positive
        // height: height 50 alone enables them, spacing alone doesn't.
        if (r.enabled) {
            b.enabled = *r.enabled;
        } else if (!(had && b.enabled)) {
            b.enabled = r.height && *r.height > 0;
        }
        if (r.direction) b.direction = *r.direction;
        if (r.repeatTop) b.repeatTop = *r.repeatTop;
        if (r.repeatBottom) b.repeatBottom = *r.repeatBottom;
        if (r.height) b.height = *r.height;
        if (r.heights) b.heights = *r.heights;
        if (r.spacing) b.spacing = *r.spacing;
        // Must come before the comparison below, since leftover offsets could keep the settings
        // from matching the defaults.
        if (r.resetPositions) b.offsets.clear();
        // Settings equal to the defaults are stored as no settings at all, so a table has one form
        // for "nothing set".
        if (b == TableBreak{}) {
            t.breaks.reset();
        } else {
            t.breaks = std::move(b);
        }
        return std::nullopt;
    });
    if (!done) return std::unexpected(std::move(done.error()));
    // Counted from the document after the edit, using the handle edit() returned; 1 stands if the
    // document or the table isn't found.
    std::size_t parts = 1;
    if (auto doc = session.doc()) {
        if (const Table* t = table_of(**doc, *done)) parts = t->parts().size();
    }
    return parts;
}

// The settings are read before the table is looked up, so a bad size is reported ahead of a bad
// handle, and nothing is edited until both are good.
std::expected<kit::Answer, EngineError> run_table_break(Session& session, const kit::Params& p) {
    const auto request = read(p);
    if (!request) return std::unexpected(request.error());
    const auto h = target(session, p);
    if (!h) return std::unexpected(h.error());
    const auto parts = apply(session, *h, *request);
    if (!parts) return std::unexpected(parts.error());
    kit::Answer a = kit::Answer::object();
    a.set("handle", h->hex());
    a.set("parts", *parts);
    return a;
}

// Asks for a table, then for a height or Off, and passes the outcome to the same apply() as the
// parameter call. table_ marks the stage.
class BreakM final : public Interactive {
public:
    std::string name() const override { return "TABLEBREAK"; }

    Prompt prompt(const Session&) const override {
        if (!table_) return cells::table_pick_prompt();
        return Prompt(std::string(msg::kMaxPartHeightPrompt), Accept{.point = true, .number = true, .enter = true})
            .kw({"Off"});
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        // Enter with no table picked cancels; after the pick it ends the command and leaves the
        // table unchanged.
        if (in.is(Input::Kind::Enter)) return table_ ? Step::Done : Step::Cancel;
        if (!table_) {
            // If the pick gives no table, table_ stays empty and the same prompt comes back.
            table_ = cells::pick_table(session, in);
            return Step::Continue;
        }
        const bool typed = in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword);
        if (!typed) return Step::Continue;
        Request r;
        const std::string_view text = brivok_base::unicode::trim(in.str());
        // Accepts the word or its first letter in any case. Only `enabled` is set, so the stored
        // height, spacing and direction survive for when breaks are turned on again.
        if (brivok_base::ascii::iequals(text, "off") || brivok_base::ascii::iequals(text, "o")) {
            r.enabled = false;
        } else if (const auto v = units::parse_distance(text); v && std::isfinite(*v) && *v > 0) {
            // A height over the limit ends the input with an error, while unreadable text, zero or
            // a negative number is echoed and asked again: 2e12 fails, -5 gets another try.
            if (*v > kMaxSize) return std::unexpected(bad(kId, msg::invalid_value("height", Json(*v).dump())));
            r.height = *v;
            // Set explicitly, so a typed height also turns on breaks that were switched off.
            r.enabled = true;
        } else {
            session.echo(std::string(msg::kPositiveOrOff));
            return Step::Continue;
        }
        auto parts = apply(session, *table_, r);
        if (!parts) return std::unexpected(parts.error());
        session.echo(msg::table_in_parts(*parts));
        return Step::Done;
    }

private:
    std::optional<Handle> table_;
};

MachineResult break_machine(Session&) { return std::make_unique<BreakM>(); }

}  // namespace

// One registration serves both ways in: break_machine for the typed command and run_table_break
// for parameters. Keep the parameter text in step with kBreakParams and read().
const kit::Register break_commands{
    kit::Command("table.break", "Table Breaks", {.enabled = &has_doc, .undo = true})
        .params(
            "{handle, enabled?, direction?: right|left|down, repeatTop?, repeatBottom?, height? (largest part "
            "height), heights?: [first parts], spacing?, resetPositions?: bool} \u2192 {parts}")
        .machine(&break_machine)
        .schema(kBreakParams)
        .run(&run_table_break),
};

}  // namespace brivok_engine::cmd::tables::breaks
