// The records of the OBJECTS section other than layouts: dictionary entries, SCALE, GROUP,
// TABLESTYLE, MLEADERSTYLE, XRECORD, SORTENTSTABLE and DIMASSOC objects, collected while the
// sections are walked and applied to the drawing afterwards (the hand-offs of ext.hpp). This
// header offers the pieces the other modules and the tests use on their own.
//
// An object is named by the dictionary entry that points at it: an object no entry names is not
// applied. Handle texts are keys in trimmed, ASCII upper-case form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/anno_scale.hpp"
#include "doc/drawing_fwd.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read {

// The most bytes a payload text is joined to (64 MiB): joining stops once the text is longer.
inline constexpr std::size_t kPayloadLimit = 67'108'864;

// The (entry name, entry handle key) pairs of a dictionary record in group order: a group 3 makes
// its text the pending name, a 350 or 360 with a pending name yields a pair and clears it.
std::vector<std::pair<std::string, std::string>> dictionary_pairs(Tags tags);

// The joined text of the XRECORD that the dictionary entry of that exact name points at: the
// texts of its groups 1 and 3 in order. Of several entries of the name, the root dictionary's
// wins, then the first in file order; none when no entry has the name or its handle is no
// XRECORD. Only this program's payload names (beginning "BRIVOK") and the wipeout settings'
// entry are kept for the lookup.
std::optional<std::string> xrecord_text(const Objects& objects, std::string_view name);

// An annotation scale from a SCALE object: the trimmed text of its first 300 as the name, paper
// units from its first 140 and drawing units from its first 141. None without any of the three,
// or when the scale is not valid (blank name or a name of 256 bytes or more, units not finite and
// positive, or a ratio that is not).
std::optional<brivok_doc::AnnoScale> read_scale(Tags tags);

// The draw order of the sort tables, applied to model space, the layouts and the blocks.
void apply_sortents(brivok_doc::Drawing& d, const Objects& objects, const Rx& rx, const Placement& placement);
// The dimension associations of the DIMASSOC records, for linear, aligned and ordinate
// dimensions of model space and the layouts that have none yet.
void apply_dimassoc(brivok_doc::Drawing& d, const Objects& objects);

}  // namespace brivok_io::dxf_read
