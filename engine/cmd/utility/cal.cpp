// CAL and the calculator's pick command: the faces from parameters (expressions, unit
// conversion, the unit lists and picks) and the two machines (one expression; a measurement from
// picked points). Neither reads nor changes the drawing. The calculator takes its variables and
// gives its values as JSON, so this file reads the values of several forms as given.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/utility/calc/calc.hpp"
#include "engine/cmd/utility/msg.hpp"
#include "engine/cmd/utility/utility.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::utility {

namespace {

namespace ascii = brivok_base::ascii;
namespace ent = brivok_doc::entity;

EngineError bad_cal(std::string message) { return EngineError::bad_params("cal", std::move(message)); }

// The value's JSON form with its text as "message".
kit::Answer answer(const calc::Val& v) {
    Json out = v.json();
    out["message"] = v.text();
    return kit::Answer::value(std::move(out));
}

// `vars` when it is an object (anything else counts as none).
const Json& vars_of(const Json* vars) {
    static const Json kNone = Json::object();
    return vars != nullptr && vars->is_object() ? *vars : kNone;
}

std::expected<kit::Answer, EngineError> convert(const Json* vars, const Json& conv) {
    const Json* value = conv.is_object() ? member(conv, "value") : nullptr;
    if (value == nullptr) return std::unexpected(bad_cal(std::string(msg::kConvertValueRequired)));
    double x = 0.0;
    if (value->is_number()) {
        x = value->get<double>();
    } else if (value->is_string()) {
        auto v = calc::eval_val(value->get_ref<const std::string&>(), vars_of(vars));
        if (!v) return std::unexpected(bad_cal(std::move(v.error())));
        if (v->is_point()) return std::unexpected(bad_cal(std::string(msg::kResultIsPoint)));
        x = v->number();
    } else {
        return std::unexpected(bad_cal(std::string(msg::kConvertValueType)));
    }
    const auto from = str_param(conv, "from");
    if (!from) return std::unexpected(bad_cal(msg::convert_required("from")));
    const auto to = str_param(conv, "to");
    if (!to) return std::unexpected(bad_cal(msg::convert_required("to")));
    const auto type = str_param(conv, "type");
    auto r = calc::convert(type ? std::optional<std::string_view>(*type) : std::nullopt, *from, *to, x);
    if (!r) return std::unexpected(bad_cal(std::move(r.error())));
    kit::Answer a = kit::Answer::object();
    a.set("message", calc::num_text(x) + " " + *from + " = " + calc::num_text(*r) + " " + *to).set("value", *r);
    return a;
}

// The points of a pick as given: an array of points, else none.
std::optional<std::vector<Vec2>> pick_points(const Json* given) {
    if (given == nullptr) return std::nullopt;
    return points_param(Json{{"points", *given}}, "points");
}

std::expected<kit::Answer, EngineError> pick(const Json& word, const Json* given_points) {
    const auto mode = word.is_string() ? calc::parse_pick(word.get_ref<const std::string&>()) : std::nullopt;
    if (!mode) return std::unexpected(bad_cal(std::string(msg::kPickMode)));
    const auto points = pick_points(given_points);
    if (!points) return std::unexpected(bad_cal(std::string(msg::kPointsList)));
    auto v = calc::pick_value(*mode, *points);
    if (!v) return std::unexpected(bad_cal(std::move(v.error())));
    return answer(*v);
}

// CAL typed: one expression, its result echoed.
class CalM final : public Interactive {
public:
    std::string name() const override { return "CAL"; }
    Prompt prompt(const Session&) const override {
        Prompt p = Prompt(">> Expression", Accept{.text = true, .enter = true}).whole_line();
        p.style = PromptStyle::Or;
        return p;
    }
    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Text) && !ascii::trim(in.str()).empty()) {
            auto v = calc::eval_val(in.str(), Json::object());
            session.echo(v ? v->text() : "CAL: " + v.error());
        }
        return Step::Done;
    }
};

// The pick command typed: a measurement chosen by keyword (or a point by default), then its
// points, then the result echoed.
class PickM final : public Interactive {
public:
    std::string name() const override { return "CALCPICK"; }

    Prompt prompt(const Session&) const override {
        const Accept accept{.point = true, .enter = true};
        Prompt p;
        if (!mode_) {
            p = Prompt("Get from the drawing", accept).kw({"Point", "Distance", "Angle", "Intersection"});
        } else {
            p = Prompt(std::string(text()), accept);
        }
        p.style = PromptStyle::Or;
        if (points_.size() % 2 == 1) p.base = points_.back();
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is(Input::Kind::Keyword)) {
            if (!mode_) mode_ = calc::parse_pick(in.str());
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        if (!mode_) mode_ = calc::Pick::Point;
        points_.push_back(in.where());
        if (points_.size() < calc::points_needed(*mode_)) return Step::Continue;
        auto v = calc::pick_value(*mode_, points_);
        session.echo("Calc: " + (v ? v->text() : v.error()));
        return Step::Done;
    }

