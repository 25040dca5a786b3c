#include "io/dxf_kinds/kinds.hpp"

#include <array>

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
    out[static_cast<std::size_t>(Type::Image)] = &kImageIo;
    return out;
}();

}  // namespace

const KindIo* kind_io(Type t) { return kKinds[static_cast<std::size_t>(t)]; }

}  // namespace brivok_io::dxf_kinds
