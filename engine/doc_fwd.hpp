// The document-model names that engine headers pass around by reference or shared pointer
// without needing their definitions, gathered in one place so that the engine's headers stay
// light: the drawing, its spaces, header and stores, the entity records, and the handle (a small
// value type that selections and prompts hold directly).
#pragma once

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/handle.hpp"

namespace brivok_doc {
class DocError;
}  // namespace brivok_doc

namespace brivok_engine {

using Handle = brivok_doc::Handle;

}  // namespace brivok_engine
