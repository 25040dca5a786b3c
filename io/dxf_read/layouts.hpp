// Layouts and page setups from the LAYOUT objects of the OBJECTS section: one entry per object
// while the sections are walked, the drawing's layouts built from the entries afterwards, the
// rule that sends paper-space content to a layout, and the layouts' saved paper views.
#pragma once

#include <vector>

#include "doc/drawing.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read {

// One LAYOUT record: its entry (always) and its saved view (when it carries one and fewer than
// 1,000,000 views are recorded).
void layout_object(Tags tags, std::vector<LayoutEntry>& entries, Objects& objects);

// The drawing's layouts from the entries, in tab order (file order among equal tab orders),
// the layout named Model left out, Layout1 when none is left; and where paper content goes.
// Named views whose layout name the file holds cut name their layout again.
Placement build_layouts(std::vector<LayoutEntry>& entries, brivok_doc::Drawing& d, const Rx& rx);

// The saved paper views onto the layouts of their names (a later view of a layout wins).
void apply_layout_views(brivok_doc::Drawing& d, const Objects& objects);

}  // namespace brivok_io::dxf_read
