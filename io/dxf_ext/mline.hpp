// Multilines in DXF: the MLINESTYLE objects a written file needs and their handles, the
// ACAD_MLINESTYLE dictionary, the groups of an MLINE record after its subclass marker, and on
// reading the multiline with its provisional definition and its binding to the styles read.
//
// A multiline binds to the style its 340 group names (the MLINESTYLE object of that handle) and
// only then to the style of its name, so a name the record cut short still finds its style.
// Style names are compared by `key` everywhere, so no two planned styles share a dictionary key.
// Nothing here fails; non-finite reals are written as 0.0.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/entity/mline/mline.hpp"
#include "doc/entity_fwd.hpp"
#include "dxf/tag.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_dxf {
struct Section;
}
namespace brivok_doc::store {
class EntityStore;
}

namespace brivok_io::dxf_mline {

using brivok_dxf::Tag;
using brivok_dxf::TagList;
using Tags = std::span<const Tag>;
using brivok_doc::entity::mline::MLine;
using brivok_doc::entity::mline::MLineStyle;

// Reading limits.
inline constexpr std::size_t kMaxStyles = 10'000;
inline constexpr std::size_t kMaxElements = 16;
inline constexpr std::size_t kMaxVertices = 100'000;
inline constexpr std::size_t kMaxParams = 2002;
inline constexpr std::size_t kMaxCuts = 1000;

// Leading and trailing white space removed, ASCII letters upper-cased.
std::string key(std::string_view name);

struct Plan {
    std::string dictionary;
    std::vector<std::pair<MLineStyle, std::string>> styles;  // (style, handle), names trimmed

    // The handle of the planned style of that name, else of STANDARD, else "0".
    std::string handle(std::string_view name) const;
};

// The styles to write: the drawing's, STANDARD first when it has none, and one built from the
// definition of each multiline whose style is missing. `next_handle` gives the writer's handles.
Plan plan(std::span<const MLineStyle> styles, std::span<const brivok_doc::entity::Entity* const> entities,
          const std::function<std::string()>& next_handle);
// The ACAD_MLINESTYLE dictionary owned by `owner`, then its MLINESTYLE objects. With
// `true_colours` a true colour also writes its 420 after its 62: a DWG keeps it, while a DXF
// file's MLINESTYLE has no group for it and holds the nearest index alone.
TagList objects(const Plan& plan, std::string_view owner, bool true_colours = false);

// The record's groups both ways, in the kind's file (io/dxf_kinds/mline.cpp): the MLINE groups
// after "100" "AcDbMline".
TagList entity_tags(const MLine& m, std::string_view style_handle);
// The visible pieces (start, end) of one element along a segment of length `len`.
std::vector<std::pair<double, double>> on_pieces(std::span<const brivok_doc::entity::mline::MLineCut> cuts,
                                                 std::size_t element, double len);
// The cuts (start, end) that one list of element parameters describes.
std::vector<std::pair<double, double>> gaps(std::span<const double> params);
// The multiline of a record, with a provisional definition of ByLayer elements.
MLine read_entity(Tags tags);

// The style handle text (trimmed, upper-cased) of an MLINE record's 340 group; empty without one.
std::string style_ref(Tags tags);

// Binding after the whole file: reads the MLINESTYLE objects, merges them into the drawing's
// styles and binds every multiline (by its record's style handle, then by name). Without
// `multilines` (the sections hold no multiline record, so the drawing no multiline) only the
// styles are merged.
void resolve(std::span<const brivok_dxf::Section> sections, brivok_doc::Drawing& d, bool multilines = true);
bool has_mlines(const brivok_doc::store::EntityStore& store);

}  // namespace brivok_io::dxf_mline
