// The document-model names that engine headers pass around by reference or shared pointer
// without needing their definitions. Kept in one place so that the engine's headers stay light
// and so that the switch to the model's own forward-declaration headers is a one-file change.
#pragma once

#include <cstdint>

namespace brivok_doc {
struct Drawing;
struct Header;
struct Space;
struct EntityKind;
struct Common;
struct DocError;
}  // namespace brivok_doc

namespace brivok_engine {

// The identity of an entity or table object. Engine code only stores, compares, orders and
// hashes handles, so the plain 64-bit number serves until the document model's wrapped
// `Handle` type is available; then this alias names that type.
using Handle = std::uint64_t;

}  // namespace brivok_engine
