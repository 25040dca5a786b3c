#include "cli/framing.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "engine/session.hpp"
#include "io/export/framed.hpp"

namespace brivok_cli {

namespace ascii = brivok_base::ascii;
namespace quote = brivok_base::quote;

namespace {

constexpr std::string_view kWindowNeedsValue = "--window needs x0,y0,x1,y1";
constexpr std::string_view kViewNeedsValue = "--view needs `extents` or `current`";
constexpr std::string_view kOneFraming = "use only one of --window and --view";
constexpr std::string_view kNoModelView = "--view current: the drawing has no model-space view";

// A decimal floating-point number making up the whole text, with an optional leading "+";
// "inf", "infinity" and "nan" read as such (the caller refuses them), and so does a value too
// large for a double; one too small reads as what it underflows to.
std::optional<double> read_number(std::string_view s) {
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s[0] == '+' || s[0] == '-')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (end != s.data() + s.size()) return std::nullopt;
    // Beyond the range of a double: strtod gives the infinity (refused by the caller) or, for a
    // number too small, the value it underflows to.
    if (ec == std::errc::result_out_of_range) return std::strtod(std::string(s).c_str(), nullptr);
    if (ec != std::errc()) return std::nullopt;
    return v;
}

brivok_io::ExportWindow view_rect(const brivok_engine::Session& session, const brivok_engine::View& v) {
    const auto px = session.viewport_size();
    const double h = v.height;
    const double w = h * px.x / std::max(px.y, 1.0);
    double ax = v.center.x - w / 2, bx = v.center.x + w / 2;
    double ay = v.center.y - h / 2, by = v.center.y + h / 2;
    if (bx < ax) std::swap(ax, bx);
    if (by < ay) std::swap(ay, by);
    return {ax, ay, bx, by};
}

std::optional<brivok_engine::View> model_view(const brivok_engine::DocState& doc) {
    for (const auto& [layout, view] : doc.views()) {
        if (!layout) return view;
    }
    return std::nullopt;
}

}  // namespace

std::expected<Framing, std::string> parse_window(std::string_view value) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = value.find(',', start);
        pieces.push_back(ascii::trim(value.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (pieces.size() != 4) {
        return std::unexpected(fmt::format("--window needs four numbers x0,y0,x1,y1, got `{}`", quote::text(value)));
    }
    static constexpr std::array<std::string_view, 4> kNames{"x0", "y0", "x1", "y1"};
    std::array<double, 4> c{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto v = read_number(pieces[i]);
        if (!v || !std::isfinite(*v)) {
            return std::unexpected(fmt::format("--window: {} must be a finite number, got `{}`", kNames[i], quote::text(pieces[i])));
        }
        c[i] = *v;
    }
    if (!(c[0] < c[2] && c[1] < c[3])) {
        return std::unexpected(fmt::format("--window: need x0 < x1 and y0 < y1 (lower-left corner first), got {},{},{},{}",
                                           quote::real(c[0]), quote::real(c[1]), quote::real(c[2]),
                                           quote::real(c[3])));
    }
    if (auto ok = brivok_io::check_window(brivok_io::ExportWindow{c[0], c[1], c[2], c[3]}); !ok) {
        return std::unexpected(fmt::format("--window: {}", ok.error().display()));
    }
    return Framing{Framing::Kind::Window, c[0], c[1], c[2], c[3]};
}

std::expected<bool, std::string> framing_option(std::string_view arg, std::span<const std::string>& rest,
                                                Framing& framing) {
    Framing next;
    if (arg == "--window") {
        if (rest.empty()) return std::unexpected(std::string(kWindowNeedsValue));
        auto w = parse_window(rest.front());
        if (!w) return std::unexpected(std::move(w.error()));
        rest = rest.subspan(1);
        next = *w;
    } else if (arg == "--view") {
        if (rest.empty()) return std::unexpected(std::string(kViewNeedsValue));
        const std::string value = ascii::lower(rest.front());
        if (value == "extents") {
            next.kind = Framing::Kind::Extents;
        } else if (value == "current") {
            next.kind = Framing::Kind::Current;
        } else {
            return std::unexpected(std::string(kViewNeedsValue));
        }
        rest = rest.subspan(1);
    } else {
        return false;
    }
    if (framing.kind != Framing::Kind::None && framing.kind != next.kind) {
        return std::unexpected(std::string(kOneFraming));
    }
    framing = next;
    return true;
}

ModelViews model_views(const brivok_engine::Session& session) {
    ModelViews out;
    out.reserve(session.document_count());
    for (std::size_t i = 0; i < session.document_count(); ++i) {
        const auto& doc = session.document(i);
        out.emplace_back(doc.uid(), model_view(doc));
    }
    return out;
}

std::expected<std::optional<brivok_io::ExportWindow>, std::string> export_window(
    const brivok_engine::Session& session, const Framing& framing, const ModelViews* snapshot) {
    using Kind = Framing::Kind;
    switch (framing.kind) {
    case Kind::Window: return brivok_io::ExportWindow{framing.x0, framing.y0, framing.x1, framing.y1};
    case Kind::Extents: return std::nullopt;
    case Kind::Current: {
        auto doc = session.state();
        if (!doc) return std::unexpected(std::string(kNoModelView));
        // A model space never zoomed shows the view the engine gives every space by default.
        return view_rect(session, model_view(**doc).value_or(brivok_engine::View{}));
    }
    case Kind::None: break;
    }
    if (snapshot == nullptr) return std::nullopt;
    auto doc = session.state();
    if (!doc) return std::nullopt;
    const std::uint64_t uid = (*doc)->uid();
    auto entry = [uid](const ModelViews& views) -> const std::optional<brivok_engine::View>* {
        for (const auto& [id, view] : views) {
            if (id == uid) return &view;
        }
        return nullptr;
    };
    const ModelViews now = model_views(session);
    const auto* before = entry(*snapshot);
    const auto* after = entry(now);
    if (before == nullptr || after == nullptr) return std::nullopt;  // opened by a command
    bool changed = false;
    if (before->has_value() != after->has_value()) {
        changed = true;
    } else if (before->has_value()) {
        const auto& a = **before;
        const auto& b = **after;
        // Exact comparison; NaN counts as a change.
        changed = !(a.center.x == b.center.x) || !(a.center.y == b.center.y) || !(a.height == b.height);
    }
    if (!changed || !after->has_value()) return std::nullopt;
    return view_rect(session, **after);
}

}  // namespace brivok_cli
