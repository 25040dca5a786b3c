// -vports and vports.activate: the tiled model viewports of the Model tab.
#include "engine/cmd/view/vports/vports.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/layouts.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/named_views/named_views.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/hooks.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view::vports {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::tables::VportConfig;
using kit::number;
using kit::point;

namespace {

constexpr std::string_view kId = "-vports";
constexpr std::size_t kMaxTiles = 64;
constexpr double kSmallestSide = 0.015624;
constexpr double kMeet = 1e-6;
constexpr std::string_view kActive = "*Active";

Rect rect(const VportTile& t) { return {t.lowerLeft, t.upperRight}; }
View view_of(const VportTile& t) { return View{t.viewCenter, t.viewHeight}; }
bool storable(const View& v) {
    return std::isfinite(v.center.x) && std::isfinite(v.center.y) && std::isfinite(v.height) && v.height > 1e-12;
}

const VportConfig* in_effect(const brivok_doc::Drawing& drawing) {
    for (const VportConfig& c : drawing.vport_configs) {
        if (c.is_active() && c.tiles.size() > 1) return &c;
    }
    return nullptr;
}

View model_view(const DocState& doc) {
    for (const auto& [space, v] : doc.views()) {
        if (!space) return v;
    }
    return View{};
}

bool meet(double a, double b) { return std::abs(a - b) < kMeet; }

LiveTiles live_of(const Session& session, const DocState& doc) {
    const Vec2 px = session.viewport_size();
    return live(doc, px.x, px.y);
}

ModelTiles live_hook(const Session& session, Vec2 pixels) {
    ModelTiles out;
    auto state = session.state();
    if (!state) return out;
    const LiveTiles l = live(**state, pixels.x, pixels.y);
    for (const VportTile& t : l.tiles) {
        out.rects.push_back(rect(t));
        out.views.push_back(view_of(t));
    }
    out.current = l.current;
    return out;
}

constexpr kit::Param kVportsParams[] = {
    kit::value("option").defaulted(),  // a word or a tile count; list when absent
    kit::text("arrangement"),
    kit::text("applyTo"),
    kit::text("name"),
    kit::value("names"),
    kit::value("dominant"),
    kit::value("join"),
    // A layout's viewports are made by MVIEW, which these are handed on to.
    kit::value("p1").unlisted(),
    kit::value("p2").unlisted(),
    kit::value("layout").unlisted(),
};

// The option word: a text trimmed and lower-cased, a number as its JSON text, "list" when absent.
std::expected<std::string, EngineError> option_word(const kit::Params& p) {
    auto v = p.opt_value("option");
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr) return std::string("list");
    if ((*v)->is_string()) return ascii::lower(unicode::trim((*v)->get_ref<const std::string&>()));
    if ((*v)->is_number()) return (*v)->dump();
    return std::unexpected(p.bad(msg::kBadVportsOption));
}

// A tile number from 1 under the key, refused in the command's words.
std::expected<std::optional<std::size_t>, EngineError> tile_value(const kit::Params& p, std::string_view key,
                                                                   std::size_t count) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(v.error());
    return tile_number(*v, key, count, p.id());
}

std::expected<std::string, EngineError> text_or_empty(const kit::Params& p, std::string_view key) {
    auto t = p.opt_text(key);
    if (!t) return std::unexpected(t.error());
    return t->value_or("");
}

std::optional<int> count_of(std::string_view word) {
    if (word == "1" || word == "si" || word == "single") return 1;
    if (word == "2" || word == "3" || word == "4") return word[0] - '0';
    return std::nullopt;
}

// MVIEW with the count and the values it reads beside it, as they were given.
std::expected<kit::Answer, EngineError> hand_to_mview(Session& session, const kit::Params& p, int count) {
    const CommandSpec* mview = session.commands().find("mview");
    if (mview == nullptr || mview->run == nullptr) return std::unexpected(EngineError::unknown_command("mview"));
    Json call = Json::object();
    for (std::string_view key : {"p1", "p2", "layout"}) {
        auto v = p.opt_value(key);
        if (!v) return std::unexpected(v.error());
        if (*v != nullptr) call[std::string(key)] = **v;
    }
    auto arrangement = p.opt_text("arrangement");
    if (!arrangement) return std::unexpected(arrangement.error());
    if (*arrangement) call["arrangement"] = **arrangement;
    call["count"] = count;
    auto r = mview->run(session, call);
    if (!r) return std::unexpected(r.error());
    return kit::answer_of(*r);
}

std::expected<kit::Answer, EngineError> summary_answer(Session& session) {
    auto r = summary(session);
    if (!r) return std::unexpected(r.error());
    return kit::answer_of(*r);
}

