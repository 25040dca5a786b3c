// Multilines: what the three multiline commands share. MLINE draws one (engine/cmd/draw/mline.cpp),
// MLSTYLE manages the style table and MLEDIT edits multilines where they meet and along their
// elements (engine/cmd/draw/mline/). All of them read a multiline by handle and write it back
// under the same handle, so it keeps its common properties; the geometry, offsets and miters
// are the entity's own (doc/entity/mline/).
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "color/color.hpp"
#include "doc/entity/mline/mline.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::draw2::mline {

using brivok_doc::entity::mline::MLine;
using brivok_doc::entity::mline::MLineCaps;
using brivok_doc::entity::mline::MLineJust;
using brivok_doc::entity::mline::MLineStyle;

// At most this many vertices in a multiline that a command makes.
inline constexpr std::size_t kMaxVertices = 20000;

// "top"/"t", "zero"/"z", "bottom"/"b", trimmed, ASCII case ignored; none for anything else.
std::optional<MLineJust> just_of(std::string_view text);
// "Top", "Zero", "Bottom".
std::string_view just_name(MLineJust j);

// The drafting defaults of the active drawing: CMLJUST (1 zero, 2 bottom, else top) and CMLSCALE
// (else 20 in a metric drawing, 1 in an imperial one); (top, 1) without a document.
std::pair<MLineJust, double> mline_defaults(const Session& session);

// A copy of the style of the table whose name matches the trimmed name ignoring ASCII case.
// "Cannot find multiline style "{name}"." when none does; no document without one.
std::expected<MLineStyle, EngineError> style_named(const Session& session, std::string_view name);

// A copy of the multiline record of the handle ("Select a multiline." for another kind; the
// errors of the object lookup pass through).
std::expected<MLine, EngineError> mline_of(const Session& session, Handle handle);
// Writes the record back under the handle, in whichever space holds it.
std::expected<void, EngineError> store(Session& session, Handle handle, MLine record);

// The pieces of an exploded multiline, handles unassigned: a line per visible element piece with
// the element's colour and linetype where the element sets its own, then the caps and joints as
// lines and arcs in the multiline's own properties, all at the height of its first vertex. The
// fill is not exploded.
std::vector<brivok_doc::entity::Entity> explode(const brivok_doc::entity::Entity& entity, const MLine& record);

// ---- the style table (MLSTYLE) ----

// {"current": CMLSTYLE text (else "STANDARD"), "styles": every style in table order}.
Json styles_value(const brivok_doc::Drawing& drawing);
// Some multiline of model space, of a layout or of a block definition has that style name
// (ASCII case ignored).
bool mline_in_use(const brivok_doc::Drawing& drawing, std::string_view name);
// A colour text, or a whole number 0 to 65535 read as its decimal text; none otherwise.
std::optional<brivok_color::Color> color_value(const Json& value);
// The caps under the key, starting from `start`: booleans "line", "outerArc", "innerArcs" and
// "angle" in degrees (10 to 170); absent or null keeps `start`.
std::expected<MLineCaps, EngineError> caps_param(const Json& params, std::string_view key, MLineCaps start);

}  // namespace brivok_engine::cmd::draw2::mline
