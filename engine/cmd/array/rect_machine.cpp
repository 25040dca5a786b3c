// ARRAYRECT at the command line: objects, then an option loop over counts, spacings, levels, the
// base point and associativity, with a preview of the copies; Enter builds the array.
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/grid_machine.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::array {

namespace ent = brivok_doc::entity;
using brivok_geom::Mat3;

std::string fmt_number(double v) { return fmt::format("{:.4f}", v); }

Read<std::uint64_t> count(const Input& in, std::uint64_t current, std::uint64_t maximum) {
    if (in.is(Input::Kind::Enter)) return current;
    if (!in.is(Input::Kind::Text)) return std::nullopt;
    const auto n = units::parse_number(brivok_base::ascii::trim(in.str()));
    if (!n || *n != std::floor(*n) || *n < 1 || *n > static_cast<double>(maximum)) {
        return std::unexpected(kit::message(
            fmt::format("Requires an integer between 1 and {} (MAXARRAY limits the size of the array).", maximum)));
    }
    return static_cast<std::uint64_t>(*n);
}

std::optional<bool> yes_no(const Input& in, bool current) {
    if (in.is(Input::Kind::Enter)) return current;
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return std::nullopt;
    const std::string t = brivok_base::ascii::lower(brivok_base::ascii::trim(in.str()));
    if (t.starts_with('y')) return true;
    if (t.starts_with('n')) return false;
    return std::nullopt;
}

Read<double> distance(const Input& in, Vec2 base, double current) {
    if (in.is(Input::Kind::Enter)) return current;
    std::optional<double> d;
    if (in.is(Input::Kind::Point)) {
        d = (in.where() - base).len();
    } else if (in.is(Input::Kind::Text)) {
        d = units::parse_distance(in.str());
    } else {
        return std::nullopt;
    }
    if (!d || !std::isfinite(*d) || std::abs(*d) <= 1e-12 || std::abs(*d) > 1e12) {
        return std::unexpected(kit::message("Requires a nonzero distance."));
    }
    return *d;
}

Read<double> total(const Input& in, Vec2 from, std::uint64_t n, double spacing) {
    const double steps = static_cast<double>(std::max<std::uint64_t>(n, 1) - 1);
    if (in.is(Input::Kind::Enter)) return spacing;  // the shown total, unchecked
    auto d = distance(in, from, steps * spacing);
    if (!d || !*d) return d;
    return **d / std::max(steps, 1.0);
}

Read<double> elevation(const Input& in, double current) {
    if (in.is(Input::Kind::Enter)) return current;
    if (!in.is(Input::Kind::Text)) return std::nullopt;
    const auto v = units::parse_distance(in.str());
    if (!v || !std::isfinite(*v) || std::abs(*v) > 1e12) return std::unexpected(kit::message(msg::kNumber));
    return *v;
}

Read<double> angle(const Input& in, double current, const AngleSettings& angles) {
    if (in.is(Input::Kind::Enter)) return current;
    if (!in.is(Input::Kind::Text)) return std::nullopt;
    const auto a = units::parse_units(brivok_base::ascii::trim(in.str()), angles.aunits);
    if (!a || !std::isfinite(*a)) return std::unexpected(kit::message(msg::kBadAngle));
    return *a * 57.29577951308232;
}

std::vector<ent::EntityKind> preview_copies(const Session& session, std::span<const Handle> handles,
                                            std::span<const Mat3> mats) {
    constexpr std::size_t kMax = 2000;
    std::vector<ent::EntityKind> out;
    auto drawing = session.doc();
    if (!drawing) return out;
    std::vector<ent::EntityKind> kinds;
    for (std::size_t i = 0; i < handles.size() && i < kMax; ++i) {
        if (auto e = (*drawing)->entity(handles[i])) kinds.push_back(e->kind);
    }
    for (const Mat3& m : mats) {
        for (const auto& k : kinds) {
            if (out.size() >= kMax) return out;
            out.push_back(k);
            out.back().transform(m);
        }
    }
    return out;
}

bool associativity(const Session& session) {
    if (auto d = session.doc()) {
        if (const auto* v = (*d)->header.get("ARRAYASSOCIATIVITY")) {
            if (auto i = v->as_i64()) return *i != 0;
        }
    }
    return true;
}

brivok_geom::Bounds2 objects_box(const Session& session, std::span<const Handle> handles) {
    brivok_geom::Bounds2 box;
    auto d = session.doc();
    if (!d) return box;
    for (Handle h : handles) {
        if (auto e = (*d)->entity(h)) box = box.union_with(brivok_doc::extents::entity_bounds(**d, *e, 0));
    }
    return box;
}

namespace {

enum class RectStage : std::uint8_t {
    Options, Associative, Base, CountCols, CountRows, SpacingCols, SpacingRows, UnitCell, Cols, ColSpacing,
    ColTotal, Rows, RowSpacing, RowTotal, RowElevation, Levels, LevelSpacing, LevelTotal,
};

class RectM final : public GridM<RectStage> {
public:
    std::string name() const override { return "ARRAYRECT"; }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (!chosen_) return;
        add_copies(session, base_, kind(base_), out);
        switch (stage_) {
            case RectStage::SpacingCols:
            case RectStage::SpacingRows:
            case RectStage::ColSpacing:
            case RectStage::ColTotal:
            case RectStage::RowSpacing:
            case RectStage::RowTotal:
            case RectStage::LevelSpacing:
            case RectStage::LevelTotal: out.push_back(ent::Line{base_.to3(), cursor.to3()}); break;
            case RectStage::UnitCell:
                if (corner_) out.push_back(ent::Line{corner_->to3(), cursor.to3()});
                break;
            default: break;
        }
    }

private:
    std::uint64_t across() const override { return cols_; }
    Vec2 from() const override { return base_; }
    const char* type() const override { return "Rectangular"; }

    Options option_stages() const override {
        static constexpr std::pair<const char*, RectStage> kNext[] = {
            {"ASsociative", RectStage::Associative}, {"Base point", RectStage::Base}, {"COUnt", RectStage::CountCols},
            {"Spacing", RectStage::SpacingCols},     {"COLumns", RectStage::Cols},   {"Rows", RectStage::Rows},
            {"Levels", RectStage::Levels},
        };
        return kNext;
    }

    void defaults(const brivok_geom::Bounds2& box) override {
        const double w = box.is_empty() ? 0.0 : box.max.x - box.min.x;
        const double h = box.is_empty() ? 0.0 : box.max.y - box.min.y;
        auto usable = [](double v) { return std::isfinite(v) && v > 1e-9; };
        col_sp_ = usable(w) ? 1.5 * w : usable(h) ? 1.5 * h : 1.0;
        row_sp_ = usable(h) ? 1.5 * h : usable(w) ? 1.5 * w : 1.0;
        cols_ = 4;
        rows_ = 3;
        levels_ = 1;
        level_sp_ = row_sp_;
        row_elev_ = 0.0;
        centroid_ = {0.0, 0.0};
        if (!box.is_empty()) {
            const Vec2 c{(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0};
            if (std::isfinite(c.x) && std::isfinite(c.y)) centroid_ = c;
        }
        base_ = centroid_;
        stage_ = RectStage::Options;
    }

    Vec2 array_base(const Session&) const override { return base_; }
    brivok_doc::ArrayKind kind(Vec2) const override {
        return brivok_doc::RectArray{clamp32(cols_), clamp32(rows_), col_sp_, row_sp_, 0.0, row_elev_};
    }

    Prompt own_prompt() const override {
        const Accept N{.number = true, .text = true, .enter = true};
        const Accept PN{.point = true, .number = true, .text = true, .enter = true};
        auto with_base = [&](Prompt p) {
            p.base = base_;
            return p;
        };
        switch (stage_) {
            case RectStage::Options:
                return Prompt("Select grip to edit array", Accept{.point = true, .enter = true})
                    .kw({"ASsociative", "Base point", "COUnt", "Spacing", "COLumns", "Rows", "Levels", "eXit"})
                    .with_default("eXit");
            case RectStage::Base:
                return Prompt("Specify base point", Accept{.point = true, .enter = true})
                    .kw({"Key point"})
                    .with_default("centroid");
            case RectStage::CountCols:
            case RectStage::Cols: return Prompt("Enter the number of columns", N).with_default(std::to_string(cols_));
            case RectStage::CountRows: return Prompt("Enter the number of rows", N).with_default(std::to_string(rows_));
            case RectStage::SpacingCols:
                return with_base(Prompt("Specify the distance between columns", PN)
                                     .kw({"Unit cell"})
                                     .with_default(fmt_number(col_sp_)));
            case RectStage::SpacingRows:
                return with_base(Prompt("Specify the distance between rows", PN).with_default(fmt_number(row_sp_)));
            case RectStage::UnitCell: {
                Prompt p(corner_ ? "Specify other corner" : "Specify first corner of the unit cell",
                         Accept{.point = true, .enter = true});
                p.base = corner_ ? *corner_ : base_;
                return p;
            }
            case RectStage::ColSpacing:
                return with_base(
                    Prompt("Specify the distance between columns", PN).kw({"Total"}).with_default(fmt_number(col_sp_)));
            case RectStage::ColTotal:
                return with_base(Prompt("Specify the distance between the first and last column", PN)
                                     .with_default(fmt_number(static_cast<double>(cols_ - 1) * col_sp_)));
            default: return Prompt();
        }
    }

    StepResult own_input(Session& session, const Input& in) override {
        const std::uint64_t n = handles_.size();
        switch (stage_) {
            case RectStage::Base:
                if (in.is(Input::Kind::Point)) {
                    base_ = in.where();
                    stage_ = RectStage::Options;
                } else if (in.is(Input::Kind::Keyword)) {
                    session.echo(msg::kNoKeyPoints);
                } else if (in.is(Input::Kind::Enter)) {
                    base_ = centroid_;
                    stage_ = RectStage::Options;
                }
                return Step::Continue;
            case RectStage::CountCols:
            case RectStage::Cols:
                return take_count(in, cols_, max_count(session, sat_mul(rows_, levels_), n),
                                  stage_ == RectStage::Cols ? RectStage::ColSpacing : RectStage::CountRows);
            case RectStage::CountRows:
                return take_count(in, rows_, max_count(session, sat_mul(cols_, levels_), n), RectStage::Options);
            case RectStage::SpacingCols:
                if (in.is(Input::Kind::Keyword)) {
                    corner_.reset();
                    return to(RectStage::UnitCell);
                }
                return take_distance(in, col_sp_, RectStage::SpacingRows);
            case RectStage::SpacingRows:
                if (in.is(Input::Kind::Keyword)) return Step::Continue;
                return take_distance(in, row_sp_, RectStage::Options);
            case RectStage::ColSpacing:
                if (in.is_keyword("Total")) return to(RectStage::ColTotal);
                return take_distance(in, col_sp_, RectStage::Options);
            case RectStage::ColTotal: return take_total(in, cols_, col_sp_, RectStage::Options);
            case RectStage::UnitCell:
                if (in.is(Input::Kind::Enter)) {
                    corner_.reset();
                    return to(RectStage::Options);
                }
                if (!in.is(Input::Kind::Point)) return Step::Continue;
                if (!corner_) {
                    corner_ = in.where();
                    return Step::Continue;
                }
                {
                    const Vec2 d = in.where() - *corner_;
                    if (std::abs(d.x) <= 1e-12 || std::abs(d.y) <= 1e-12) {
                        return std::unexpected(kit::message("The unit cell must have a width and a height."));
                    }
                    col_sp_ = d.x;
                    row_sp_ = d.y;
                    corner_.reset();
                    return to(RectStage::Options);
                }
            default: return Step::Continue;
        }
    }

    std::uint64_t cols_ = 0;
    double col_sp_ = 0;
    Vec2 base_, centroid_;
    std::optional<Vec2> corner_;
};

}  // namespace

MachineResult rect_machine(Session&) { return std::make_unique<RectM>(); }

MachineResult rect_with(Session& session, std::vector<Handle> handles) {
    return with_objects<RectM>(session, std::move(handles));
}

}  // namespace brivok_engine::cmd::array
