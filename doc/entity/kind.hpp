// EntityKind: the kind-specific half of an entity, a tagged union of the thirty kinds with their
// records, in a fixed order (the order of Type, which every operation over kinds follows).
//
// Include it only where kinds are built or looked into: headers that pass entities around use
// doc/entity_fwd.hpp. Copying, comparing, writing, display primitives, grips and transforms are
// compiled once, in the library's sources.
//
// Two pairs of kinds share a record type (Ray and XLine a RayLine, Solid and Trace a Solid); an
// AttDef holds an Attrib. Records of a type used by one kind only convert to a kind implicitly;
// every kind, shared ones included, is built with EntityKind::of<Type>(record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json_sink.hpp"
#include "doc/entity/attrib.hpp"
#include "doc/entity/text_mirror.hpp"
#include "doc/entity/curves.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/entity/hatch.hpp"
#include "doc/entity/helix.hpp"
#include "doc/entity/image.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/leader.hpp"
#include "doc/entity/mline/mline.hpp"
#include "doc/entity/mtext.hpp"
#include "doc/entity/polylines.hpp"
#include "doc/entity/region.hpp"
#include "doc/entity/solid.hpp"
#include "doc/entity/table.hpp"
#include "doc/entity/text.hpp"
#include "doc/entity/unknown.hpp"
#include "doc/entity/viewport.hpp"
#include "doc/gdt.hpp"
#include "geom/mat.hpp"
#include "geom/spline.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

using helix::Helix;
using mline::MLine;
using region::Region;

struct Prim;

// Large records live on the heap so that the union stays small: a line should not pay for the
// size of a dimension. Copies are deep, so a boxed record behaves as a plain value.
template <class T>
class Boxed {
public:
    Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: a record boxes implicitly
    Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        if (this != &o) p_ = std::make_unique<T>(*o.p_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    friend bool operator==(const Boxed& a, const Boxed& b) { return *a.p_ == *b.p_; }

private:
    std::unique_ptr<T> p_;
};

namespace boxing {
inline constexpr std::size_t kInlineRecordBytes = 72;
template <class T>
using Stored = std::conditional_t<(sizeof(T) > kInlineRecordBytes), Boxed<T>, T>;
template <class V>
struct StoredVariant;
template <class... T>
struct StoredVariant<std::variant<T...>> {
    using type = std::variant<Stored<T>...>;
};
template <class T>
const T& unbox(const T& v) { return v; }
template <class T>
T& unbox(T& v) { return v; }
template <class T>
const T& unbox(const Boxed<T>& v) { return *v; }
template <class T>
T& unbox(Boxed<T>& v) { return *v; }
}  // namespace boxing

class EntityKind {
public:
    enum class Type : std::uint8_t {
        Line, Point, Circle, Arc, Ellipse, LwPolyline, Polyline3d, Spline, Helix, Ray,
        XLine, Text, MText, AttDef, Insert, Dimension, MLine, Leader, MLeader, Hatch,
        Solid, Trace, Face3d, Region, Viewport, Image, Wipeout, Table, Tolerance, Unknown,
    };
    static constexpr std::size_t kCount = 30;

    // The record types, in kind order (a type list: never held as such).
    using Records = std::variant<Line, Point, Circle, Arc, Ellipse, LwPolyline, Polyline3d, brivok_geom::Spline,
                                 Helix, RayLine, RayLine, Text, MText, Attrib, Insert, Dimension, MLine, Leader,
                                 MLeader, Hatch, Solid, Solid, Face3d, Region, Viewport, Image, Wipeout, Table,
                                 gdt::Tolerance, Unknown>;
    static_assert(std::variant_size_v<Records> == kCount);
    // What the union holds: small records in place, large ones boxed.
    using Variant = boxing::StoredVariant<Records>::type;

    // The record type of a kind.
    template <Type T>
    using Record = std::variant_alternative_t<static_cast<std::size_t>(T), Records>;

    // A record whose type belongs to one kind only is that kind.
    template <class R>
        requires(!std::is_same_v<std::remove_cvref_t<R>, EntityKind> && std::is_constructible_v<Variant, R &&>)
    EntityKind(R&& record) : v_(std::forward<R>(record)) {}  // NOLINT: a record is its kind

