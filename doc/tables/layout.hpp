// Layout: a paper-space sheet with its own entities and plot settings. PageSetup: the plot
// settings of a layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json_sink.hpp"
#include "doc/store.hpp"

namespace brivok_doc::header {
struct Header;
}

namespace brivok_doc::tables {

// Whether a drawing's sheets are in millimetres and start on A4: its header is metric;
// otherwise inches and letter paper.
bool metric_paper(const header::Header& vars);

struct PageSetup {
    std::string device = "None";  // a plotter configuration, or "None"
    std::string paper = "ANSI A (8.50 x 11.00 Inches)";
    double widthMm = 215.9;       // as the paper is named, not turned by `landscape`
    double heightMm = 279.4;
    std::array<double, 4> marginsMm = {6.35, 6.35, 6.35, 6.35};  // left, bottom, right, top
    bool landscape = true;
    std::string plotArea = "layout";  // "layout"; for model space "extents", "display", "limits", "window"
    bool scaleToFit = false;
    double scale = 1.0;               // paper units per drawing unit
    std::string plotStyleTable;       // a table file name; empty for none
    bool center = false;
    bool lineweights = true;
    bool showPlotStyles = false;

    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

// JSON: all thirteen members ("marginsMm" an array of four numbers); as a value the keys come out
// in byte order. No reader.
void serialize(brivok_base::json::Sink& s, const PageSetup& p);

// The remembered paper-space view of a layout.
struct PaperView {
    double centerX = 0.0;
    double centerY = 0.0;
    double height = 0.0;

    friend bool operator==(const PaperView&, const PaperView&) = default;
};

// A sheet's drawing limits, in paper units: files keep them for each layout, and a save writes
// them back.
struct SheetLimits {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 12.0;
    double maxY = 9.0;

    friend bool operator==(const SheetLimits&, const SheetLimits&) = default;
};

struct Layout {
    std::string name;
    std::uint32_t tabOrder = 0;
    PageSetup pageSetup;
    SheetLimits limits;
    store::EntityStore entities;      // the paper-space entities, viewports included
    std::optional<PaperView> paperView;

    Layout(std::string layout_name, std::uint32_t tab_order) : name(std::move(layout_name)), tabOrder(tab_order) {}
};

}  // namespace brivok_doc::tables
