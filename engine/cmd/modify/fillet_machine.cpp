// The interactive FILLET and CHAMFER: two picks per corner (or one polyline), options for the
// radius, distances, length and angle, method and trim mode kept as drawing settings, Multiple,
// and Undo of the corners made inside the command.
#include <cmath>
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/fillet.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/cmd/modify/trim.hpp"
#include "engine/command.hpp"
#include "engine/doc_state.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::modify {

namespace {

using Kind = Input::Kind;

enum class Option : std::uint8_t { TrimMode = 0, Method = 1, Length = 2, Angle = 3, None = 255 };
enum class Value : std::uint8_t { None = 0, First = 1, Second = 2 };

constexpr Accept kPick{.point = true, .enter = true};
constexpr Accept kNumber{.number = true, .enter = true};
constexpr Accept kText{.text = true, .enter = true};

double real(const Session& s, std::string_view name) {
    auto d = s.doc();
    return d ? (*d)->header.f64(name, 0.0) : 0.0;
}

bool is_one(const Session& s, std::string_view name) {
    auto d = s.doc();
    if (!d) return false;
    const auto* v = (*d)->header.get(name);
    const auto i = v ? v->as_i64() : std::nullopt;
    return i && *i == 1;
}

std::string angle_text(const Session& s, double radians) {
    auto d = s.doc();
    const int aunits = d ? static_cast<int>((*d)->header.i64("AUNITS", 0)) : 0;
    const int auprec = d ? static_cast<int>((*d)->header.i64("AUPREC", 0)) : 0;
    return units::format_angle(radians, aunits, auprec);
}

std::expected<void, EngineError> set_real(Session& s, std::string_view name, double v) {
    auto d = s.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_f64(name, v);
    return {};
}

std::expected<void, EngineError> set_int(Session& s, std::string_view name, std::int64_t v) {
    auto d = s.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_i64(name, v);
    return {};
}

// A typed radius or distance: a finite number not below zero (a negative zero passes).
std::optional<double> distance(std::string_view text) {
    const auto v = units::parse_distance(text);
    if (!v || !std::isfinite(*v) || *v < 0.0) return std::nullopt;
    return *v;
}

class FilletM final : public Interactive {
public:
    explicit FilletM(bool chamfer) : chamfer_(chamfer) {}

    std::string name() const override { return chamfer_ ? "CHAMFER" : "FILLET"; }

    Prompt prompt(const Session& s) const override {
        if (value_ == Value::First) {
            return chamfer_ ? Prompt("Specify first chamfer distance", kNumber).with_default(msg::fixed4(real(s, "CHAMFERA")))
                            : Prompt("Specify fillet radius", kNumber).with_default(msg::fixed4(real(s, "FILLETRAD")));
        }
        if (value_ == Value::Second) {
            return Prompt("Specify second chamfer distance", kNumber).with_default(msg::fixed4(real(s, "CHAMFERA")));
        }
        switch (option_) {
            case Option::TrimMode:
                return Prompt("Enter Trim mode option", kText)
                    .kw({"Trim", "No trim"})
                    .with_default(trim_mode(s) ? "Trim" : "No trim");
            case Option::Method:
                return Prompt("Enter trim method", kText)
                    .kw({"Distance", "Angle"})
                    .with_default(is_one(s, "CHAMMODE") ? "Angle" : "Distance");
            case Option::Length:
                return Prompt("Specify chamfer length on the first line", kNumber)
                    .with_default(msg::fixed4(real(s, "CHAMFERC")));
            case Option::Angle:
                return Prompt("Specify chamfer angle from the first line", kNumber)
                    .with_default(angle_text(s, real(s, "CHAMFERD")));
            case Option::None: break;
        }
        if (polyline_) return Prompt("Select 2D polyline", kPick);
        if (first_) {
            if (chamfer_) {
                return Prompt("Select second line or shift-select to apply corner", kPick)
                    .kw({"Distance", "Angle", "Method"});
            }
            return Prompt("Select second object or shift-select to apply corner", kPick).kw({"Radius"});
        }
        if (chamfer_) {
            return Prompt("Select first line", kPick)
                .kw({"Undo", "Polyline", "Distance", "Angle", "Trim", "mEthod", "Multiple"});
        }
        return Prompt("Select first object", kPick).kw({"Undo", "Polyline", "Radius", "Trim", "Multiple"});
    }

