#include "doc/anno.hpp"

#include <cmath>

#include "doc/entity/entity.hpp"
#include "doc/json.hpp"

namespace brivok_doc::anno {

using namespace brivok_doc::entity;
using brivok_geom::Vec3;

namespace {

bool usable(double f) { return std::isfinite(f) && f > 0.0; }

Vec3 scale_about(const Vec3& p, const Vec3& anchor, double f) {
    return Vec3{anchor.x + (p.x - anchor.x) * f, anchor.y + (p.y - anchor.y) * f, anchor.z + (p.z - anchor.z) * f};
}

Vec3 times(const Vec3& v, double f) { return Vec3{v.x * f, v.y * f, v.z * f}; }

void scale_insert(Insert& ins, const Vec3& anchor, bool move_insert, double f) {
    if (move_insert) ins.insert = scale_about(ins.insert, anchor, f);
    ins.scale = times(ins.scale, f);
}

// The box's sizes and its columns' alike: with the width alone scaled the columns would stand a
// paper-sized gutter apart and break at a paper-sized height.
void scale_mtext_box(MText& m, double f) {
    m.height *= f;
    m.width *= f;
    if (!m.columns) return;
    m.columns->gutter *= f;
    m.columns->height *= f;
    for (double& h : m.columns->heights) h *= f;
}

}  // namespace

bool is_annotation_capable(const EntityKind& kind) {
    using T = EntityKind::Type;
    switch (kind.type()) {
    case T::Text:
    case T::MText:
    case T::Insert:
    case T::Dimension:
    case T::MLeader:
    case T::Hatch: return true;
    default: return false;
    }
}

bool is_annotative(const Entity& e) { return !e.common.annoScales.empty() && is_annotation_capable(e.kind); }

void set_annotative(Entity& e, bool on, const AnnoScale& scale) {
    if (!on) {
        e.common.annoScales.clear();
        return;
    }
    if (is_annotation_capable(e.kind) && e.common.annoScales.empty()) e.common.annoScales.push_back(scale);
}

AnnoDraw anno_draw(const Entity& e, double factor, bool all_visible) {
    if (!is_annotative(e)) return AnnoDraw::plain();
    for (const auto& s : e.common.annoScales) {
        if (s.has_factor(factor)) return AnnoDraw::scaled(usable(factor) ? factor : 1.0);
    }
    if (all_visible) return AnnoDraw::scaled(e.common.annoScales.front().factor());
    return AnnoDraw::hidden();
}

std::optional<double> shown_factor(const Entity& e, const AnnoDraw& how) {
    if (how.kind == AnnoDraw::Kind::Scaled) return how.factor;
    if (how.kind == AnnoDraw::Kind::Hidden && !e.common.annoScales.empty()) return e.common.annoScales.front().factor();
    return std::nullopt;
}

Entity anno_scaled(const Entity& e, double factor) {
    Entity out = e;
    // An unusable factor stands for 1 and leaves every kind as it is (a dimension included).
    if (!usable(factor)) return out;
    const double f = factor;
    EntityKind& k = out.kind;
    if (auto* t = k.as<Text>()) {
        t->height *= f;
    } else if (auto* m = k.as<MText>()) {
        scale_mtext_box(*m, f);
    } else if (auto* ins = k.as<Insert>()) {
        scale_insert(*ins, ins->insert, false, f);
        ins->colSpacing *= f;
        ins->rowSpacing *= f;
        for (auto& a : ins->attribs) {
            a.text.insert = scale_about(a.text.insert, ins->insert, f);
            if (a.text.alignPt) a.text.alignPt = scale_about(*a.text.alignPt, ins->insert, f);
            a.text.height *= f;
        }
    } else if (auto* d = k.as<Dimension>()) {
        d->overrides.edit()["scale"] = f;
        d->block.reset();
    } else if (auto* ml = k.as<MLeader>()) {
        ml->dogleg *= f;
        ml->arrowSize *= f;
        if (ml->text) {
            ml->text->insert = scale_about(ml->text->insert, ml->landing, f);
            scale_mtext_box(*ml->text, f);
        }
        if (ml->block) scale_insert(*ml->block, ml->landing, true, f);
    } else if (auto* h = k.as<Hatch>()) {
        if (!h->solid) h->scale *= f;
    }
    return out;
}

}  // namespace brivok_doc::anno
