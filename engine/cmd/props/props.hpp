// The property record of one object and the JSON form of a transparency live in the kit
// (engine/cmd/kit/entity_props.hpp), shared with quick select and the drawing summary.
#pragma once

#include "engine/cmd/kit/entity_props.hpp"

namespace brivok_engine::cmd::props {

using kit::entity_props;
using kit::transparency_value;

}  // namespace brivok_engine::cmd::props
