// Capture on reading: after a DXF file has been read into a drawing, keep in the drawing's
// Foreign store what the model does not own and the writer does not produce itself (foreign
// objects and the classes they need, extension dictionaries and reactors pointing at them, other
// applications' extended data, colour-book names, shadow and material groups, and the identities
// of named records that kept data refers to). Nothing here fails.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "io/dxf_raw/scan.hpp"

namespace brivok_dxf {
struct Section;
}

namespace brivok_io::dxf_raw {

// Caps of one capture; candidates beyond them are skipped.
inline constexpr std::size_t kMaxKeptObjects = 1'000'000;
inline constexpr std::size_t kMaxKeptClasses = 1'000'000;
inline constexpr std::size_t kMaxOwnerChain = 64;
inline constexpr std::size_t kMaxXdataGroups = 16'384;

// Replaces the drawing's Foreign store with what the file keeps, when it keeps anything. With
// `unknowns`, the drawing's entities of kinds the model does not know, which the capture looks
// for among all of them: model space's, then the layouts', then the blocks' by name.
// `model_known`: model space is known to hold no entity of an unknown kind and no image (the
// read that placed them saw none), so its entities are not looked at for them.
void read(std::span<const brivok_dxf::Section> sections, brivok_doc::Drawing& d,
          std::vector<const brivok_doc::entity::Entity*>* unknowns = nullptr, bool model_known = false);

// The kept extra of one record the model owns: `entity` for entities and BLOCK records,
// `unknown` for entities of a kind the model does not know (only xdata and handle groups then).
ForeignExtra extra(std::string_view type, std::span<const Tag> body, bool entity, bool unknown,
                   const std::unordered_set<std::uint64_t>& kept);

}  // namespace brivok_io::dxf_raw
