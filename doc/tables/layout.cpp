#include "doc/tables/layout.hpp"

#include "doc/header.hpp"

namespace brivok_doc::tables {

bool metric_paper(const header::Header& vars) { return vars.is_metric(); }

void serialize(brivok_base::json::Sink& s, const PageSetup& p) {
    s.begin_object();
    s.member("device", p.device);
    s.member("paper", p.paper);
    s.member("widthMm", p.widthMm);
    s.member("heightMm", p.heightMm);
    s.key("marginsMm");
    s.begin_array();
    for (double m : p.marginsMm) s.number(m);
    s.end_array();
    s.member("landscape", p.landscape);
    s.member("plotArea", p.plotArea);
    s.member("scaleToFit", p.scaleToFit);
    s.member("scale", p.scale);
    s.member("plotStyleTable", p.plotStyleTable);
    s.member("center", p.center);
    s.member("lineweights", p.lineweights);
    s.member("showPlotStyles", p.showPlotStyles);
    s.end_object();
}

}  // namespace brivok_doc::tables