Json tiles_json(const LiveTiles& l) {
    Json tiles = Json::array();
    for (std::size_t i = 0; i < l.tiles.size(); ++i) {
        const VportTile& t = l.tiles[i];
        tiles.push_back(Json{{"center", point(t.viewCenter)},
                             {"current", i == l.current},
                             {"height", number(t.viewHeight)},
                             {"index", i + 1},
                             {"max", point(t.upperRight)},
                             {"min", point(t.lowerLeft)}});
    }
    return Json{{"tiles", std::move(tiles)}};
}

VportTile with_view(Rect r, const VportTile& from) {
    return VportTile{r.first, r.second, from.viewCenter, from.viewHeight, from.aspect};
}

std::expected<std::string, EngineError> name_of(const kit::Params& p) {
    auto name = text_or_empty(p, "name");
    if (!name) return std::unexpected(name.error());
    return std::string(unicode::trim(*name));
}

std::expected<kit::Answer, EngineError> divide(Session& session, const kit::Params& p, const LiveTiles& l, int count) {
    if (auto m = model_only(session); !m) return std::unexpected(m.error());
    auto apply_to = text_or_empty(p, "applyTo");
    if (!apply_to) return std::unexpected(apply_to.error());
    const bool display = ascii::iequals(*apply_to, "display");
    const VportTile& current = l.tiles[l.current];
    const Rect base = display ? Rect{{0, 0}, {1, 1}} : rect(current);
    auto arrangement = text_or_empty(p, "arrangement");
    if (!arrangement) return std::unexpected(arrangement.error());
    const auto pieces = split(base, count, *arrangement);
    if (!pieces) return std::unexpected(p.bad(msg::unknown_arrangement(*arrangement, count)));
    for (const Rect& r : *pieces) {
        if (r.second.x - r.first.x < kSmallestSide || r.second.y - r.first.y < kSmallestSide) {
            return std::unexpected(kit::message(msg::kTooSmallToDivide));
        }
    }
    std::vector<VportTile> tiles;
    if (!display) {
        for (std::size_t i = 0; i < l.tiles.size(); ++i) {
            if (i != l.current) tiles.push_back(l.tiles[i]);
        }
    }
    if (tiles.size() + pieces->size() > kMaxTiles) return std::unexpected(kit::message(msg::at_most_tiles(kMaxTiles)));
    const std::size_t first_new = tiles.size();
    for (const Rect& r : *pieces) tiles.push_back(with_view(r, current));
    if (auto a = apply(session, std::move(tiles), first_new); !a) return std::unexpected(a.error());
    return summary_answer(session);
}

std::expected<kit::Answer, EngineError> join(Session& session, const kit::Params& p, const LiveTiles& l) {
    if (auto m = model_only(session); !m) return std::unexpected(m.error());
    const std::size_t n = l.tiles.size();
    auto dominant = tile_value(p, "dominant", n);
    if (!dominant) return std::unexpected(dominant.error());
    auto other = tile_value(p, "join", n);
    if (!other) return std::unexpected(other.error());
    if (!*other) return std::unexpected(p.bad(msg::kJoinRequired));
    const std::size_t d = dominant->value_or(l.current);
    const std::size_t j = **other;
    if (d == j) return std::unexpected(kit::message(msg::kJoinDifferent));
    const auto merged = joined(rect(l.tiles[d]), rect(l.tiles[j]));
    if (!merged) return std::unexpected(kit::message(msg::kNotARectangle));
    std::vector<VportTile> tiles;
    for (std::size_t i = 0; i < n; ++i) {
        if (i != d && i != j) tiles.push_back(l.tiles[i]);
    }
    const std::size_t at = tiles.size();
    tiles.push_back(with_view(*merged, l.tiles[d]));
    if (auto a = apply(session, std::move(tiles), at); !a) return std::unexpected(a.error());
    return summary_answer(session);
}

std::expected<kit::Answer, EngineError> save(Session& session, const kit::Params& p, const LiveTiles& l) {
    if (auto m = model_only(session); !m) return std::unexpected(m.error());
    auto given = name_of(p);
    if (!given) return std::unexpected(given.error());
    const std::string& name = *given;
    if (!named_views::valid_name(name)) return std::unexpected(kit::message(msg::invalid_config_name(name)));
    std::vector<VportTile> tiles = l.tiles;
    std::rotate(tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>(l.current),
                tiles.begin() + static_cast<std::ptrdiff_t>(l.current) + 1);
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    auto& configs = (*drawing)->vport_configs;
    std::erase_if(configs, [&](const VportConfig& c) { return ascii::iequals(c.name, name); });
    configs.push_back(VportConfig{name, std::move(tiles)});
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::config_saved(name)).set("name", name);
    return a;
}

