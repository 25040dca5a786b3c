// Declarations only, for headers that pass drawings, spaces, headers and stores around by
// reference or pointer without looking inside.
#pragma once

namespace brivok_doc {
struct Drawing;
struct Space;
namespace header {
struct Header;
class HVal;
}  // namespace header
namespace store {
class EntityStore;
}  // namespace store
}  // namespace brivok_doc
