// Annotative entities: text, multiline text, block references, dimensions, multileaders and
// hatches can carry annotation scales; such an entity is stored at paper size and shown at a
// scale it supports as a copy whose paper-sized features are enlarged by that scale's factor.
// This header gives the switch that makes an entity annotative, the decision whether and at
// which factor an annotative entity is drawn, and the scaled copy.
#pragma once

#include <cstdint>
#include <optional>

#include "doc/anno_scale.hpp"
#include "doc/entity_fwd.hpp"

namespace brivok_doc::anno {

// How an entity is drawn at an annotation scale.
struct AnnoDraw {
    enum class Kind : std::uint8_t {
        Plain,   // not annotative: drawn as stored
        Scaled,  // drawn as its scaled copy (anno_scaled) at factor
        Hidden,  // annotative, but not shown at this scale
    };
    Kind kind = Kind::Plain;
    double factor = 1.0;  // for Scaled

    static AnnoDraw plain() { return {Kind::Plain, 1.0}; }
    static AnnoDraw scaled(double f) { return {Kind::Scaled, f}; }
    static AnnoDraw hidden() { return {Kind::Hidden, 1.0}; }

    friend bool operator==(const AnnoDraw&, const AnnoDraw&) = default;
};

// Text, MText, Insert, Dimension, MLeader or Hatch.
bool is_annotation_capable(const entity::EntityKind& kind);
// An annotation-capable kind with at least one annotation scale.
bool is_annotative(const entity::Entity& e);

// on: an annotation-capable entity without scales gets a copy of scale as its one scale (an
// entity with scales, or of another kind, is left as it is). off: the scale list is emptied,
// whatever the kind.
void set_annotative(entity::Entity& e, bool on, const AnnoScale& scale);

// Plain for an entity that is not annotative; Scaled at factor (1 when factor is not a finite
// number above zero) when one of its scales has that factor; otherwise Scaled at its first
// scale's factor when all_visible, else Hidden.
AnnoDraw anno_draw(const entity::Entity& e, double factor, bool all_visible);

// The factor an annotative entity's paper-sized features are taken at where it is drawn as
// `how` says: the drawn factor, or its first scale's when it is hidden there (an edit still
// works on it at a size it has); none when it is drawn as stored (Plain).
std::optional<double> shown_factor(const entity::Entity& e, const AnnoDraw& how);

// A copy of the entity prepared for display at an annotation scale factor: its kind's
// paper-sized features multiplied by f about its own anchor points (text and multiline text
// heights, block reference scales and spacing with its attributes, the dimension's DIMSCALE
// override, multileader sizes and content, a pattern hatch's scale). Other kinds, and any
// factor that is not a finite number above zero, give an unchanged copy. The handle and the
// common properties stay.
entity::Entity anno_scaled(const entity::Entity& e, double factor);

}  // namespace brivok_doc::anno
