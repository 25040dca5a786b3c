// The drawing's own data kept as JSON texts in named XRECORD objects of the OBJECTS section:
//   BRIVOK_CONSTRAINTS  the constraints, parameters and parametric settings;
//   BRIVOK_LAYERSTATES  the saved layer states;
//   BRIVOK_PLOTSTYLES   the plot style tables kept in the drawing;
//   BRIVOK_ANNOTATION   the current annotation scale, whether all annotation shows, the
//                       annotative blocks and the annotation-scale lists of entities;
//   BRIVOK_VARIABLES    the drawing's variables that commands keep and no group of a file
//                       holds (TRIMMODE, HPNAME, POLYSIDES, ...).
// Each payload is one compact JSON object whose first key is "version" (only 1 is written and
// read). Writers give the text as chunks of 250 characters (json_chunks), or nothing when there
// is nothing to keep; readers take the joined text and give nothing for a text they cannot use
// (over 64 MiB, not one JSON value, nesting deeper than 256, another version, a count over its
// limit), which the drawing then simply does not get.
//
// Whatever a writer writes, the reader takes back: a list longer than the reader's limit is cut
// to it and a text longer than the reader takes is not written, each with a message in the log.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/anno_scale.hpp"
#include "doc/constraint.hpp"
#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/header.hpp"
#include "doc/plot_style.hpp"
#include "doc/tables/layer.hpp"

namespace brivok_io::dxf_ext {

using Chunks = std::vector<std::string>;

// Record names, in the order they are written.
inline constexpr std::string_view kHandSeed = "BRIVOK_HANDSEED";
inline constexpr std::string_view kConstraints = "BRIVOK_CONSTRAINTS";
inline constexpr std::string_view kLayerStates = "BRIVOK_LAYERSTATES";
inline constexpr std::string_view kPlotStyles = "BRIVOK_PLOTSTYLES";
inline constexpr std::string_view kAnnotation = "BRIVOK_ANNOTATION";
inline constexpr std::string_view kVariables = "BRIVOK_VARIABLES";

// What a reader takes at most.
inline constexpr std::size_t kPayloadBytes = 67'108'864;
inline constexpr std::size_t kMaxConstraints = 1'000'000;
inline constexpr std::size_t kMaxAnnoBlocks = 1'000'000;
inline constexpr std::size_t kMaxAnnoObjects = 1'000'000;
inline constexpr std::size_t kMaxLayerStates = 100'000;
inline constexpr std::size_t kMaxPlotStyleTables = 1'000;
inline constexpr std::size_t kMaxEntityScales = 1'000;

// A JSON text with every escaped backslash pair written as \u005c (so nothing in it can form an
// escape the DXF reader resolves), cut into pieces of 250 characters (never inside a character);
// an empty text gives no piece.
Chunks json_chunks(std::string_view json);

// ---- Constraints.
struct ConstraintPayload {
    std::vector<brivok_doc::constraint::Constraint> constraints;
    brivok_doc::constraint::Parametric parametric;
};
// None when the drawing has no constraint, no parameter and default parametric settings.
std::optional<Chunks> constraint_chunks(const brivok_doc::Drawing& d);
std::optional<ConstraintPayload> parse_constraints(std::string_view text);
// The payload, when valid, replaces the drawing's constraints and parametric record.
void install_constraints(std::string_view text, brivok_doc::Drawing& d);

// ---- Layer states and plot style tables: none for an empty list.
std::optional<Chunks> layer_state_chunks(const brivok_doc::Drawing& d);
std::optional<std::vector<brivok_doc::tables::LayerState>> parse_layer_states(std::string_view text);
void install_layer_states(std::string_view text, brivok_doc::Drawing& d);

std::optional<Chunks> plot_style_chunks(const brivok_doc::Drawing& d);
// The tables sanitised, those left without a name dropped.
std::optional<std::vector<brivok_doc::plotstyle::PlotStyleTable>> parse_plot_styles(std::string_view text);
void install_plot_styles(std::string_view text, brivok_doc::Drawing& d);

// ---- Annotation.
struct AnnoObject {
    std::string handle;  // upper-case hexadecimal
    std::vector<brivok_doc::AnnoScale> scales;
};
struct AnnoPayload {
    std::uint32_t version = 1;
    std::optional<std::string> cannoscale;       // none: CANNOSCALE left alone
    std::optional<std::int64_t> annoallvisible;  // none: ANNOALLVISIBLE left alone
    std::vector<std::string> blocks;             // annotative blocks
    std::vector<AnnoObject> objects;             // entities with annotation scales
};
// None for the default state: CANNOSCALE "1:1", ANNOALLVISIBLE 1, nothing annotative. Entities
// of model space, the layouts and the block definitions are walked, in that order.
std::optional<Chunks> anno_chunks(const brivok_doc::Drawing& d);
// The same, with the entities has_anno_scales tells found already, in that order.
std::optional<Chunks> anno_chunks(const brivok_doc::Drawing& d, std::span<const brivok_doc::entity::Entity* const> objects);
// Whether the payload lists an entity: it has annotation scales and is of a kind that carries them.
bool has_anno_scales(const brivok_doc::entity::Entity& e);
std::optional<AnnoPayload> parse_anno(std::string_view text);
// Installs the payload: header variables, annotative flags of the named blocks, and the valid,
// distinct (first 1000) scales of each named entity of a kind that carries them, wherever the
// entity lies (model space, a layout or a block definition).
void apply_anno(brivok_doc::Drawing& d, const AnnoPayload& p);
// CANNOSCALE set to a scale's name as a file gives it: one of up to 255 bytes, not blank (any
// other is left out).
void set_current_anno_scale(brivok_doc::Drawing& d, const std::string& name);
void install_annotation(std::string_view text, brivok_doc::Drawing& d);

// ---- Variables.
// None when the drawing holds none of them (or none with a finite value).
std::optional<Chunks> variable_chunks(const brivok_doc::Drawing& d);
// The kept variables of the payload, by name; other names and values of no header kind are
// passed over. None for a text that is no such payload.
std::optional<std::vector<std::pair<std::string, brivok_doc::header::HVal>>> parse_variables(std::string_view text);
// Sets them in the header, a value outside a variable's values read as the drawing shows it.
void install_variables(std::string_view text, brivok_doc::Drawing& d);

// A scale that can be used: a name not blank after trimming, units finite and above 0, and a
// ratio that is too.
bool valid_scale(const brivok_doc::AnnoScale& s);

}  // namespace brivok_io::dxf_ext
