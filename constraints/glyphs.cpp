#include "constraints/glyphs.hpp"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "constraints/model.hpp"
#include "constraints/solve.hpp"
#include "doc/drawing.hpp"

namespace brivok_constraints {

std::vector<Glyph> glyphs(const brivok_doc::Drawing& drawing) {
    const std::vector<const Constraint*> list = first_constraints(drawing);
    std::vector<Handle> handles;
    for (const Constraint* c : list) {
        for (const auto& r : c->refs) handles.push_back(r.handle);
    }
    const model::Model m = model::Model::build(drawing, handles);
    const std::span<const double> x = m.values;

    // Judged as the whole drawing is, so that a glyph and the drawing never disagree.
    const ResidualCheck check = check_residuals(drawing);
    const double tolerance = check.tolerance;
    std::unordered_map<std::uint32_t, std::optional<double>> residual;
    for (const auto& [id, r] : check.residuals) residual.emplace(id, r);
    Env e = env(drawing);

    std::vector<Glyph> out;
    out.reserve(list.size());
    for (const Constraint* c : list) {
        Glyph g;
        g.id = c->id;
        g.kind = c->kind.name();
        g.dimensional = c->kind.is_dimensional();
        g.name = c->name;
        g.expr = c->expr;
        for (const auto& ref : c->refs) {
            g.handles.push_back(ref.handle.hex());
            if (auto p = m.point(x, ref)) {
                g.anchors.push_back(*p);
            } else if (auto l = m.line(x, ref)) {
                g.anchors.push_back(l->first + (l->second - l->first) * 0.5);
            } else if (auto circle = m.circle(x, ref)) {
                g.anchors.push_back({circle->center.x, circle->center.y + circle->radius});
            } else if (auto a = m.anchor(x, ref)) {
                g.anchors.push_back(*a);
            }
        }
        if (g.dimensional) {
            if (auto v = constraint_value(e, *c)) g.value = *v;
        }
        if (auto it = residual.find(c->id); it != residual.end() && it->second) {
            g.satisfied = *it->second <= tolerance;  // false for a residual that is not a number
        }
        out.push_back(std::move(g));
    }
    return out;
}

nlohmann::json to_json(const Glyph& g) {
    nlohmann::json anchors = nlohmann::json::array();
    for (const auto& p : g.anchors) anchors.push_back({{"x", p.x}, {"y", p.y}});
    nlohmann::json out = nlohmann::json::object();
    out["id"] = g.id;
    out["kind"] = g.kind;
    out["dimensional"] = g.dimensional;
    out["handles"] = g.handles;
    out["anchors"] = std::move(anchors);
    out["name"] = g.name;
    out["expr"] = g.expr;
    out["value"] = g.value ? nlohmann::json(*g.value) : nlohmann::json(nullptr);
    out["satisfied"] = g.satisfied;
    return out;
}

}  // namespace brivok_constraints