std::expected<kit::Answer, EngineError> restore(Session& session, const kit::Params& p) {
    if (auto m = model_only(session); !m) return std::unexpected(m.error());
    auto given = name_of(p);
    if (!given) return std::unexpected(given.error());
    const std::string& name = *given;
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    for (const VportConfig& c : (*drawing)->vport_configs) {
        if (c.is_active() || !ascii::iequals(c.name, name)) continue;
        if (auto a = apply(session, c.tiles, 0); !a) return std::unexpected(a.error());
        return summary_answer(session);
    }
    return std::unexpected(kit::message(msg::config_not_found(name)));
}

std::expected<kit::Answer, EngineError> remove(Session& session, const kit::Params& p) {
    auto listed = name_list(p);
    if (!listed) return std::unexpected(listed.error());
    const std::vector<std::string>& patterns = *listed;
    if (patterns.empty()) return std::unexpected(p.bad(msg::kNamesRequired));
    auto shown = session.doc();
    if (!shown) return std::unexpected(shown.error());
    const kit::NamePatterns wild(patterns);
    std::vector<std::string> names;
    for (const VportConfig& c : (*shown)->vport_configs) {
        if (!c.is_active() && wild.matches(c.name)) names.push_back(c.name);
    }
    if (names.empty()) return std::unexpected(kit::message(msg::kNoMatchingConfigs));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    std::erase_if((*drawing)->vport_configs, [&](const VportConfig& c) {
        return std::find(names.begin(), names.end(), c.name) != names.end();
    });
    kit::Answer a = kit::Answer::object();
    a.set("deleted", std::span<const std::string>(names)).set("message", msg::configs_deleted(names.size()));
    return a;
}

std::expected<kit::Answer, EngineError> list(Session& session, const kit::Params& p, const LiveTiles& l) {
    auto patterns = named_views::name_patterns(p);
    if (!patterns) return std::unexpected(patterns.error());
    const kit::NamePatterns wild(*patterns);
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    std::string text(msg::kCurrentConfiguration);
    for (std::size_t i = 0; i < l.tiles.size(); ++i) {
        const VportTile& t = l.tiles[i];
        text += '\n';
        text += msg::tile_line(i + 1, i == l.current, t.lowerLeft.x, t.lowerLeft.y, t.upperRight.x, t.upperRight.y);
    }
    text += '\n';
    text += msg::kSavedConfigurations;
    Json configurations = Json::array();
    for (const VportConfig& c : (*drawing)->vport_configs) {
        if (c.is_active() || !wild.matches(c.name)) continue;
        configurations.push_back(Json{{"name", c.name}, {"viewports", c.tiles.size()}});
        text += '\n';
        text += msg::config_line(c.name, c.tiles.size());
    }
    if (configurations.empty()) {
        text += '\n';
        text += msg::kNoneListed;
    }
    Json out = tiles_json(l);
    out["configurations"] = std::move(configurations);
    out["message"] = std::move(text);
    return kit::answer_of(out);
}

}  // namespace

LiveTiles live(const DocState& doc, double width, double height) {
    const View model = model_view(doc);
    height = std::max(height, 1.0);
    LiveTiles out;
    const VportConfig* config = in_effect(*doc.current);
    if (config == nullptr) {
        out.tiles.push_back(VportTile{{0, 0}, {1, 1}, model.center, model.height, width / height});
        return out;
    }
    out.tiles = config->tiles;
    const std::size_t m = out.tiles.size();
    const ModelTiles& record = doc.tiles;
    bool same = record.rects.size() == m && record.views.size() == m;
    for (std::size_t i = 0; same && i < m; ++i) same = record.rects[i] == rect(out.tiles[i]);
    if (same) {
        for (std::size_t i = 0; i < m; ++i) {
            out.tiles[i].viewCenter = record.views[i].center;
            out.tiles[i].viewHeight = record.views[i].height;
        }
        out.current = std::min(m - 1, record.current);
    }
    out.tiles[out.current].viewCenter = model.center;
    out.tiles[out.current].viewHeight = model.height;
    const Rect cur = rect(out.tiles[out.current]);
    const double sx = width / std::max(cur.second.x - cur.first.x, 1e-6);
    const double sy = height / std::max(cur.second.y - cur.first.y, 1e-6);
    for (VportTile& t : out.tiles) {
        const double w = (t.upperRight.x - t.lowerLeft.x) * sx;
        const double h = (t.upperRight.y - t.lowerLeft.y) * sy;
        t.aspect = std::max(w / std::max(h, 1e-6), 1e-6);
    }
    return out;
}

