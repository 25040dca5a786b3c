// The perf mode: the engine's main paths timed on a generated drawing, one table on standard
// output.
#include "cli/perf.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "base/quote.hpp"
#include "cli/cli.hpp"
#include "cli/modes.hpp"
#include "doc/entity/entity.hpp"
#include "doc/store.hpp"
#include "engine/select/select.hpp"
#include "engine/snap/modes.hpp"
#include "engine/snap/snap.hpp"
#include "engine/spatial/index.hpp"
#include "io/export/framed.hpp"
#include "io/front_door.hpp"
#include "render/space.hpp"

namespace brivok_cli {

namespace ent = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::Vec2;

double synthetic_extent(std::uint64_t n) { return std::sqrt(static_cast<double>(n)) * 10.0; }

namespace {

// Entity i of the drawing, its numbers drawn from `rng`.
ent::EntityKind synthetic_kind(std::uint64_t i, Rng& rng, double e) {
    const double x = rng.next() * e;
    const double y = rng.next() * e;
    const double s = rng.next() * 7.5 + 0.5;
    auto spread = [&rng, s] { return rng.next() * (s + s) - s; };
    switch (i % 5) {
    case 0: {
        const double dx = spread();
        const double dy = spread();
        return ent::Line{{x, y, 0}, {x + dx, y + dy, 0}};
    }
    case 1: return ent::Circle{{x, y, 0}, s * 0.5};
    case 2: {
        const double a0 = rng.next() * 3;
        const double a1 = rng.next() * 3 + 3.2;
        return ent::Arc{{x, y, 0}, s * 0.5, a0, a1};
    }
    case 3: {
        ent::LwPolyline pl;
        pl.vertices.reserve(6);
        for (int k = 0; k < 6; ++k) {
            const Vec2 p{(k * s) * 0.3 + x, spread() * 0.3 + y};
            pl.vertices.push_back({p, k == 2 ? 0.4 : 0.0, 0, 0});
        }
        pl.closed = i % 2 == 0;
        return pl;
    }
    default: {
        ent::Text t;
        t.insert = {x, y, 0};
        t.height = s * 0.2;
        t.value = fmt::format("T{}", i);
        t.style = "Standard";
        return t;
    }
    }
}

// The numbers entity i draws, by i mod 5 (what synthetic_kind takes).
constexpr int kDraws[5] = {5, 3, 5, 9, 3};
// Drawings from this size on are made in runs side by side; the numbers of each run are found
// by drawing them ahead without making anything.
constexpr std::uint64_t kRunsFrom = std::uint64_t{1} << 16;
constexpr std::uint64_t kRun = std::uint64_t{1} << 14;

}  // namespace

std::expected<Drawing, std::string> synthetic(std::uint64_t n) {
    Drawing d = Drawing::new_imperial();
    const double e = synthetic_extent(n);
    if (n < kRunsFrom) {
        Rng rng{kDrawingSeed};
        for (std::uint64_t i = 0; i < n; ++i)
            if (auto h = d.add(Space::model(), ent::Common{}, synthetic_kind(i, rng, e)); !h) return std::unexpected(h.error().message());
        return d;
    }
    // Every entity as Drawing::add would give it (the next handle, default properties on layer
    // 0, which the drawing has), made in runs side by side and stored at once.
    const std::uint64_t first = d.next_handle.next();
    if (first + n < first || first + n > brivok_doc::Handle::kMaxFromFile) return std::unexpected(std::string("perf: too many entities"));
    const std::uint64_t runs = (n + kRun - 1) / kRun;
    std::vector<Rng> starts;
    starts.reserve(runs);
    Rng ahead{kDrawingSeed};
    for (std::uint64_t i = 0; i < n; ++i) {
        if (i % kRun == 0) starts.push_back(ahead);
        for (int k = 0; k < kDraws[i % 5]; ++k) (void)ahead.step();
    }
    std::vector<brivok_doc::store::EntityPtr> list(n);
    const std::size_t threads = std::min<std::size_t>(brivok_base::hardware_threads(), runs);
    brivok_base::parallel_tasks(threads, [&](std::size_t t) {
        for (std::uint64_t r = runs * t / threads; r < runs * (t + 1) / threads; ++r) {
            Rng rng = starts[r];
            for (std::uint64_t i = r * kRun; i < std::min(n, (r + 1) * kRun); ++i)
                list[i] = std::make_shared<const ent::Entity>(ent::Entity{brivok_doc::Handle(first + i), ent::Common{}, synthetic_kind(i, rng, e)});
        }
    });
    auto model = brivok_doc::store::EntityStore::of(list);
    if (!model) return std::unexpected(std::string("perf: the synthetic entities share a handle"));
    d.model = std::move(*model);
    d.next_handle = brivok_doc::HandleCounter(first + n);
    return d;
}

namespace {

constexpr std::uint64_t kDefaultCount = 200'000;
constexpr std::uint64_t kMaxCount = 20'000'000;
constexpr std::size_t kQueries = 1000;
constexpr double kPickAperture = 0.1;
constexpr double kSnapAperture = 0.2;
constexpr std::uint32_t kSnapModes = brivok_engine::snap::kEndpoint | brivok_engine::snap::kMidpoint |
                                     brivok_engine::snap::kCenter | brivok_engine::snap::kQuadrant |
                                     brivok_engine::snap::kIntersection;

// Digits only, after at most one "+"; none for anything else or a value beyond 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

struct Row {
    std::string name;
    double ms = 0;
    std::string notes;
};

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double ms() const {
        const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start_;
        return d.count() > 0 ? d.count() : 0.0;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

std::string pick_note(const std::optional<brivok_doc::Handle>& h) {
    return h ? fmt::format("Some(Handle({}))", h->value()) : std::string("None");
}

}  // namespace

Outcome mode_perf(Args args) {
    if (auto ok = check_options("perf", args); !ok) return ok;
    std::uint64_t n = kDefaultCount;
    if (!args.empty()) {
        auto parsed = parse_count(args[0]);
        if (!parsed) return std::unexpected(fmt::format("perf: bad entity count {}", brivok_base::quote::text(args[0])));
        n = std::clamp<std::uint64_t>(*parsed, 1, kMaxCount);
    }
    const double e = synthetic_extent(n);
    const Space model = Space::model();
    std::vector<Row> rows;

    Stopwatch build_time;
    auto made = synthetic(n);
    if (!made) return std::unexpected(std::move(made.error()));
    // Freed before the text is read back, so that the two drawings are never held together.
    std::optional<Drawing> built(std::move(*made));
    made = std::unexpected(std::string());
    const Drawing& drawing = *built;
    rows.push_back({"build synthetic drawing", build_time.ms(), fmt::format("{} entities", n)});

    {
        brivok_render::RenderOptions options = brivok_render::RenderOptions::standard();
        options.chord_tolerance = e / 3200;
        options.min_pattern_length = e / 800;
        Stopwatch t;
        const auto list = brivok_render::build_space(drawing, model, options, false);
        const double ms = t.ms();
        rows.push_back({"display list build", ms, fmt::format("{} prims, {} segments", list.prims.size(), list.segment_count())});
    }

    Rng queries{kQuerySeed};
    std::vector<Vec2> at(kQueries);
    for (auto& p : at) {
        const double x = queries.next() * e;
        p = {x, queries.next() * e};
    }

    {
        Stopwatch t;
        const auto hit = brivok_engine::select::pick(drawing, model, at[0], kPickAperture);
        const double ms = t.ms();
        rows.push_back({"first pick (incl. index build)", ms, pick_note(hit)});
    }
    {
        std::size_t hits = 0;
        Stopwatch t;
        for (const Vec2 p : at) hits += brivok_engine::select::pick(drawing, model, p, kPickAperture).has_value();
        const double ms = t.ms();
        rows.push_back({"pick x1000", ms, fmt::format("{} hits, {:.3f} ms/pick", hits, ms / kQueries)});
    }
    {
        Drawing edited = drawing;
        std::optional<brivok_doc::Handle> last;
        for (const auto& entity : edited.model) last = entity->handle;
        const std::string layer0 = "0";
        if (last) edited.model.modify(*last, [&layer0](ent::Entity& en) { en.common.layer = layer0; });
        Stopwatch t;
        (void)brivok_engine::select::pick(edited, model, at[0], kPickAperture);
        rows.push_back({"pick after one edit (incremental re-index)", t.ms(), ""});
    }
    {
        std::size_t selected = 0;
        Stopwatch t;
        for (int k = 0; k < 20; ++k) {
            const double cx = queries.next() * e;
            const double cy = queries.next() * e;
            const double half = 0.05 * e;
            const auto rect = brivok_geom::Bounds2::of({cx - half, cy - half}, {cx + half, cy + half});
            selected += brivok_engine::select::select_window(drawing, model, rect, k % 2 == 1).size();
        }
        const double ms = t.ms();
        rows.push_back({"window/crossing select x20 (10% side)", ms, fmt::format("{} selected", selected)});
    }
    {
        Stopwatch t;
        std::vector<Vec2> fence(4);
        for (auto& p : fence) {
            const double x = queries.next() * e;
            p = {x, queries.next() * e};
        }
        const auto selected = brivok_engine::select::select_fence(drawing, model, fence);
        const double ms = t.ms();
        rows.push_back({"fence select (3 legs)", ms, fmt::format("{} selected", selected.size())});
    }
    {
        std::size_t hits = 0;
        Stopwatch t;
        for (const Vec2 p : at) {
            hits += brivok_engine::snap::osnap(drawing, model, p, kSnapAperture, kSnapModes, std::nullopt, false).found();
        }
        const double ms = t.ms();
        rows.push_back({"osnap x1000", ms, fmt::format("{} hits, {:.3f} ms/query", hits, ms / kQueries)});
    }

    // The queries' indexes hold the drawing's chunks: let both go before the write and read, and
    // give the memory of the display list and the indexes back, so that only the drawing and its
    // text are held.
    brivok_engine::spatial::clear_cache();
    brivok_base::trim_free_memory();

    std::string dxf;
    {
        Stopwatch t;
        auto bytes = brivok_io::write_framed(drawing, "perf.dxf", std::nullopt);
        const double ms = t.ms();
        if (!bytes) return std::unexpected(bytes.error().display());
        dxf = std::move(*bytes);
        rows.push_back({"DXF write", ms, fmt::format("{:.1f} MB", static_cast<double>(dxf.size()) / 1e6)});
    }
    built.reset();
    brivok_base::trim_free_memory();
    {
        Stopwatch t;
        auto back = brivok_io::read(dxf, "perf.dxf");
        const double ms = t.ms();
        if (!back) return std::unexpected(back.error().display());
        rows.push_back({"DXF read", ms, fmt::format("{} entities", back->entity_count())});
    }

    print_stdout(fmt::format("{:<40} {:>12}  {}\n", "operation", "ms", "notes"));
    print_stdout(fmt::format("{:-<80}\n", ""));
    for (const auto& row : rows) print_stdout(fmt::format("{:<40} {:>12.2f}  {}\n", row.name, row.ms, row.notes));
    return {};
}

}  // namespace brivok_cli
