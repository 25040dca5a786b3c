// LIST: fixed-column text reports on chosen entities.
#include <cmath>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "base/json_sink.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::inquiry {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using brivok_geom::kPi;
using brivok_geom::kTau;

// "X=x  Y=y  Z=z", in the frame the record stores its points in: an object drawn at a height
// lists that height.
std::string xyz(const Session& s, double x, double y, double z) {
    return fmt::format("X={}  Y={}  Z={}", internal::fmt_d(s, x), internal::fmt_d(s, y), internal::fmt_d(s, z));
}

void kind_lines(const Session& s, const ent::EntityKind& kind, std::string& out) {
    const auto line = [&out](std::size_t indent, std::string_view text) {
        out += '\n';
        out.append(indent, ' ');
        out += text;
    };
    switch (kind.type()) {
        case Type::Line: {
            const auto& l = *kind.get_if<Type::Line>();
            line(14, "from point, " + xyz(s, l.a.x, l.a.y, l.a.z));
            line(16, "to point, " + xyz(s, l.b.x, l.b.y, l.b.z));
            // The length takes in the rise of a sloped line; the angle is its plan's.
            line(10, fmt::format("Length = {},  Angle in XY Plane = {}", internal::fmt_d(s, (l.b - l.a).len()),
                                 internal::fmt_heading(s, l.a.xy(), l.b.xy())));
            return;
        }
        case Type::Circle: {
            const auto& c = *kind.get_if<Type::Circle>();
            line(12, "center point, " + xyz(s, c.center.x, c.center.y, c.center.z));
            line(12, "radius " + internal::fmt_d(s, c.radius));
            line(5, "circumference " + internal::fmt_d(s, kTau * c.radius));
            line(13, "area " + internal::fmt_area(s, kPi * c.radius * c.radius));
            return;
        }
        case Type::Arc: {
            const auto& a = *kind.get_if<Type::Arc>();
            line(12, "center point, " + xyz(s, a.center.x, a.center.y, a.center.z));
            line(12, "radius " + internal::fmt_d(s, a.radius));
            line(12, "start angle " + internal::fmt_dir(s, a.start));
            line(14, "end angle " + internal::fmt_dir(s, a.end));
            return;
        }
        case Type::LwPolyline: {
            const auto& p = *kind.get_if<Type::LwPolyline>();
            const brivok_geom::Polyline pl{p.vertices, p.closed};
            line(12, p.closed ? "Closed" : "Open");
            line(4, "Constant width    " + internal::fmt_d(s, p.const_width));
            if (p.closed) {
                line(13, "area   " + internal::fmt_area(s, std::abs(pl.area())));
                line(8, "perimeter   " + internal::fmt_d(s, pl.len()));
            } else {
                line(11, "length   " + internal::fmt_d(s, pl.len()));
            }
            for (const auto& v : p.vertices) line(10, "at point  " + xyz(s, v.p.x, v.p.y, p.elevation));
            return;
        }
        case Type::Text: {
            const auto& t = *kind.get_if<Type::Text>();
            line(12, "Style = \"" + t.style + "\"");
            line(7, fmt::format("start point, X={}  Y={}", internal::fmt_d(s, t.insert.x), internal::fmt_d(s, t.insert.y)));
            line(10, "height " + internal::fmt_d(s, t.height));
            line(11, "text " + t.value);
            line(8, "rotation angle " + internal::fmt_dir(s, t.rotation));
            return;
        }
        default: line(10, brivok_base::json::to_text(kind)); return;
    }
}

void echo_listings(Session& session, const std::vector<Handle>& handles) {
    for (Handle h : handles) {
        const std::string text = list_text(session, h);
        if (!text.empty()) kit::echo_lines(session, text);
    }
}

class ListM final : public Interactive {
public:
    std::string name() const override { return "LIST"; }
    Prompt prompt(const Session&) const override { return phase_.prompt(); }
    StepResult begin(Session& session) override {
        phase_.begin(session);
        if (!phase_.done()) return Step::Continue;
        echo_listings(session, phase_.handles());
        return Step::Done;
    }
    StepResult input(Session& session, const Input& in) override {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            case kit::SelectPhase::Outcome::Finished: echo_listings(session, fed->handles); break;
            case kit::SelectPhase::Outcome::Nothing: break;
        }
        return Step::Done;
    }

private:
    kit::SelectPhase phase_;
};

}  // namespace

std::string list_text(const Session& session, Handle handle) {
    auto doc = session.doc();
    if (!doc) return {};
    const brivok_doc::Drawing& drawing = **doc;
    const auto e = drawing.entity(handle);
    if (!e) return {};
    std::string out = fmt::format("{:18}{}     Layer: \"{}\"\n{:28}Space: {}\n{:19}Handle = {}", "", dxf_name(e->kind),
                                  e->common.layer, "", drawing.model.contains(handle) ? "Model space" : "Paper space",
                                  "", handle.hex());
    kind_lines(session, e->kind, out);
    return out;
}

namespace {

constexpr kit::Param kListParams[] = {kit::handles()};

std::expected<kit::Answer, EngineError> run_list(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    std::string text;
    for (std::size_t i = 0; i < handles->size(); ++i) {
        if (i > 0) text += "\n\n";
        text += list_text(session, (*handles)[i]);
    }
    kit::Answer a = kit::Answer::object();
    a.set("message", text);
    return a;
}

MachineResult list_machine(Session&) { return std::make_unique<ListM>(); }

}  // namespace

const kit::Register list_commands{
    kit::Command("list", "List", kRowDefaults)
        .menu({"Tools", "Inquiry", "List"})
        .aliases({"li", "ls"})
        .params("{handles?}")
        .schema(kListParams)
        .machine(&list_machine)
        .run(&run_list),
};

}  // namespace brivok_engine::cmd::inquiry