std::expected<void, EngineError> apply(Session& session, std::vector<VportTile> tiles, std::size_t current) {
    if (tiles.empty()) return std::unexpected(kit::message(msg::kConfigNeedsViewport));
    const std::size_t first = std::min(current, tiles.size() - 1);
    std::rotate(tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>(first),
                tiles.begin() + static_cast<std::ptrdiff_t>(first) + 1);
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    DocState& doc = **state;
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    auto& configs = (*drawing)->vport_configs;
    std::erase_if(configs, [](const VportConfig& c) { return c.is_active(); });
    doc.tiles = ModelTiles{};
    if (tiles.size() > 1) {
        for (const VportTile& t : tiles) {
            doc.tiles.rects.push_back(rect(t));
            doc.tiles.views.push_back(view_of(t));
        }
        configs.insert(configs.begin(), VportConfig{std::string(kActive), tiles});
    }
    if (!doc.layout && storable(view_of(tiles.front()))) doc.store_view(view_of(tiles.front()));
    session.touch();
    return {};
}

std::optional<std::vector<Rect>> split(const Rect& r, int count, std::string_view arrangement) {
    const std::string a = ascii::lower(unicode::trim(arrangement));
    const double L = r.first.x, B = r.first.y, R = r.second.x, T = r.second.y;
    const double MX = (L + R) * 0.5, MY = (B + T) * 0.5;
    const double X1 = L + ((R - L) * 1) / 3, X2 = L + ((R - L) * 2) / 3;
    const double Y1 = B + ((T - B) * 1) / 3, Y2 = B + ((T - B) * 2) / 3;
    auto box = [](double x0, double y0, double x1, double y1) { return Rect{{x0, y0}, {x1, y1}}; };
    auto is = [&](std::initializer_list<std::string_view> words) {
        return std::find(words.begin(), words.end(), a) != words.end();
    };
    switch (count) {
        case 2:
            if (is({"vertical", "v", ""})) return std::vector{box(L, B, MX, T), box(MX, B, R, T)};
            if (is({"horizontal", "h"})) return std::vector{box(L, MY, R, T), box(L, B, R, MY)};
            return std::nullopt;
        case 3:
            if (is({"right", "r", ""})) return std::vector{box(MX, B, R, T), box(L, MY, MX, T), box(L, B, MX, MY)};
            if (is({"left", "l"})) return std::vector{box(L, B, MX, T), box(MX, MY, R, T), box(MX, B, R, MY)};
            if (is({"above", "a"})) return std::vector{box(L, MY, R, T), box(L, B, MX, MY), box(MX, B, R, MY)};
            if (is({"below", "b"})) return std::vector{box(L, B, R, MY), box(L, MY, MX, T), box(MX, MY, R, T)};
            if (is({"vertical", "v"})) return std::vector{box(L, B, X1, T), box(X1, B, X2, T), box(X2, B, R, T)};
            if (is({"horizontal", "h"})) return std::vector{box(L, Y2, R, T), box(L, Y1, R, Y2), box(L, B, R, Y1)};
            return std::nullopt;
        case 4: return std::vector{box(L, MY, MX, T), box(MX, MY, R, T), box(L, B, MX, MY), box(MX, B, R, MY)};
        default: return std::nullopt;
    }
}

std::optional<Rect> joined(const Rect& a, const Rect& b) {
    const bool side = meet(a.first.y, b.first.y) && meet(a.second.y, b.second.y) &&
                      (meet(a.second.x, b.first.x) || meet(b.second.x, a.first.x));
    const bool stacked = meet(a.first.x, b.first.x) && meet(a.second.x, b.second.x) &&
                         (meet(a.second.y, b.first.y) || meet(b.second.y, a.first.y));
    if (!side && !stacked) return std::nullopt;
    return Rect{{std::min(a.first.x, b.first.x), std::min(a.first.y, b.first.y)},
                {std::max(a.second.x, b.second.x), std::max(a.second.y, b.second.y)}};
}

std::expected<Json, EngineError> summary(Session& session) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    return tiles_json(live_of(session, **state));
}

std::expected<std::optional<std::size_t>, EngineError> tile_param(const Json& params, std::string_view key,
                                                                   std::size_t count, std::string_view id) {
    const Json* v = nullptr;
    if (params.is_object()) {
        if (auto it = params.find(key); it != params.end()) v = &*it;
    }
    return tile_number(v, key, count, id);
}

