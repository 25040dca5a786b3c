// The first drawing commands (position 8): line, pline, circle, arc, rectang, polygon, ellipse,
// point, point.multiple, xline, ray, spline, donut, text, mtext. Their code is in
// engine/cmd/draw/, one file per command with its variants.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/rows.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::draw {

// Defined with their commands.
sysvars::TableVar circlerad_variable();
sysvars::TableVar polysides_variable();
std::vector<sysvars::TableVar> donut_variables();

}  // namespace brivok_engine::cmd::draw

namespace brivok_engine::cmd::draw2 {
}  // namespace brivok_engine::cmd::draw2

namespace brivok_engine::cmd::draw {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc, .undo = true});
    rows.append(kit::rows({"line", "pline", "circle", "arc", "rectang", "polygon", "ellipse", "point", "point.multiple", "xline", "ray", "spline", "donut", "text", "mtext"}));
    return std::move(rows).take();
}

std::vector<sysvars::TableVar> variables() {
    std::vector<sysvars::TableVar> vars{circlerad_variable(), polysides_variable()};
    for (auto& v : donut_variables()) vars.push_back(v);
    return vars;
}

}  // namespace brivok_engine::cmd::draw
