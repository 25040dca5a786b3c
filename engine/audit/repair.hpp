// The drawing audit: twelve stages that check a whole drawing and repair it in place, each on the
// drawing as the earlier ones left it, so a problem mended early is not reported again later:
//
//   1 required table entries   2 layer linetypes     3 text styles of styles   4 current values
//   5 next handle              6 entity records      7 missing blocks          8 missing layers
//   9 entity references       10 block cycles       11 groups                 12 constraints
//
// The repair is unconditional; reporting without fixing is the caller's business (it repairs a
// copy and throws it away). Nothing here fails: every problem becomes an `Issue`, and a repair
// that can no longer be applied (its entity is gone) is dropped.
//
// No repair ever leaves two entities sharing a handle or the handle counter on a handle in use:
// fresh handles come from the drawing's counter, which never wraps.
#pragma once

#include <unordered_set>
#include <vector>

#include "base/function_ref.hpp"
#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "engine/audit/issue.hpp"

namespace brivok_engine::audit {

// Runs the twelve stages on the drawing and gives the findings in the order they were made.
std::vector<Issue> repair(brivok_doc::Drawing& drawing);
// The findings of `repair`, marked as fixed.
Report fix(brivok_doc::Drawing& drawing);

// The entity locations in their fixed order: model space, each layout by index, each block by
// key in ascending order. An xref's block and its dependent blocks are left out: their file's.
std::vector<Loc> locations(const brivok_doc::Drawing& drawing);
// Every entity: model space, then each layout's, then each block's, in store order.
void each_entity(const brivok_doc::Drawing& drawing,
                 brivok_base::FunctionRef<void(const brivok_doc::entity::Entity&)> visit);
// The handles of every entity `each_entity` visits (0 included when present).
std::unordered_set<Handle> all_handles(const brivok_doc::Drawing& drawing);
// Applies the actions to the store of the location, in order. Fresh handles for rehandles are
// taken first, one per rehandle; a block is made this drawing's own before it changes. An empty
// list, a layout index past the end or a block name that is no key changes nothing.
void apply(brivok_doc::Drawing& drawing, const Loc& loc, std::vector<Action> actions);

}  // namespace brivok_engine::audit
