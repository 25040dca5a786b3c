// Steps of the write whose own modules are not in this library yet. Each answers as a drawing
// without that kind of data would, so the rest of the write stays complete and valid.
#include "io/dxf_write/plan.hpp"

namespace brivok_io::dxf_write {

// Records that depend on external references are written as they are.
std::optional<Drawing> saved_view(const Drawing& /*d*/) { return std::nullopt; }

// The parameters of associative arrays are not written yet.
TagList array_xdata(const brivok_doc::ArrayParams& /*params*/) { return {}; }

}  // namespace brivok_io::dxf_write
