// TEXT: single-line texts, one per typed line, from a start point, height and rotation.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/text.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/kit/text_style_shape.hpp"
#include "engine/session.hpp"
#include "engine/text_fit.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;
using ent::HAlign;
using ent::VAlign;
using kit::message;

struct Code {
    std::string_view a;
    std::string_view b;
    HAlign h;
    VAlign v;
};
// Aligned and fitted texts of the JSON face get the insertion point as their baseline end too: a
// baseline of length 0 draws the text from its insertion point at its own height (fonts::place),
// as a left-aligned one. The typed face asks for both ends.
constexpr Code kCodes[] = {
    {"L", "LEFT", HAlign::Left, VAlign::Baseline},   {"C", "CENTER", HAlign::Center, VAlign::Baseline},
    {"R", "RIGHT", HAlign::Right, VAlign::Baseline}, {"A", "ALIGN", HAlign::Aligned, VAlign::Baseline},
    {"M", "MIDDLE", HAlign::Middle, VAlign::Baseline}, {"F", "FIT", HAlign::Fit, VAlign::Baseline},
    {"TL", "", HAlign::Left, VAlign::Top},           {"TC", "", HAlign::Center, VAlign::Top},
    {"TR", "", HAlign::Right, VAlign::Top},          {"ML", "", HAlign::Left, VAlign::Middle},
    {"MC", "", HAlign::Center, VAlign::Middle},      {"MR", "", HAlign::Right, VAlign::Middle},
    {"BL", "", HAlign::Left, VAlign::Bottom},        {"BC", "", HAlign::Center, VAlign::Bottom},
    {"BR", "", HAlign::Right, VAlign::Bottom},
};

}  // namespace

double text_size(const Session& session) {
    auto doc = session.doc();
    if (!doc) return 0.2;
    return (*doc)->header.f64("TEXTSIZE", 0.2);
}

std::string text_style_name(const Session& session) {
    auto doc = session.doc();
    if (!doc) return "Standard";
    return (*doc)->header.str("TEXTSTYLE", "Standard");
}

std::optional<double> fixed_height(const Session& session, std::string_view style) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    const auto* ts = (*doc)->text_style(style);
    if (ts == nullptr || !std::isfinite(ts->height) || !(ts->height > 0)) return std::nullopt;
    return ts->height;
}

double new_text_height(const Session& session, std::string_view style) {
    return fixed_height(session, style).value_or(text_size(session));
}

double annotative_factor(const Session& session, std::string_view style) {
    auto doc = session.doc();
    if (!doc || !session.space().is_model()) return 1.0;
    const auto* ts = (*doc)->text_style(style);
    if (ts == nullptr || !ts->annotative) return 1.0;
    return (*doc)->current_anno_scale().factor();
}

std::optional<std::pair<HAlign, VAlign>> justify(std::string_view code) {
    const std::string up = brivok_base::ascii::upper(code);
    if (up.empty()) return std::nullopt;
    for (const Code& c : kCodes) {
        if (up == c.a || up == c.b) return std::pair{c.h, c.v};
    }
    return std::nullopt;
}

ent::Text make_text(const Session& session, Vec2 at, std::string text, double height, double rotation, HAlign h,
                    VAlign v) {
    ent::Text t;
    t.insert = at.to3();
    if (h != HAlign::Left || v != VAlign::Baseline) t.alignPt = at.to3();
    t.height = height;
    t.value = std::move(text);
    t.rotation = rotation;
    t.style = text_style_name(session);
    t.halign = h;
    t.valign = v;
    kit::take_style_shape(session, t);
    return t;
}

namespace {

constexpr kit::Param kTextParams[] = {
    kit::point("at").required(), kit::text("text").required().bare_refusal(), kit::number("height"),
    kit::number("rotation"),     kit::text("justify"),
};

// {at, text, height?, rotation? (degrees), justify?} -> {"handle"}
std::expected<kit::Answer, EngineError> run_text(Session& session, const kit::Params& p) {
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    auto value = p.text("text");
    if (!value) return std::unexpected(value.error());
    if (auto doc = session.doc(); !doc) return std::unexpected(doc.error());
    auto given_height = p.opt_number("height");
    if (!given_height) return std::unexpected(given_height.error());
    const double height = given_height->value_or(new_text_height(session, text_style_name(session)));
    if (!std::isfinite(height) || !(height > 0)) return std::unexpected(p.bad(msg::kHeightPositive));
    auto code = p.opt_text("justify");
    if (!code) return std::unexpected(code.error());
    auto just = justify(code->value_or("L"));
    if (!just) return std::unexpected(p.bad(msg::kUnknownJustification));
    auto rotation = p.opt_number("rotation");
    if (!rotation) return std::unexpected(rotation.error());
    auto h = session.add_entity(make_text(session, *at, *value, height, units::direction_of_degrees(rotation->value_or(0.0)),
                                          just->first, just->second));
    if (!h) return std::unexpected(h.error());
    kit::Answer out = kit::Answer::added(*h);
    // The value is kept as given; the file writers turn its line breaks into spaces, which is said.
    if (value->find_first_of("\r\n") != std::string::npos) {
        session.echo(std::string(kit::msg::kTextLineBreaks));
        out.set("message", kit::msg::kTextLineBreaks);
    }
    return out;
}

}  // namespace

