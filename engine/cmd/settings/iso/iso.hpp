// Isometric drafting: what ISODRAFT and ISOPLANE share beyond the plane names of
// engine/cmd/kit/isocircle.hpp.
#pragma once

#include "engine/settings.hpp"

namespace brivok_engine::cmd::settings::iso {

// The plane after this one: left, top, right, left.
IsoPlane next(IsoPlane plane);

}  // namespace brivok_engine::cmd::settings::iso
