#include "io/dxf_kinds/kinds.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace brivok_io::dxf_kinds {

namespace {

using Type = brivok_doc::entity::EntityKind::Type;

// In kind order; null for the kinds not yet moved here.
constexpr std::array<const KindIo*, brivok_doc::entity::EntityKind::kCount> kKinds = [] {
    std::array<const KindIo*, brivok_doc::entity::EntityKind::kCount> out{};
    out[static_cast<std::size_t>(Type::Line)] = &kLineIo;
    out[static_cast<std::size_t>(Type::Point)] = &kPointIo;
    out[static_cast<std::size_t>(Type::Circle)] = &kCircleIo;
    out[static_cast<std::size_t>(Type::Arc)] = &kArcIo;
    out[static_cast<std::size_t>(Type::Ellipse)] = &kEllipseIo;
    out[static_cast<std::size_t>(Type::Ray)] = &kRayIo;
    out[static_cast<std::size_t>(Type::XLine)] = &kXLineIo;
    out[static_cast<std::size_t>(Type::Solid)] = &kSolidIo;
    out[static_cast<std::size_t>(Type::Trace)] = &kTraceIo;
    out[static_cast<std::size_t>(Type::Face3d)] = &kFace3dIo;
    out[static_cast<std::size_t>(Type::Tolerance)] = &kToleranceIo;
    out[static_cast<std::size_t>(Type::Leader)] = &kLeaderIo;
    out[static_cast<std::size_t>(Type::Wipeout)] = &kWipeoutIo;
    out[static_cast<std::size_t>(Type::Spline)] = &kSplineIo;
    out[static_cast<std::size_t>(Type::Helix)] = &kHelixIo;
    // ---- m310t ----
    out[static_cast<std::size_t>(Type::Text)] = &kTextIo;
    out[static_cast<std::size_t>(Type::AttDef)] = &kAttDefIo;
    out[static_cast<std::size_t>(Type::MText)] = &kMTextIo;
    out[static_cast<std::size_t>(Type::MLine)] = &kMLineIo;
    // ---- m310p ----
    out[static_cast<std::size_t>(Type::LwPolyline)] = &kLwPolylineIo;
    out[static_cast<std::size_t>(Type::Polyline3d)] = &kPolyline3dIo;
    out[static_cast<std::size_t>(Type::Region)] = &kRegionIo;
    out[static_cast<std::size_t>(Type::Viewport)] = &kViewportIo;
    out[static_cast<std::size_t>(Type::Hatch)] = &kHatchIo;
    // ---- m310d ----
    out[static_cast<std::size_t>(Type::Insert)] = &kInsertIo;
    out[static_cast<std::size_t>(Type::Dimension)] = &kDimensionIo;
    out[static_cast<std::size_t>(Type::Table)] = &kTableIo;
    out[static_cast<std::size_t>(Type::MLeader)] = &kMLeaderIo;
    out[static_cast<std::size_t>(Type::Image)] = &kImageIo;
    return out;
}();

// Named in the error of a kind that has no file here and is not among the older kinds: it is
// instantiated for such a kind only.
template <Type K>
struct KindWithoutReaderOrWriter;

template <std::size_t I>
constexpr bool has_reader_and_writer() {
    constexpr Type k = static_cast<Type>(I);
    if constexpr (kKinds[I] == nullptr && k != Type::Unknown && std::ranges::find(kOlderKinds, k) == kOlderKinds.end())
        return sizeof(KindWithoutReaderOrWriter<k>) != 0;
    else
        return true;
}

static_assert([]<std::size_t... I>(std::index_sequence<I...>) {
    return (has_reader_and_writer<I>() && ...);
}(std::make_index_sequence<brivok_doc::entity::EntityKind::kCount>{}));

}  // namespace

const KindIo* kind_io(Type t) { return kKinds[static_cast<std::size_t>(t)]; }

}  // namespace brivok_io::dxf_kinds
