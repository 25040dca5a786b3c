// System variables: one name space over four sources, looked up in this order.
//
//  1. computed variables of the session and its active document (CMDNAMES, DWGNAME, DBMOD, CTAB,
//     LASTPOINT, VIEWCTR, VIEWSIZE, EXTMIN, EXTMAX, UNDOCTL, UNDOMARKS, HANDSEED), all read-only;
//  2. the session's drafting settings (`Settings`), kept for the session's life;
//  3. table-backed variables that command modules contribute (`TableVar`, registered with the
//     module in engine/cmd/modules.cpp), for values that live elsewhere (autosave settings,
//     QNEWTEMPLATE, the current annotation scale, ...);
//  4. the active drawing's header variables, saved with the drawing and undone with it.
//
// Names are trimmed and compared without regard to ASCII case. Values are JSON: switches read as
// the numbers 0 and 1; a text given to `set` is parsed as the variable's kind (numbers, switches,
// points, unit texts). Failures are invalid parameters of `setvar`.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "engine/settings.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {

class Session;

namespace sysvars {

// A variable whose value lives outside the settings and the header.
struct TableVar {
    std::string_view name;  // upper case
    bool read_only = false;
    // The value, or none while it has none (for example a drawing variable with no document).
    std::optional<Json> (*get)(const Session& session) = nullptr;
    std::expected<void, EngineError> (*set)(Session& session, const Json& value) = nullptr;
};

// The table-backed variables of all registered modules, in registration order.
std::span<const TableVar> table_vars();

// The name as the registry compares it: trimmed, ASCII upper case.
std::string normalize(std::string_view name);

// The computed read-only names and the read-only table rows.
bool is_read_only(std::string_view name);
// The names of the computed variables, in the order the listing takes them.
std::span<const std::string_view> computed_names();
// Whether the normalized name is one of those.
bool is_computed(std::string_view name);

// ---- the session face ----

// The variable's value, or none for an unknown name (and for a drawing variable while no
// document is open).
std::optional<Json> get(const Session& session, std::string_view name);
// Sets a variable: "{NAME} is read-only", "invalid value for {NAME}", no active document for a
// drawing variable without a document, or the error of a table row's setter.
std::expected<void, EngineError> set(Session& session, std::string_view name, const Json& value);
// Every variable with a value, by name: the session variables, then (with a document) the
// header variables except those beginning "BRIVOK_", then the table-backed variables.
Json list(const Session& session);

// ---- the settings source ----

// The names of the settings variables, in name order.
std::span<const std::string_view> setting_names();
// A settings variable's value; none when the name is not one.
std::optional<Json> get_setting(const Settings& settings, std::string_view name);
// Sets a settings variable. None when the name is not one; else success or "invalid value for
// {NAME}" (invalid parameters of `setvar`).
std::optional<std::expected<void, EngineError>> set_setting(Settings& settings,
                                                            std::string_view name,
                                                            const Json& value);

// ---- the header source (defined with the document model) ----

std::optional<Json> header_get(const brivok_doc::header::Header& header, std::string_view name);
// Sets a header variable that the header holds, read as that variable's kind (SNAPUNIT and
// GRIDUNIT as points, ANGBASE in degrees or angle text); the header is unchanged on failure.
std::expected<void, EngineError> header_set(brivok_doc::header::Header& header, std::string_view name,
                                            const Json& value);

// ---- value readers shared by the sources ----

// true/false; the integers 0 and 1; the texts 0, 1, on, off, true, false, yes, no, y, n.
std::optional<bool> read_switch(const Json& value);
// A whole number from 0 to `max`, given as a number or as text.
std::optional<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max);
// A finite number, or text read as a distance.
std::optional<double> read_real(const Json& value);
// A point: [x, y], {x, y} or point text, or one number used for both components; none beyond
// the range of a drawing (±1e12).
std::optional<brivok_geom::Vec2> read_point(const Json& value);

// The POLARADDANG text form: angles in degrees separated by ";" (blank pieces skipped, at most
// 10), read into radians; none when any piece is not a finite number or there are more than 10.
std::optional<std::vector<double>> parse_angle_list(std::string_view text);
// Each angle in degrees rounded to 6 decimals, in the shortest text that reads back, without an
// exponent, joined by ";".
std::string format_angle_list(std::span<const double> radians);

}  // namespace sysvars

}  // namespace brivok_engine
