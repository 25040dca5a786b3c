// `pagesetup`: reads and edits the plot settings a layout keeps. The command edits a copy and
// stores it only when every setting was accepted, so a failure leaves the layout as it was.
#include <cmath>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/hand_on.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/plot_devices.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "render/paper.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;

namespace {

constexpr std::string_view kId = "pagesetup";
constexpr std::string_view kSettings[] = {"device", "paper",      "width",  "height",         "landscape",
                                          "margins", "lineweights", "plotArea", "scale",       "scaleToFit",
                                          "center",  "plotStyleTable", "displayPlotStyles"};
constexpr std::string_view kStyleTables[] = {"default.ctb", "monochrome.ctb", "grayscale.ctb", "default.stb",
                                             "monochrome.stb"};
constexpr double kMaxSideMm = 5080.0;
constexpr double kMaxMarginMm = 1000.0;
constexpr std::size_t kMaxStyleTableChars = 260;

Json page_json(const brivok_doc::tables::PageSetup& page) {
    try {
        return brivok_doc::json::to_value(page);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void set_bool(const Json& params, std::string_view key, bool& field) {
    const Json* v = member(params, key);
    if (v != nullptr && v->is_boolean()) field = v->get<bool>();
}

std::optional<double> side(const Json* v) {
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d) || d <= 0.0 || d > kMaxSideMm) return std::nullopt;
    return d;
}

std::expected<void, EngineError> apply(const Json& params, brivok_doc::tables::PageSetup& page) {
    auto settled = kit::plot_devices::page_device(kId, params, page);
    if (!settled) return std::unexpected(settled.error());

    if (const Json* paper = member(params, "paper"); paper != nullptr && !*settled) {
        if (!paper->is_string()) return std::unexpected(bad(kId, msg::kPaperName));
        const std::string text = paper->get<std::string>();
        const auto* row = brivok_render::paper::paper_size(text);
        if (row == nullptr) {
            std::vector<std::string_view> known;
            for (const auto& r : brivok_render::paper::paper_sizes())
                known.push_back(r.aliases.empty() ? r.name : r.aliases.front());
            return std::unexpected(bad(kId, msg::unknown_paper(text, known)));
        }
        page.paper = std::string(row->name);
        page.widthMm = kit::plot_devices::paper_mm(row->width_mm);
        page.heightMm = kit::plot_devices::paper_mm(row->height_mm);
    }

    const Json* width = member(params, "width");
    const Json* height = member(params, "height");
    if (auto w = side(width), h = side(height); w && h) {
        page.paper = msg::user_paper(*w, *h);
        page.widthMm = std::min(*w, *h);
        page.heightMm = std::max(*w, *h);
    } else if (width != nullptr || height != nullptr) {
        return std::unexpected(bad(kId, msg::kCustomSize));
    }

    set_bool(params, "landscape", page.landscape);

    if (const Json* margins = member(params, "margins")) {
        constexpr std::string_view kBad = "`margins` must be [left, bottom, right, top] in mm";
        if (!margins->is_array()) return std::unexpected(bad(kId, kBad));
        std::vector<double> values;
        for (const auto& m : *margins)
            if (m.is_number()) values.push_back(m.get<double>());
        if (values.size() != 4) return std::unexpected(bad(kId, kBad));
        for (std::size_t i = 0; i < 4; ++i) {
            const double m = values[i];
            if (!std::isfinite(m) || m < 0.0 || m > kMaxMarginMm) return std::unexpected(bad(kId, kBad));
            page.marginsMm[i] = m == 0.0 ? 0.0 : m;  // no negative zero
        }
    }

    set_bool(params, "lineweights", page.lineweights);
    set_bool(params, "scaleToFit", page.scaleToFit);
    set_bool(params, "center", page.center);

    if (const Json* scale = member(params, "scale")) {
        auto value = parse_scale(*scale);
        if (!value) return std::unexpected(bad(kId, msg::kScalePositive));
        page.scale = *value;
    }

    if (auto area = str_param(params, "plotArea")) {
        const std::string word = ascii::lower(*area);
        if (word != "layout" && word != "extents" && word != "display" && word != "window" && word != "limits")
            return std::unexpected(bad(kId, msg::kPageArea));
        if (word != "layout" && word != page.plotArea)
            return std::unexpected(bad(kId, msg::area_not_yet(word)));
        page.plotArea = word;
    }

    if (auto table = str_param(params, "plotStyleTable")) {
        page.plotStyleTable = std::string(brivok_base::utf8::first_chars(*table, kMaxStyleTableChars));
    }

    set_bool(params, "displayPlotStyles", page.showPlotStyles);
    return {};
}

// The settings handed to the page reader as given; the switches are true or false.
constexpr kit::Param kPagesetupParams[] = {
    kit::text("layout"),
    kit::value("device"),
    kit::value("paper"),
    kit::value("width"),
    kit::value("height"),
    kit::boolean("landscape"),
    kit::value("margins"),
    kit::boolean("lineweights"),
    kit::value("plotArea"),
    kit::value("scale"),
    kit::boolean("scaleToFit"),
    kit::boolean("center"),
    kit::value("plotStyleTable"),
    kit::boolean("displayPlotStyles"),
};

std::expected<Json, EngineError> pagesetup(Session& session, const kit::Params& p) {
    auto handed = kit::handed_on(p);
    if (!handed) return std::unexpected(handed.error());
    const Json& params = *handed;
    const bool query = std::ranges::none_of(kSettings, [&](std::string_view k) { return member(params, k) != nullptr; });

    std::optional<std::string> target;
    if (auto name = str_param(params, "layout")) {
        auto current = session.doc();
        if (!current) return std::unexpected(current.error());
        auto stored = layout_name(kId, **current, *name);
        if (!stored) return std::unexpected(stored.error());
        target = std::move(*stored);
    } else if (auto space = session.layout_space(); !space.is_model()) {
        target = space.layout();
    }

    if (!target) {
        if (!query) return std::unexpected(bad(kId, msg::kPassLayout));
        auto current = session.doc();
        if (!current) return std::unexpected(current.error());
        Json layouts = Json::array();
        for (const auto& l : (*current)->layouts) layouts.push_back(Json{{"name", l.name}, {"page", page_json(l.pageSetup)}});
        Json papers = Json::array();
        for (const auto& row : brivok_render::paper::paper_sizes()) papers.push_back(std::string(row.name));
        Json tables = Json::array();
        for (auto t : kStyleTables) tables.push_back(std::string(t));
        return Json{{"layouts", std::move(layouts)},
                    {"papers", std::move(papers)},
                    {"plotStyleTables", std::move(tables)},
                    {"devices", kit::plot_devices::device_names()}};
    }

    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    brivok_doc::tables::PageSetup page;
    for (const auto& l : (*current)->layouts)
        if (ascii::iequals(l.name, *target)) {
            page = l.pageSetup;
            break;
        }
    if (auto applied = apply(params, page); !applied) return std::unexpected(applied.error());

    if (!query) {
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        for (auto& l : (*drawing)->layouts)
            if (l.name == *target) l.pageSetup = page;
        session.touch();
    }
    return Json{{"layout", *target}, {"page", page_json(page)}};
}

std::expected<kit::Answer, EngineError> run_pagesetup(Session& session, const kit::Params& p) {
    auto r = pagesetup(session, p);
    if (!r) return std::unexpected(r.error());
    return kit::answer_of(*r);
}

}  // namespace

const kit::Register pagesetup_commands{
    kit::Command("pagesetup", "Page Setup Manager...", {.enabled = &has_doc, .undo = true})
        .menu({"File", "Page Setup Manager..."})
        .params(
            "{layout?: current, device?: plotter name (PLOTTERMANAGER) | \"None\", paper?: the device's paper | "
            "\"A4\"|\"A3\"|\"Letter\"|\"ANSI B\"|…, width?, height? (mm), landscape?, margins?: [l,b,r,t] mm, "
            "lineweights?, plotArea?, scale?, scaleToFit?, center?, plotStyleTable?: "
            "\"monochrome.ctb\"|\"grayscale.ctb\"|\"default.ctb\"|\"None\"|…, displayPlotStyles?: bool}")
        .schema(kPagesetupParams)
        .machine(nullptr)
        .run(&run_pagesetup),
};

}  // namespace brivok_engine::cmd::layout
