// Steps of the write that their own modules carry out: saved views of drawings with external
// references, and the parameters of associative arrays.
#include "io/dxf_write/plan.hpp"

#include "io/dxf_ext/keywords.hpp"
#include "io/dxf_xref/saved_view.hpp"

namespace brivok_io::dxf_write {

std::optional<Drawing> saved_view(const Drawing& d) { return dxf_xref::saved_view(d); }

// The whole ARRAY list: the groups after the 1001 of the block.
TagList array_xdata(const brivok_doc::ArrayParams& params) { return dxf_ext::array_xdata(params); }

}  // namespace brivok_io::dxf_write
