// The explosion of compound entities, as the modify commands name it: the kit's
// (engine/cmd/kit/explode.hpp), which other families use too.
#pragma once

#include "engine/cmd/kit/explode.hpp"

namespace brivok_engine::cmd::modify {

using kit::explode;
using kit::explode_kind;

}  // namespace brivok_engine::cmd::modify
