// CAL and the calculator's pick command: the JSON faces (expressions, unit conversion, the unit
// lists and picks) and the two machines (one expression; a measurement from picked points).
// Neither reads nor changes the drawing.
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
Json answer(const calc::Val& v) {
    Json out = v.json();
    out["message"] = v.text();
    return out;
}

const Json& vars_of(const Json& params) {
    static const Json kNone = Json::object();
    const Json* v = member(params, "vars");
    return v != nullptr && v->is_object() ? *v : kNone;
}

std::expected<Json, EngineError> convert(const Json& params, const Json& conv) {
    const Json* value = conv.is_object() ? member(conv, "value") : nullptr;
    if (value == nullptr) return std::unexpected(bad_cal(std::string(msg::kConvertValueRequired)));
    double x = 0.0;
    if (value->is_number()) {
        x = value->get<double>();
    } else if (value->is_string()) {
        auto v = calc::eval_val(value->get_ref<const std::string&>(), vars_of(params));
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
    return Json{{"message", calc::num_text(x) + " " + *from + " = " + calc::num_text(*r) + " " + *to},
                {"value", *r}};
}

std::expected<Json, EngineError> pick(const Json& params, const Json& word) {
    const auto mode = word.is_string() ? calc::parse_pick(word.get_ref<const std::string&>()) : std::nullopt;
    if (!mode) return std::unexpected(bad_cal(std::string(msg::kPickMode)));
    const auto points = points_param(params, "points");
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
        Prompt p(">> Expression", Accept{.text = true, .enter = true});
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

}  // namespace

std::expected<Json, EngineError> run_cal(Session&, const Json& params) {
    if (!params.is_object() || params.empty()) return std::unexpected(bad_cal(std::string(msg::kExprRequired)));
    if (const Json* units = member(params, "units"); units != nullptr && units->is_boolean() && units->get<bool>()) {
        return Json{{"units", calc::units_json()}};
    }
    if (const Json* conv = member(params, "convert"); conv != nullptr && !conv->is_null()) return convert(params, *conv);
    if (const Json* word = member(params, "pick"); word != nullptr && !word->is_null()) return pick(params, *word);
    const auto expr = str_param(params, "expr");
    if (!expr) return std::unexpected(bad_cal(std::string(msg::kExprRequired)));
    auto v = calc::eval_val(*expr, vars_of(params));
    if (!v) return std::unexpected(bad_cal(std::move(v.error())));
    return answer(*v);
}

std::expected<Json, EngineError> run_quickcalc_pick(Session& session, const Json& params) {
    const auto mode = str_param(params, "mode");
    const Json* points = params.is_object() ? member(params, "points") : nullptr;
    return run_cal(session, Json{{"pick", mode ? *mode : std::string("point")},
                                 {"points", points != nullptr ? *points : Json(nullptr)}});
}

MachineResult cal_machine(Session&) { return std::make_unique<CalM>(); }
MachineResult pick_machine(Session&) { return std::make_unique<PickM>(); }

}  // namespace brivok_engine::cmd::utility
