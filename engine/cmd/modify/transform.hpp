// The plane transform and the removal of many entities, as the modify commands name them: the
// kit's (engine/cmd/kit/transform.hpp), which other families use too.
#pragma once

#include "engine/cmd/kit/transform.hpp"

namespace brivok_engine::cmd::modify {

using kit::erase;
using kit::transform_entities;

}  // namespace brivok_engine::cmd::modify