std::expected<std::optional<std::size_t>, EngineError> tile_number(const Json* v, std::string_view key,
                                                                    std::size_t count, std::string_view id) {
    if (v == nullptr || v->is_null()) return std::optional<std::size_t>{};
    std::optional<std::uint64_t> n;
    if (v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0)) {
        n = v->get<std::uint64_t>();
    } else if (v->is_string()) {
        n = ascii::whole_number(unicode::trim(v->get_ref<const std::string&>()));
    }
    if (!n || *n < 1 || *n > count) {
        return std::unexpected(EngineError::bad_params(std::string(id), msg::bad_tile_number(key, count)));
    }
    return std::optional<std::size_t>(static_cast<std::size_t>(*n - 1));
}

std::expected<void, EngineError> model_only(const Session& session) {
    auto state = session.state();
    if (state && (*state)->layout) return std::unexpected(kit::message(msg::kModelTabOnly));
    return {};
}

std::size_t tile_count(const Session& session) {
    auto drawing = session.doc();
    if (!drawing) return 1;
    const VportConfig* c = in_effect(**drawing);
    return c != nullptr ? c->tiles.size() : 1;
}

namespace {

std::expected<kit::Answer, EngineError> run_vports(Session& session, const kit::Params& p) {
    auto given = option_word(p);
    if (!given) return std::unexpected(given.error());
    const std::string& word = *given;
    if (const auto count = count_of(word)) {
        const bool paper = session.has_document() && (*session.state())->layout;
        auto null_layout = p.given_null("layout");
        if (!null_layout) return std::unexpected(null_layout.error());
        if (paper || p.has("layout") || *null_layout) return hand_to_mview(session, p, *count);
    }
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const LiveTiles l = live_of(session, **state);
    if (word == "1" || word == "si" || word == "single") {
        if (auto m = model_only(session); !m) return std::unexpected(m.error());
        const VportTile& cur = l.tiles[l.current];
        if (auto a = apply(session, {with_view({{0, 0}, {1, 1}}, cur)}, 0); !a) return std::unexpected(a.error());
        return summary_answer(session);
    }
    if (word == "2" || word == "3" || word == "4") return divide(session, p, l, word[0] - '0');
    if (word == "j" || word == "join") return join(session, p, l);
    if (word == "s" || word == "save") return save(session, p, l);
    if (word == "r" || word == "restore") return restore(session, p);
    if (word == "d" || word == "delete") return remove(session, p);
    if (word == "?" || word == "list") return list(session, p, l);
    return std::unexpected(p.bad(msg::kBadVportsOption));
}

constexpr kit::Param kActivateParams[] = {kit::value("index").required()};

std::expected<kit::Answer, EngineError> run_vports_activate(Session& session, const kit::Params& p) {
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    auto given = p.required_value("index");
    if (!given) return std::unexpected(given.error());
    auto index = tile_number(*given, "index", tile_count(session), "vports.activate");
    if (!index) return std::unexpected(index.error());
    if (!*index) return std::unexpected(p.bad(msg::kIndexRequired));
    if (auto r = session.activate_tile(**index); !r) return std::unexpected(r.error());
    return summary_answer(session);
}

}  // namespace

std::expected<Json, EngineError> tile_model(Session& session, const Json& params, int count) {
    Json copy = params.is_object() ? params : Json::object();
    copy["option"] = count <= 1 ? std::string("single") : std::to_string(count);
    const kit::Params p(kId, kVportsParams, copy, session);
    auto r = run_vports(session, p);
    if (!r) return std::unexpected(r.error());
    return std::move(*r).take();
}

const kit::Register vports_commands{
    kit::Command("-vports", "Viewports", {.enabled = &has_doc})
        .params(
            "{option: single|2|3|4|join|save|restore|delete|list, arrangement?: horizontal|vertical (2) | "
            "horizontal|vertical|above|below|left|right (3; default right), applyTo?: current|display (default "
            "current: split the current tile), name? (save/restore), names? (delete/list; wildcards), dominant?, "
            "join? (tile numbers from 1; dominant defaults to the current tile)} (model space; in a layout: MVIEW)")
        .schema(kVportsParams)
        .machine(&vports_factory)
        .run(&run_vports)
        .undo(true),
    kit::Command("vports.activate", "Set Current Viewport", {.enabled = &has_doc})
        .params("{index: tile number from 1}")
        .schema(kActivateParams)
        .run(&run_vports_activate),
};

}  // namespace brivok_engine::cmd::view::vports

namespace brivok_engine::cmd::view {

void install() {
    hooks::set_live_tiles(&vports::live_hook);
    kit::layouts::set_model_vports(&vports::model_vports, &vports::tile_model);
}

}  // namespace brivok_engine::cmd::view
