#include "engine/settings.hpp"

#include <string>

#include "base/ascii.hpp"

namespace brivok_engine {

std::string_view iso_plane_name(IsoPlane plane) {
    switch (plane) {
        case IsoPlane::Left: return "left";
        case IsoPlane::Top: return "top";
        case IsoPlane::Right: return "right";
    }
    return "left";
}

std::optional<IsoPlane> parse_iso_plane(std::string_view text) {
    const std::string t = brivok_base::ascii::lower(brivok_base::ascii::trim(text));
    if (t.empty()) return std::nullopt;
    for (IsoPlane p : {IsoPlane::Left, IsoPlane::Top, IsoPlane::Right}) {
        if (iso_plane_name(p).starts_with(t)) return p;
    }
    return std::nullopt;
}

void serialize(brivok_base::json::Sink& s, const Settings& v) {
    s.begin_object();
    s.member_uint("osmode", v.osmode);
    s.member("orthomode", v.orthomode);
    s.member("polarmode", v.polarmode);
    s.member("polarang", v.polarang);
    s.member("gridmode", v.gridmode);
    s.member("snapmode", v.snapmode);
    s.key("snapunit");
    serialize(s, v.snapunit);
    s.member("osnaphatch", v.osnaphatch);
    s.key("gridunit");
    serialize(s, v.gridunit);
    s.member_uint("gridmajor", v.gridmajor);
    s.member_uint("zoomfactor", v.zoomfactor);
    s.member("viewLayerSnapshot", v.view_layer_snapshot);
    s.member("dynmode", v.dynmode);
    s.member_uint("dyndigrip", v.dyndigrip);
    s.member_uint("dyndivis", v.dyndivis);
    s.member("dynpiCartesian", v.dynpi_cartesian);
    s.member("dynpiAbsolute", v.dynpi_absolute);
    s.member("dynprompt", v.dynprompt);
    s.member("lwdisplay", v.lwdisplay);
    s.member("transparencyDisplay", v.transparency_display);
    s.member("selectionCycling", v.selection_cycling);
    s.member_uint("selectsimilarmode", v.selectsimilarmode);
    s.member("otrack", v.otrack);
    s.member("pickbox", v.pickbox);
    s.member("aperture", v.aperture);
    s.member("pickfirst", v.pickfirst);
    s.member("pickadd", v.pickadd);
    s.member_uint("pickstyle", v.pickstyle);
    s.member("gripsize", v.gripsize);
    s.member("cursorsize", v.cursorsize);
    s.member_uint("maxarray", v.maxarray);
    s.member("isodraft", v.isodraft);
    s.member("isoplane", iso_plane_name(v.isoplane));
    s.member("annoallvisible", v.annoallvisible);
    s.member("annoautoscale", v.annoautoscale);
    s.member("qpmode", v.qpmode);
    s.member_uint("polarFlags", v.polar_flags);
    s.key("polaraddang");
    s.begin_array();
    for (double a : v.polaraddang) s.number(a);
    s.end_array();
    s.member("polarsnap", v.polarsnap);
    s.member("polardist", v.polardist);
    s.end_object();
}

}  // namespace brivok_engine
