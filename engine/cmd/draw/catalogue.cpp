// The catalogue rows of the first drawing commands and the answers drawing commands give.
#include "doc/json.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/pending.hpp"

namespace brivok_engine::cmd::draw {

namespace {

template <class M>
MachineFn factory() {
    return [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<M>();
    };
}

CommandSpec built(std::string_view id, std::string_view label, std::vector<std::string_view> menu,
                  std::vector<std::string_view> aliases, std::string_view params, MachineFn machine, RunFn run) {
    CommandSpec s;
    s.id = id;
    s.label = label;
    s.menu = std::move(menu);
    s.aliases = std::move(aliases);
    s.params = params;
    s.machine = machine;
    s.enabled = &has_doc;
    s.run = run;
    s.undo = true;
    return s;
}

}  // namespace

std::vector<CommandSpec> specs() {
    using pending::row;
    std::vector<CommandSpec> out;
    out.reserve(15);
    out.push_back(built("line", "Line", {"Draw", "Line"}, {"l"}, "{points: [[x,y],...], closed?: bool}",
                        factory<LineM>(), &run_line));
    out.push_back(row<"pline">(
        "Polyline", {"Draw", "Polyline"}, {"pl"},
        "{vertices: [[x,y] | {p:[x,y], bulge, startWidth, endWidth}], closed?, width?}"));
    out.push_back(row<"circle">("Circle", {"Draw", "Circle", "Center, Radius"}, {"c"},
                                "{center, radius} | {center, diameter} | {p1, p2} | {p1, p2, p3}"));
    out.push_back(row<"arc">("Arc", {"Draw", "Arc", "3 Points"}, {"a"},
                             "{p1, p2, p3} | {center, radius, start, end (degrees)} | {start, center, end}"));
    out.push_back(row<"rectang">(
        "Rectangle", {"Draw", "Rectangle"}, {"rec", "rectangle"},
        "{p1, p2 | dimensions: [l, w] (p2 picks the quadrant) | area + length|breadth, rotation? (deg), "
        "fillet?, chamfer?: [d1, d2], width?, elevation?, thickness?}"));
    out.push_back(row<"polygon">(
        "Polygon", {"Draw", "Polygon"}, {"pol"},
        "{sides, center, radius, inscribed?: bool, angle?: deg to a vertex (inscribed) or edge midpoint "
        "(default: bottom edge horizontal)} | {sides, edge: [[x,y],[x,y]]}"));
    out.push_back(row<"ellipse">(
        "Ellipse", {"Draw", "Ellipse", "Center"}, {"el"},
        "{center, major: [dx,dy], ratio, start?, end? (degrees)} | {isocircle: {center, radius | diameter, "
        "plane?}}"));
    out.push_back(built("point", "Point", {"Draw", "Point", "Single Point"}, {"po"}, "{at: [x,y]} | {points: [...]}",
                        [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
                            return std::make_unique<PointM>(false);
                        },
                        &run_point));
    out.push_back(built("point.multiple", "Multiple Point", {"Draw", "Point", "Multiple Point"}, {},
                        "{points: [...]}",
                        [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
                            return std::make_unique<PointM>(true);
                        },
                        &run_point));
    out.push_back(row<"xline">(
        "Construction Line", {"Draw", "Construction Line"}, {"xl"},
        "{base, through} | {base, angle (degrees)} | {base, hor|ver: true} | {vertex, start, end} (bisect) | "
        "{handle, distance, side} | {handle, through} (offset)"));
    out.push_back(row<"ray">("Ray", {"Draw", "Ray"}, {}, "{base, through}"));
    out.push_back(row<"spline">(
        "Spline", {"Draw", "Spline", "Fit Points"}, {"spl"},
        "{fit: [[x,y],...], closed?, knots?: chord|sqrt|uniform, startTangent?, endTangent? ([dx,dy]), "
        "tolerance?} | {control: [...], degree?} | {object: handle|true, handles?} (polyline to spline)"));
    out.push_back(row<"donut">("Donut", {"Draw", "Donut"}, {"do", "doughnut"}, "{center, inside, outside}"));
    out.push_back(row<"text">(
        "Single Line Text", {"Draw", "Text", "Single Line Text"}, {"dt", "dtext"},
        "{at, text, height?, rotation? (degrees), justify?: L|C|R|M|TL|TC|TR|ML|MC|MR|BL|BC|BR}"));
    out.push_back(row<"mtext">(
        "Multiline Text", {"Draw", "Text", "Multiline Text..."}, {"t", "mt"},
        "{at, text, height?, width?, attach?: 1..9 | justify?: TL..BR, rotation?, style?, lineSpacing?, "
        "lineSpacingExact?, list?: bullet|number|lower|upper, indent?, firstIndent?, rightIndent?, tabs?: [..], "
        "align?: left|center|right|justify|distributed, columns?: {type: static|dynamic, count?, gutter?, "
        "height, heights?, reversed?}} (indents and tabs in text heights; width = one column)"));
    return out;
}

Json added(Handle handle) { return Json{{"handle", handle.hex()}}; }

Json added_all(const std::vector<Handle>& handles) {
    Json list = Json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return Json{{"handles", std::move(list)}};
}

}  // namespace brivok_engine::cmd::draw
