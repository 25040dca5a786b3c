#include "doc/linetypes_builtin.hpp"

#include "doc/drawing.hpp"
#include "doc/header.hpp"

namespace brivok_doc::library {

using tables::DashElement;
using tables::Linetype;

namespace {

constexpr double kMmPerInch = 25.4;

const std::vector<Linetype>& linetype_table() {
    static const std::vector<Linetype> linetypes = [] {
        std::vector<Linetype> l;
        l.push_back(Linetype::simple("BORDER", "Border __ __ . __ __ . __ __ .", {0.5, -0.25, 0.5, -0.25, 0, -0.25}));
        l.push_back(Linetype::simple("CENTER", "Center ____ _ ____ _ ____", {1.25, -0.25, 0.25, -0.25}));
        l.push_back(Linetype::simple("CENTER2", "Center (.5x) ___ _ ___ _", {0.75, -0.125, 0.125, -0.125}));
        l.push_back(Linetype::simple("CENTERX2", "Center (2x) ________  __  ________", {2.5, -0.5, 0.5, -0.5}));
        l.push_back(Linetype::simple("DASHDOT", "Dash dot __ . __ . __ .", {0.5, -0.25, 0, -0.25}));
        l.push_back(Linetype::simple("DASHDOT2", "Dash dot (.5x) _._._._.", {0.25, -0.125, 0, -0.125}));
        l.push_back(Linetype::simple("DASHED", "Dashed __ __ __ __", {0.5, -0.25}));
        l.push_back(Linetype::simple("DASHED2", "Dashed (.5x) _ _ _ _ _", {0.25, -0.125}));
        l.push_back(Linetype::simple("DASHEDX2", "Dashed (2x) ____  ____  ____", {1, -0.5}));
        l.push_back(Linetype::simple("DIVIDE", "Divide ____ . . ____ . .", {0.5, -0.25, 0, -0.25, 0, -0.25}));
        l.push_back(Linetype::simple("DOT", "Dot . . . . . . . .", {0, -0.25}));
        l.push_back(Linetype::simple("DOT2", "Dot (.5x) ........", {0, -0.125}));
        l.push_back(Linetype::simple("HIDDEN", "Hidden __ __ __ __", {0.25, -0.125}));
        l.push_back(Linetype::simple("HIDDEN2", "Hidden (.5x) _ _ _ _ _", {0.125, -0.0625}));
        l.push_back(Linetype::simple("HIDDENX2", "Hidden (2x) ____ ____ ____", {0.5, -0.25}));
        l.push_back(Linetype::simple("PHANTOM", "Phantom ______  __  __  ______", {1.25, -0.25, 0.25, -0.25, 0.25, -0.25}));
        l.push_back(
            Linetype::simple("PHANTOM2", "Phantom (.5x) ___ _ _ ___", {0.625, -0.125, 0.125, -0.125, 0.125, -0.125}));
        Linetype fence = Linetype::simple("FENCELINE1", "Fenceline circle ----0-----0----", {0.25, -0.1, -0.1, 0.5});
        DashElement& circle = fence.elements[1];
        circle.text.emplace(1, 'o');  // a circle drawn as the letter o
        circle.style = "Standard";
        circle.scale = 0.1;
        circle.xOffset = -0.035;
        circle.yOffset = -0.035;
        l.push_back(std::move(fence));
        l.push_back(Linetype::simple("ZIGZAG", "Zig zag /\\/\\/\\/\\/", {1e-4, -0.2, 1e-4, -0.2}));
        return l;
    }();
    return linetypes;
}

}  // namespace

std::vector<Linetype> standard_linetypes() { return linetype_table(); }

std::vector<Linetype> standard_linetypes_for(const header::Header& vars) {
    std::vector<Linetype> list = standard_linetypes();
    if (!vars.is_metric()) return list;
    for (auto& lt : list) {
        for (auto& e : lt.elements) {
            e.length *= kMmPerInch;
            e.xOffset *= kMmPerInch;
            e.yOffset *= kMmPerInch;
            if (e.text || e.shape) e.scale *= kMmPerInch;
        }
    }
    return list;
}

std::vector<Linetype> standard_linetypes_for(const Drawing& drawing) { return standard_linetypes_for(drawing.header); }

}  // namespace brivok_doc::library
