// The first drawing commands (position 8): line, pline, circle, arc, rectang, polygon, ellipse,
// point, point.multiple, xline, ray, spline, donut, text, mtext. Their code is in
// engine/cmd/draw/, one file per command with its variants.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::draw {

// Defined with the drawing commands' variables (engine/cmd/draw/variables.cpp).
sysvars::TableVar circlerad_variable();
sysvars::TableVar polysides_variable();
std::vector<sysvars::TableVar> donut_variables();

std::vector<CommandSpec> specs() {
    return kit::rows({"line", "pline", "circle", "arc", "rectang", "polygon", "ellipse", "point", "point.multiple",
                      "xline", "ray", "spline", "donut", "text", "mtext"});
}

std::vector<sysvars::TableVar> variables() {
    std::vector<sysvars::TableVar> vars{circlerad_variable(), polysides_variable()};
    for (auto& v : donut_variables()) vars.push_back(v);
    return vars;
}

}  // namespace brivok_engine::cmd::draw