StepResult TextM::begin(Session& session) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const std::string style = text_style_name(session);
    const auto* ts = (*doc)->text_style(style);
    session.echo(fmt::format("Current text style:  \"{}\"  Text height:  {:.4f}  Annotative:  {}  Justify:  Left",
                             style, text_size(session), ts != nullptr && ts->annotative ? "Yes" : "No"));
    return Step::Continue;
}

Prompt TextM::prompt(const Session& session) const {
    if (justifying_) {
        Prompt p("Enter an option", Accept{.text = true, .enter = true});
        p.style = PromptStyle::Or;
        p.keywords = {"Left", "Center", "Right", "Align", "Middle", "Fit", "TL", "TC",
                      "TR",   "ML",     "MC",    "MR",    "BL",     "BC",  "BR"};
        return p;
    }
    if (styling_) {
        // Typed text must reach the prompt even when it spells a command ("Z" would start ZOOM),
        // and a name may hold spaces, so the typed line is one name, as at MTEXT's Style option.
        Prompt p("Enter style name", Accept{.text = true, .enter = true});
        p.style = PromptStyle::Or;
        p.keywords = {"?"};
        p.default_answer = text_style_name(session);
        return std::move(p).whole_line();
    }
    if (!start_) {
        if (spread()) {
            Prompt p("Specify first endpoint of text baseline", Accept{.point = true, .enter = true});
            p.style = PromptStyle::Or;
            return p;
        }
        Prompt p("Specify start point of text", Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        p.keywords = {"Justify", "Style"};
        return p;
    }
    if (spread() && !end_) {
        Prompt p("Specify second endpoint of text baseline", Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        p.base = *start_;
        return p;
    }
    if (!height_) {
        Prompt p("Specify height", Accept{.point = true, .number = true, .enter = true});
        p.style = PromptStyle::Or;
        p.base = *start_;
        p.default_answer = fmt::format("{:.4f}", text_size(session));
        return p;
    }
    if (!rotation_) {
        Prompt p("Specify rotation angle of text", Accept{.point = true, .number = true, .enter = true});
        p.style = PromptStyle::Or;
        p.base = *start_;
        p.default_answer = "0";
        return p;
    }
    return Prompt("Enter text", Accept{.text = true, .enter = true}).whole_line();
}

StepResult TextM::input(Session& session, const Input& in) {
    if (justifying_) {
        if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
            // An unknown code keeps the justification.
            if (auto j = justify(in.str())) std::tie(halign_, valign_) = *j;
            justifying_ = false;
        }
        return Step::Continue;
    }
    if (auto doc = session.doc(); !doc) return std::unexpected(doc.error());
    if (styling_) return choose_style(session, in);
    if (!start_) {
        if (in.is(Input::Kind::Point)) {
            start_ = in.where();
            // A style that fixes a height gives it; its texts are not asked for one.
            if (!spread()) height_ = fixed_height(session, text_style_name(session));
        } else if (in.is(Input::Kind::Keyword) && in.str() == "Justify") {
            justifying_ = true;
        } else if (in.is(Input::Kind::Keyword) && in.str() == "Style") {
            styling_ = true;
        }
        return Step::Continue;
    }
    if (spread() && !end_) {
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        const Vec2 end = in.where();
        const double len = start_->dist(end);
        if (!std::isfinite(len) || !(len > 1e-9 * (1.0 + std::fabs(start_->x) + std::fabs(start_->y)))) {
            return std::unexpected(message(msg::kBaselineEndsDiffer));
        }
        end_ = end;
        // The baseline gives the angle; an aligned text takes its height from it, line by line.
        rotation_ = brivok_geom::norm_angle(start_->angle_to(end));
        height_ = halign_ == HAlign::Aligned ? std::optional(text_size(session))
                                             : fixed_height(session, text_style_name(session));
        return Step::Continue;
    }
    if (!height_) {
        if (in.is(Input::Kind::Enter)) {
            // A header height of 0 or less makes no text.
            const double h = text_size(session);
            if (!std::isfinite(h) || !(h > 0)) return std::unexpected(message(msg::kPositiveHeight));
            height_ = h;
        } else if (in.is(Input::Kind::Text)) {
            auto h = units::parse_distance(in.str());
            if (!h || !std::isfinite(*h) || !(*h > 0)) return std::unexpected(message(msg::kPositiveHeight));
            auto drawing = session.doc_mut();
            if (!drawing) return std::unexpected(drawing.error());
            (*drawing)->header.set_f64("TEXTSIZE", *h);
            height_ = *h;
        } else if (in.is(Input::Kind::Point)) {
            height_ = std::max(start_->dist(in.where()) / annotative_factor(session, text_style_name(session)), 1e-9);
        }
        return Step::Continue;
    }
    if (!rotation_) {
        if (in.is(Input::Kind::Enter)) {
            rotation_ = 0.0;
        } else if (in.is(Input::Kind::Text)) {
            auto a = session.angle_settings().direction(in.str());
            if (!a) return std::unexpected(message(msg::kRequiresAngle));
            rotation_ = brivok_geom::norm_angle(*a);
        } else if (in.is(Input::Kind::Point)) {
            rotation_ = brivok_geom::norm_angle(start_->angle_to(in.where()));
        }
        return Step::Continue;
    }
    if (in.is(Input::Kind::Enter)) return Step::Done;
    if (!in.is(Input::Kind::Text)) return Step::Continue;
    if (spread()) return place_line(session, in.str());
    // Spaced by the height the lines are drawn at: an annotative text's is its height at the
    // current annotation scale.
    const double drawn = *height_ * annotative_factor(session, text_style_name(session));
    const double step = static_cast<double>(lines_) * (5.0 * drawn / 3.0);
    const Vec2 at = *start_ + Vec2::from_angle(*rotation_ - brivok_geom::kPi / 2) * step;
    // A line the drawing can't hold is refused now; the lines typed before it stay.
    auto h = kit::in_range(session, [&] {
        return session.add_entity(make_text(session, at, in.str(), *height_, *rotation_, halign_, valign_));
    });
    if (!h) return std::unexpected(h.error());
    ++lines_;
    return Step::Continue;
}

bool TextM::spread() const { return halign_ == HAlign::Aligned || halign_ == HAlign::Fit; }

// One line of an aligned or fit text, on the baseline moved down below the line before it by 5/3
// of the taller of the two. An aligned line is as high as its characters spread over the
// baseline make it; a fit line keeps the height given and is stretched to the baseline.
StepResult TextM::place_line(Session& session, const std::string& value) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    ent::Text t = make_text(session, *start_, value, *height_, *rotation_, halign_, valign_);
    const double factor = annotative_factor(session, t.style);
    double drawn = *height_ * factor;
    if (halign_ == HAlign::Aligned) {
        t.alignPt = end_->to3();
        if (auto fitted = text_fit::aligned_height(**doc, t, value)) {
            drawn = *fitted;
            t.height = drawn / factor;
        }
    }
    const double below = lines_ == 0 ? 0.0 : below_ + 5.0 * std::max(drawn, last_drawn_) / 3.0;
    const Vec2 down = Vec2::from_angle(*rotation_ - brivok_geom::kPi / 2) * below;
    t.insert = (*start_ + down).to3();
    t.alignPt = (*end_ + down).to3();
    auto h = kit::in_range(session, [&] { return session.add_entity(std::move(t)); });
    if (!h) return std::unexpected(h.error());
    ++lines_;
    below_ = below;
    last_drawn_ = drawn;
    return Step::Continue;
}

