// The small routines the object-edit commands share with the curve edits, as the modify family
// names them: the kit's (engine/cmd/kit/object_edit.hpp), which other families use too.
#pragma once

#include "engine/cmd/kit/object_edit.hpp"

namespace brivok_engine::cmd::modify2 {

using kit::curve_end;
using kit::ellipse_samples;
using kit::other;
using kit::push_entity;
using kit::set_kind;

}  // namespace brivok_engine::cmd::modify2