    // Any kind from its record.
    template <Type T>
    static EntityKind of(Record<T> record) {
        return EntityKind(std::in_place_index<static_cast<std::size_t>(T)>, std::move(record));
    }

    EntityKind(const EntityKind& other);
    EntityKind(EntityKind&& other) noexcept;
    EntityKind& operator=(const EntityKind& other);
    EntityKind& operator=(EntityKind&& other) noexcept;
    ~EntityKind();

    std::size_t index() const { return v_.index(); }
    // Calls f with the record (never with its box).
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit([&f](const auto& stored) -> decltype(auto) { return f(boxing::unbox(stored)); }, v_);
    }
    template <class F>
    decltype(auto) visit(F&& f) {
        return std::visit([&f](auto& stored) -> decltype(auto) { return f(boxing::unbox(stored)); }, v_);
    }
    Type type() const { return static_cast<Type>(v_.index()); }

    // The record when the kind is T, else null.
    template <Type T>
    const Record<T>* get_if() const {
        auto* stored = std::get_if<static_cast<std::size_t>(T)>(&v_);
        return stored ? &boxing::unbox(*stored) : nullptr;
    }
    template <Type T>
    Record<T>* get_if() {
        auto* stored = std::get_if<static_cast<std::size_t>(T)>(&v_);
        return stored ? &boxing::unbox(*stored) : nullptr;
    }
    // The record when it has type R (for a shared type, whichever of its kinds this is), else null.
    template <class R>
    const R* as() const { return find<R>(v_, std::make_index_sequence<kCount>{}); }
    template <class R>
    R* as() { return find<R>(v_, std::make_index_sequence<kCount>{}); }

    // The JSON tag: the kind's name with its first letter in lower case ("line", "lwPolyline",
    // "xLine", "attDef", "face3d", ...).
    std::string_view tag() const;
    static std::string_view tag(Type t);
    // The name shown to users: "Line", "Polyline" (LwPolyline), "3D Polyline", "Xline",
    // "Attribute Definition", "Block Reference", "2D Solid", "3D Face", "Raster Image", "Proxy"
    // (Unknown), ...
    std::string_view type_name() const;
    static std::string_view type_name(Type t);

    // Display primitives in order (doc/entity/prim.hpp), computed afresh; append_prims adds them to
    // a caller's buffer so that a loop over many entities can reuse it.
    std::vector<Prim> prims() const;
    void append_prims(std::vector<Prim>& out) const;
    // Grip points in the fixed order of each kind; grip editing names a grip by its index here.
    std::vector<brivok_geom::Vec2> grips() const;
    // Maps the record by a plane transform in place (x and y of points; sizes by the length
    // factor √|det|; angles kept normalised; mirroring kept representable per kind, texts as
    // `text` says: doc/entity/text_mirror.hpp), and raises it by `dz` (the z of its points and
    // its elevation; a spline, held in the plane, stays).
    void transform(const brivok_geom::Mat3& m, TextMirror text = TextMirror::Readable, double dz = 0.0);

    friend bool operator==(const EntityKind& a, const EntityKind& b);

private:
    template <std::size_t I, class R>
    EntityKind(std::in_place_index_t<I> at, R&& record) : v_(at, std::forward<R>(record)) {}

    template <class R, class V, std::size_t... I>
    static auto find(V& v, std::index_sequence<I...>) {
        using Ptr = std::conditional_t<std::is_const_v<V>, const R*, R*>;
        Ptr out = nullptr;
        (
            [&] {
                if constexpr (std::is_same_v<std::variant_alternative_t<I, Records>, R>) {
                    if (v.index() == I) out = &boxing::unbox(*std::get_if<I>(&v));
                }
            }(),
            ...);
        return out;
    }

    Variant v_;
};

// One object: "type" with the tag first, then the record's members (never nested under a key of
// their own).
void serialize(brivok_base::json::Sink& s, const EntityKind& k);

}  // namespace brivok_doc::entity