// The Style keyword makes a text style of the drawing current (TEXTSTYLE), as every text placed
// takes it; "?" lists the styles and an unknown name keeps the prompt open.
StepResult TextM::choose_style(Session& session, const Input& in) {
    if (in.is(Input::Kind::Enter)) {
        styling_ = false;
        return Step::Continue;
    }
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return Step::Continue;
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    // One typed in double quotes, as names with spaces are on other prompts, is that name too.
    const std::string_view name = kit::unquoted(in.str());
    if (name.empty()) {
        styling_ = false;
        return Step::Continue;
    }
    const auto& styles = (*doc)->text_styles;
    if (name == "?") {
        std::vector<std::string_view> names;
        names.reserve(styles.size());
        for (const auto& st : styles) names.push_back(st.name);
        session.echo(fmt::format(msg::kTextStyles, fmt::join(names, ", ")));
        return Step::Continue;
    }
    const auto* found = (*doc)->text_style(name);
    if (found == nullptr) return std::unexpected(message(fmt::format(msg::kCannotFindStyle, brivok_base::quote::text(name))));
    const std::string chosen = found->name;
    if (auto why = brivok_engine::msg::xref_refusal("text style", chosen)) return std::unexpected(message(*why));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_str("TEXTSTYLE", chosen);
    styling_ = false;
    return Step::Continue;
}

namespace {

MachineResult text_machine(Session&) { return std::make_unique<TextM>(); }

}  // namespace

const kit::Register text_commands{
    kit::Command("text", "Single Line Text", kRowDefaults)
        .menu({"Draw", "Text", "Single Line Text"})
        .aliases({"dt", "dtext"})
        .params("{at, text, height?, rotation? (degrees), justify?: L|C|R|M|TL|TC|TR|ML|MC|MR|BL|BC|BR}")
        .schema(kTextParams)
        .machine(&text_machine)
        .run(&run_text),
};

}  // namespace brivok_engine::cmd::draw
