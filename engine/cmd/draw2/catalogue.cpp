// The catalogue rows of the further drawing commands.
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/pending.hpp"
#include "engine/cmd/draw2/draw2.hpp"
#include "engine/cmd/draw2/mline/mline.hpp"

namespace brivok_engine::cmd::draw2 {

std::vector<CommandSpec> specs() {
    using draw::pending::row;
    std::vector<CommandSpec> out;
    out.reserve(31);
    out.push_back(row<"arc.sce">("Start, Center, End", {"Draw", "Arc", "Start, Center, End"}, {},
                                 "{start, center, end}"));
    out.push_back(row<"arc.sca">("Start, Center, Angle", {"Draw", "Arc", "Start, Center, Angle"}, {},
                                 "{start, center, angle (degrees, + = CCW)}"));
    out.push_back(row<"arc.scl">("Start, Center, Length", {"Draw", "Arc", "Start, Center, Length"}, {},
                                 "{start, center, length (chord; negative = major arc)}"));
    out.push_back(row<"arc.sea">("Start, End, Angle", {"Draw", "Arc", "Start, End, Angle"}, {},
                                 "{start, end, angle (degrees, + = CCW)}"));
    out.push_back(row<"arc.sed">("Start, End, Direction", {"Draw", "Arc", "Start, End, Direction"}, {},
                                 "{start, end, direction (degrees | [dx,dy])}"));
    out.push_back(row<"arc.ser">("Start, End, Radius", {"Draw", "Arc", "Start, End, Radius"}, {},
                                 "{start, end, radius (negative = major arc)}"));
    out.push_back(row<"arc.cse">("Center, Start, End", {"Draw", "Arc", "Center, Start, End"}, {},
                                 "{center, start, end}"));
    out.push_back(row<"arc.csa">("Center, Start, Angle", {"Draw", "Arc", "Center, Start, Angle"}, {},
                                 "{center, start, angle (degrees)}"));
    out.push_back(row<"arc.csl">("Center, Start, Length", {"Draw", "Arc", "Center, Start, Length"}, {},
                                 "{center, start, length (chord)}"));
    out.push_back(row<"arc.continue">("Continue", {"Draw", "Arc", "Continue"}, {},
                                      "{end} (tangent from the last line/arc) | {start, direction, end}"));
    out.push_back(row<"circle.cd">("Center, Diameter", {"Draw", "Circle", "Center, Diameter"}, {},
                                   "{center, diameter}"));
    out.push_back(row<"circle.2p">("2 Points", {"Draw", "Circle", "2 Points"}, {}, "{p1, p2}"));
    out.push_back(row<"circle.3p">("3 Points", {"Draw", "Circle", "3 Points"}, {}, "{p1, p2, p3}"));
    out.push_back(row<"circle.ttr">(
        "Tan, Tan, Radius", {"Draw", "Circle", "Tan, Tan, Radius"}, {},
        "{h1, p1, h2, p2, radius} (lines, circles, arcs, polyline segments; nearest solution to the picks)"));
    out.push_back(row<"circle.ttt">("Tan, Tan, Tan", {"Draw", "Circle", "Tan, Tan, Tan"}, {},
                                    "{h1, p1, h2, p2, h3, p3}"));
    out.push_back(row<"ellipse.axis">("Axis, End", {"Draw", "Ellipse", "Axis, End"}, {},
                                      "{p1, p2, distance} | {p1, p2, p3} (axis endpoints, then half the other axis)"));
    out.push_back(row<"ellipse.arc">("Elliptical Arc", {"Draw", "Ellipse", "Arc"}, {},
                                     "{center, major: [dx,dy], ratio, start, end (degrees)} | {p1, p2, distance, "
                                     "start, end}"));
    out.push_back(row<"divide">("Divide", {"Draw", "Point", "Divide"}, {"div"},
                                "{handle, segments, block?, align?: bool}"));
    out.push_back(row<"measure">("Measure", {"Draw", "Point", "Measure"}, {"me"},
                                 "{handle, length, block?, align?: bool, from?: [x,y] (end to start at)}"));
    out.push_back(row<"revcloud">("Rectangular", {"Draw", "Revision Cloud", "Rectangular"}, {},
                                  "{p1, p2} | {points: [...]} | {freehand: [...]} | {handle}, arcLength?, style?: "
                                  "normal|calligraphy, reverse?"));
    out.push_back(row<"revcloud.polygonal">("Polygonal", {"Draw", "Revision Cloud", "Polygonal"}, {},
                                            "{points: [[x,y],...], arcLength?}"));
    out.push_back(row<"revcloud.freehand">("Freehand", {"Draw", "Revision Cloud", "Freehand"}, {},
                                           "{freehand: [[x,y],...], arcLength?}"));
    out.push_back(row<"wipeout">("Wipeout", {"Draw", "Wipeout"}, {},
                                 "{points: [[x,y],...]} | {handle (closed polyline), erase?: bool} | {frames: "
                                 "on|off|display}"));
    out.push_back(row<"3dpoly">("3D Polyline", {"Draw", "3D Polyline"}, {"3p"}, "{points: [[x,y,z?],...], closed?}"));
    out.push_back(row<"helix">("Helix", {"Draw", "Helix"}, {},
                               "{center, baseRadius, topRadius?, height?, turns?, ccw?, startAngle? (degrees)} → "
                               "{handle}"));
    out.push_back(row<"spline.cv">("Control Vertices", {"Draw", "Spline", "Control Vertices"}, {},
                                   "{control: [[x,y],...], degree?: 1..10 (default 3), closed?}"));
    out.push_back(row<"centermark">("Center Mark", {"Draw", "Center Mark"}, {},
                                    "{handle | handles} (circles/arcs; lines on the CENTER linetype)"));
    out.push_back(row<"centerline">("Center Line", {"Draw", "Center Line"}, {}, "{h1, h2} (two lines)"));
    for (auto& s : mline::specs()) out.push_back(std::move(s));
    return out;
}

Json added(Handle handle) { return draw::added(handle); }

EngineError other(std::string_view text) { return EngineError::message(std::string(text)); }

}  // namespace brivok_engine::cmd::draw2
