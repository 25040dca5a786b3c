// `table.break` and TABLEBREAK: the settings that split a table into parts.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/table/breaks/breaks.hpp"
#include "engine/cmd/table/cells/cells.hpp"
#include "engine/cmd/table/msg.hpp"
#include "engine/cmd/table/table.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::tables::breaks {

namespace ent = brivok_doc::entity;
using brivok_doc::tables::tablebreak::BreakDirection;
using brivok_doc::tables::tablebreak::TableBreak;

namespace {

constexpr std::string_view kId = "table.break";
constexpr double kMaxSize = 1e12;
constexpr std::size_t kMaxHeights = 1000;

bool size_ok(const Json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return d >= 0 && d <= kMaxSize;
}

// A size in 0..=1e12 (-0 read as 0); null or missing: none.
std::expected<std::optional<double>, std::string> size(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (!size_ok(*v)) return std::unexpected(msg::invalid_value(key, v->dump()));
    return v->get<double>() + 0.0;
}

struct Settings {
    std::optional<double> height;
    std::optional<double> spacing;
    std::optional<std::vector<double>> heights;
    std::optional<BreakDirection> direction;
};

std::expected<Settings, std::string> read(const Json& params) {
    Settings s;
    auto height = size(params, "height");
    if (!height) return std::unexpected(height.error());
    s.height = *height;
    auto spacing = size(params, "spacing");
    if (!spacing) return std::unexpected(spacing.error());
    s.spacing = *spacing;
    if (const Json* v = member(params, "heights"); v != nullptr && !v->is_null()) {
        if (!v->is_array()) return std::unexpected(msg::invalid_value("heights", v->dump()));
        auto& list = s.heights.emplace();
        for (std::size_t i = 0; i < std::min(v->size(), kMaxHeights); ++i) {
            if (!size_ok((*v)[i])) return std::unexpected(std::string(msg::kHeightsNonNegative));
            list.push_back((*v)[i].get<double>() + 0.0);
        }
    }
    if (const auto d = str_param(params, "direction")) {
        const std::string word = brivok_base::ascii::lower(brivok_base::unicode::trim(*d));
        if (word == "r" || word == "right") {
            s.direction = BreakDirection::Right;
        } else if (word == "l" || word == "left") {
            s.direction = BreakDirection::Left;
        } else if (word == "d" || word == "down") {
            s.direction = BreakDirection::Down;
        } else {
            return std::unexpected(msg::invalid_direction(word));
        }
    }
    return s;
}

std::optional<bool> flag(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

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
        if (in.is(Input::Kind::Enter)) return table_ ? Step::Done : Step::Cancel;
        if (!table_) {
            table_ = cells::pick_table(session, in);
            return Step::Continue;
        }
        Json params{{"handle", table_->hex()}};
        const bool typed = in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword);
        if (!typed) return Step::Continue;
        const std::string_view text = brivok_base::unicode::trim(in.str());
        if (brivok_base::ascii::iequals(text, "off") || brivok_base::ascii::iequals(text, "o")) {
            params["enabled"] = false;
        } else if (const auto v = units::parse_distance(text); v && std::isfinite(*v) && *v > 0) {
            params["height"] = *v;
            params["enabled"] = true;
        } else {
            session.echo(std::string(msg::kPositiveOrOff));
            return Step::Continue;
        }
        auto r = run_break(session, params);
        if (!r) return std::unexpected(r.error());
        session.echo(msg::table_in_parts(r->at("parts").get<std::size_t>()));
        return Step::Done;
    }

private:
    std::optional<Handle> table_;
};

}  // namespace

std::expected<Json, EngineError> run_break(Session& session, const Json& params) {
    const auto settings = read(params);
    if (!settings) return std::unexpected(bad(kId, settings.error()));
    auto answer = edit(session, params, kId, [&](Table& t) -> std::optional<std::string> {
        const bool had = t.breaks.has_value();
        TableBreak b = t.breaks.value_or(TableBreak{});
        if (const auto on = flag(params, "enabled")) {
            b.enabled = *on;
        } else if (!(had && b.enabled)) {
            b.enabled = settings->height && *settings->height > 0;
        }
        if (settings->direction) b.direction = *settings->direction;
        if (const auto v = flag(params, "repeatTop")) b.repeatTop = *v;
        if (const auto v = flag(params, "repeatBottom")) b.repeatBottom = *v;
        if (settings->height) b.height = *settings->height;
        if (settings->heights) b.heights = *settings->heights;
        if (settings->spacing) b.spacing = *settings->spacing;
        if (flag(params, "resetPositions") == true) b.offsets.clear();
        if (b == TableBreak{}) {
            t.breaks.reset();
        } else {
            t.breaks = std::move(b);
        }
        return std::nullopt;
    });
    if (!answer) return answer;
    std::size_t parts = 1;
    if (auto doc = session.doc()) {
        if (const auto h = Handle::parse_hex(answer->at("handle").get<std::string>())) {
            if (const Table* t = table_of(**doc, *h)) parts = t->parts().size();
        }
    }
    (*answer)["parts"] = parts;
    return answer;
}

MachineResult break_machine(Session&) { return std::make_unique<BreakM>(); }

}  // namespace brivok_engine::cmd::tables::breaks