    StepResult begin(Session& s) override {
        s.set_selection({});
        const char* mode = trim_mode(s) ? "TRIM" : "NOTRIM";
        auto d = s.doc();
        if (!d) return std::unexpected(d.error());
        if (!chamfer_) {
            s.echo(msg::fillet_settings(mode, real(s, "FILLETRAD")));
        } else if (is_one(s, "CHAMMODE")) {
            s.echo(msg::chamfer_length_settings(mode, real(s, "CHAMFERC"), angle_text(s, real(s, "CHAMFERD"))));
        } else {
            s.echo(msg::chamfer_distance_settings(mode, real(s, "CHAMFERA"), real(s, "CHAMFERB")));
        }
        return Step::Continue;
    }

    StepResult input(Session& s, const Input& in) override {
        if (value_ != Value::None) return value_input(s, in);
        if (option_ != Option::None) return option_input(s, in);
        if (in.is(Kind::Enter)) return Step::Done;
        if (in.is(Kind::Point)) return pick(s, in.where());
        if (in.is(Kind::Keyword)) return keyword(s, in.str());
        return Step::Continue;
    }

private:
    StepResult value_input(Session& s, const Input& in) {
        const bool second = value_ == Value::Second;
        const std::string_view var = !chamfer_ ? "FILLETRAD" : second ? "CHAMFERB" : "CHAMFERA";
        if (in.is(Kind::Text)) {
            const auto v = distance(in.str());
            if (!v) return std::unexpected(modify2::other(msg::kNonNegativeDistance));
            auto w = set_real(s, var, *v);
            if (!w) return std::unexpected(w.error());
        } else if (in.is(Kind::Enter)) {
            if (second) {
                auto w = set_real(s, "CHAMFERB", real(s, "CHAMFERA"));
                if (!w) return std::unexpected(w.error());
            }
        } else {
            return Step::Continue;
        }
        value_ = chamfer_ && !second ? Value::Second : Value::None;
        return Step::Continue;
    }

    StepResult option_input(Session& s, const Input& in) {
        std::string answer;
        if (in.is(Kind::Keyword) || in.is(Kind::Text)) {
            answer = brivok_base::ascii::lower(brivok_base::ascii::trim(in.str()));
        } else if (!in.is(Kind::Enter)) {
            return Step::Continue;
        }
        const Option open = option_;
        option_ = Option::None;
        std::expected<void, EngineError> w;
        switch (open) {
            case Option::TrimMode:
                if (answer.empty()) break;
                if (answer.starts_with('n')) {
                    w = set_int(s, "TRIMMODE", 0);
                } else if (answer.starts_with('t')) {
                    w = set_int(s, "TRIMMODE", 1);
                } else {
                    return std::unexpected(modify2::other(msg::kInvalidOption));
                }
                break;
            case Option::Method:
                if (answer.empty()) break;
                if (answer.starts_with('a')) {
                    w = set_int(s, "CHAMMODE", 1);
                } else if (answer.starts_with('d')) {
                    w = set_int(s, "CHAMMODE", 0);
                } else {
                    return std::unexpected(modify2::other(msg::kInvalidOption));
                }
                break;
            case Option::Length:
                if (!answer.empty()) {
                    const auto v = distance(answer);
                    if (!v) return std::unexpected(modify2::other(msg::kNonNegativeDistance));
                    w = set_real(s, "CHAMFERC", *v);
                }
                option_ = Option::Angle;
                break;
            case Option::Angle:
                if (!answer.empty()) {
                    const auto v = units::parse_units(answer, s.angle_settings().aunits);
                    if (!v || !std::isfinite(*v) || *v < 0.0 || *v >= brivok_geom::kPi) {
                        return std::unexpected(modify2::other(msg::kAngleRange));
                    }
                    w = set_real(s, "CHAMFERD", *v);
                }
                break;
            case Option::None: break;
        }
        if (!w) return std::unexpected(w.error());
        return Step::Continue;
    }

