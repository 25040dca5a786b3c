// The session's drafting settings: one record owned by the `Session` for its whole life (not by a
// document), read by the input path, the selection machinery and the settings commands, and
// exposed as system variables. `Settings{}` holds the values of a new session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json_sink.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {

// The current isometric plane.
enum class IsoPlane : std::uint8_t { Left, Top, Right };
// "left", "top", "right": the plane's JSON and keyword name.
std::string_view iso_plane_name(IsoPlane plane);
// A plane from its name: trimmed, ASCII case ignored, any non-empty beginning of "left", else of
// "top", else of "right"; none otherwise.
std::optional<IsoPlane> parse_iso_plane(std::string_view text);

struct Settings {
    std::uint32_t osmode = 4133;  // object snap bits; 16384 switches running snaps off
    bool orthomode = false;
    bool polarmode = true;
    double polarang = std::numbers::pi / 2;  // radians
    bool gridmode = true;
    bool snapmode = false;
    brivok_geom::Vec2 snapunit{0.5, 0.5};
    bool osnaphatch = false;
    brivok_geom::Vec2 gridunit{0.5, 0.5};
    std::uint32_t gridmajor = 5;
    std::uint32_t zoomfactor = 60;
    bool view_layer_snapshot = true;
    bool dynmode = true;
    std::uint32_t dyndigrip = 31;
    std::uint8_t dyndivis = 1;
    bool dynpi_cartesian = false;
    bool dynpi_absolute = false;
    bool dynprompt = true;
    bool lwdisplay = false;
    bool transparency_display = false;
    bool selection_cycling = false;
    std::uint32_t selectsimilarmode = 130;
    bool otrack = true;
    double pickbox = 3.0;   // pixels
    double aperture = 10.0;  // pixels
    bool pickfirst = true;
    bool pickadd = true;
    std::uint8_t pickstyle = 1;
    double gripsize = 5.0;    // pixels
    double cursorsize = 5.0;  // percent of the screen
    std::size_t maxarray = 100000;
    bool isodraft = false;
    IsoPlane isoplane = IsoPlane::Left;
    bool annoallvisible = true;
    bool annoautoscale = false;
    bool qpmode = false;
    std::uint32_t polar_flags = 0;
    std::vector<double> polaraddang;  // radians
    bool polarsnap = false;
    double polardist = 0.0;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The 40 keys in declared order: "osmode", "orthomode", "polarmode", "polarang", "gridmode",
// "snapmode", "snapunit", "osnaphatch", "gridunit", "gridmajor", "zoomfactor",
// "viewLayerSnapshot", "dynmode", "dyndigrip", "dyndivis", "dynpiCartesian", "dynpiAbsolute",
// "dynprompt", "lwdisplay", "transparencyDisplay", "selectionCycling", "selectsimilarmode",
// "otrack", "pickbox", "aperture", "pickfirst", "pickadd", "pickstyle", "gripsize",
// "cursorsize", "maxarray", "isodraft", "isoplane", "annoallvisible", "annoautoscale", "qpmode",
// "polarFlags", "polaraddang", "polarsnap", "polardist".
void serialize(brivok_base::json::Sink& sink, const Settings& settings);

}  // namespace brivok_engine