    void preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (points_.size() % 2 == 1) out.push_back(ent::Line{points_.back().to3(), cursor.to3()});
    }

private:
    std::string_view text() const {
        const std::size_t n = points_.size();
        switch (*mode_) {
            case calc::Pick::Point: return "Specify point";
            case calc::Pick::Distance:
            case calc::Pick::Angle: return n == 0 ? "Specify first point" : "Specify second point";
            case calc::Pick::Intersection: {
                static constexpr std::string_view kTexts[] = {
                    "Specify first point of first line", "Specify second point of first line",
                    "Specify first point of second line", "Specify second point of second line"};
                return kTexts[std::min<std::size_t>(n, 3)];
            }
        }
        return "Specify point";
    }

    std::optional<calc::Pick> mode_;
    std::vector<Vec2> points_;
};

// Every key is read as given: the calculator reads each form's values itself, in its own words.
// The row's text states the expression form's keys, `expr` as required; the other forms' keys
// follow its first result and are not read as keys there.
constexpr kit::Param kCalParams[] = {
    kit::value("expr").defaulted(),  kit::value("vars"),           kit::value("convert").unlisted(),
    kit::value("units").unlisted(), kit::value("pick").unlisted(), kit::value("points").unlisted(),
};

// CAL's call, each key as given (null when absent).
struct CalCall {
    const Json* expr = nullptr;
    const Json* vars = nullptr;
    const Json* convert = nullptr;
    const Json* units = nullptr;
    const Json* pick = nullptr;
    const Json* points = nullptr;
};

std::expected<kit::Answer, EngineError> cal(const CalCall& c) {
    if (c.units != nullptr && c.units->is_boolean() && c.units->get<bool>()) {
        kit::Answer a = kit::Answer::object();
        a.set_value("units", calc::units_json());
        return a;
    }
    if (c.convert != nullptr) return convert(c.vars, *c.convert);
    if (c.pick != nullptr) return pick(*c.pick, c.points);
    if (c.expr == nullptr || !c.expr->is_string()) return std::unexpected(bad_cal(std::string(msg::kExprRequired)));
    auto v = calc::eval_val(c.expr->get_ref<const std::string&>(), vars_of(c.vars));
    if (!v) return std::unexpected(bad_cal(std::move(v.error())));
    return answer(*v);
}

std::expected<kit::Answer, EngineError> run_cal(Session&, const kit::Params& p) {
    CalCall c;
    for (auto [key, slot] : {std::pair{"expr", &c.expr}, std::pair{"vars", &c.vars}, std::pair{"convert", &c.convert},
                             std::pair{"units", &c.units}, std::pair{"pick", &c.pick}, std::pair{"points", &c.points}}) {
        auto v = p.opt_value(key);
        if (!v) return std::unexpected(v.error());
        *slot = *v;
    }
    return cal(c);
}

// The row shows `mode` as required; a missing one is a point, as the calculator's default. Missing
// points are refused in the calculator's words.
constexpr kit::Param kPickParams[] = {kit::text("mode").defaulted(), kit::value("points").required()};

// `cal` with {"pick": mode (default point), "points": points}; its failures name `cal`.
std::expected<kit::Answer, EngineError> run_quickcalc_pick(Session&, const kit::Params& p) {
    auto mode = p.opt_text("mode");
    if (!mode) return std::unexpected(mode.error());
    auto points = p.required_value("points");
    if (!points) return std::unexpected(points.error());
    const Json word(mode->value_or("point"));
    return pick(word, *points);
}

MachineResult cal_machine(Session&) { return std::make_unique<CalM>(); }
MachineResult pick_machine(Session&) { return std::make_unique<PickM>(); }

}  // namespace

const kit::Register cal_commands{
    kit::Command("cal", "Quick Calculator", {.transparent = true})
        .menu({"Tools", "Inquiry", "Quick"})
        .aliases({"quickcalc", "qc"})
        .params("{expr: \"(3+4)*2^2\" | \"dist([0,0],[3,4])\", vars?: {x: 1, p: [x, y]}} \xE2\x86\x92 {value} | "
                "{point} | {convert: {type?: length|area|volume|angle, from, to, value}} \xE2\x86\x92 {value} | "
                "{units: true} \xE2\x86\x92 unit lists | {pick: point|distance|angle|intersection, points}")
        .schema(kCalParams)
        .machine(&cal_machine)
        .run(&run_cal),
    kit::Command("quickcalc.pick", "Calc Pick", kRowDefaults)
        .params("{mode: point|distance|angle|intersection, points: [[x,y],...]} \xE2\x86\x92 {value} | {point}")
        .schema(kPickParams)
        .machine(&pick_machine)
        .run(&run_quickcalc_pick),
};

}  // namespace brivok_engine::cmd::utility