    StepResult keyword(Session& s, const std::string& k) {
        if (k == "Undo") {
            first_.reset();
            s.set_selection({});
            if (history_.empty()) {
                s.echo(std::string(kit::msg::kNothingToUndo));
                return Step::Continue;
            }
            auto state = s.state();
            if (!state) return std::unexpected(state.error());
            // The settings changed in the command survive the undo of its corners.
            auto back = std::make_shared<brivok_doc::Drawing>(*history_.back());
            back->header = (*state)->current->header;
            history_.pop_back();
            (*state)->current = std::move(back);
        } else if (k == "Trim") {
            option_ = Option::TrimMode;
        } else if (k == "Radius" || k == "Distance") {
            if (chamfer_) {
                auto w = set_int(s, "CHAMMODE", 0);
                if (!w) return std::unexpected(w.error());
            }
            value_ = Value::First;
        } else if (k == "mEthod" || k == "Method") {
            option_ = Option::Method;
        } else if (k == "Angle" && chamfer_) {
            auto w = set_int(s, "CHAMMODE", 1);
            if (!w) return std::unexpected(w.error());
            option_ = Option::Length;
        } else if (k == "Multiple") {
            multiple_ = true;
        } else if (k == "Polyline") {
            polyline_ = true;
        }
        return Step::Continue;
    }

    StepResult pick(Session& s, Vec2 p) {
        const auto h = curves::pick_at(s, p);
        if (!h) {
            s.echo(std::string(kit::msg::kInvalidSelection));
            return Step::Continue;
        }
        auto state = s.state();
        if (!state) return std::unexpected(state.error());
        const DrawingPtr before = (*state)->current;
        if (polyline_) {
            if (!chamfer_) {
                auto n = modify2::fillet_polyline(s, *h, real(s, "FILLETRAD"));
                if (!n) return std::unexpected(n.error());
                s.echo(msg::lines_filleted(*n));
            } else {
                auto size = chamfer_cut(s);
                if (!size) return std::unexpected(size.error());
                auto n = chamfer_polyline(s, *h, *size);
                if (!n) return std::unexpected(n.error());
                s.echo(msg::lines_chamfered(*n));
            }
            return next(s, before);
        }
        if (!first_) {
            first_ = std::pair{*h, p};
            s.mirror_selection({*h});
            return Step::Continue;
        }
        std::optional<ChamferCut> size;
        if (chamfer_) {
            auto c = chamfer_cut(s);
            if (!c) return std::unexpected(c.error());
            size = *c;
        }
        auto made = fillet_corner(s, first_->first, first_->second, *h, p, real(s, "FILLETRAD"), size, trim_mode(s));
        if (!made) {
            // The corner is refused whole: the drawing stays as it was before it.
            if (auto st = s.state()) (*st)->current = before;
            s.echo(made.error().text());
            first_.reset();
            s.set_selection({});
            return Step::Continue;
        }
        return next(s, before);
    }

    // After a corner or a polyline: remembered for Undo; the command ends unless Multiple is on.
    StepResult next(Session& s, DrawingPtr before) {
        // A result the drawing can't hold is refused now, the pick kept: the check at the
        // command's end would take back the corners made before it as well.
        if (auto kept = s.refuse_non_finite(before); !kept) return std::unexpected(kept.error());
        history_.push_back(std::move(before));
        first_.reset();
        polyline_ = false;
        s.set_selection({});
        return multiple_ ? Step::Continue : Step::Done;
    }

    bool chamfer_;
    std::optional<std::pair<Handle, Vec2>> first_;
    std::vector<DrawingPtr> history_;
    bool polyline_ = false;
    bool multiple_ = false;
    Option option_ = Option::None;
    Value value_ = Value::None;
};

}  // namespace

MachineResult fillet_machine(Session&) { return std::make_unique<FilletM>(false); }
MachineResult chamfer_machine(Session&) { return std::make_unique<FilletM>(true); }

}  // namespace brivok_engine::cmd::modify
