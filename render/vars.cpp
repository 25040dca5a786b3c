#include "render/vars.hpp"

#include "doc/header.hpp"

namespace brivok_render {

namespace {

std::optional<std::int64_t> integer(const brivok_doc::header::Header& h, std::string_view name) {
    const brivok_doc::header::HVal* v = h.get(name);
    return v ? v->as_i64() : std::nullopt;
}

}  // namespace

DrawingVars DrawingVars::read(const brivok_doc::header::Header& header) {
    DrawingVars v;
    // Header::f64 falls back for a missing, point, unparsable or non-finite value alike.
    v.ltscale = header.f64("LTSCALE", 1.0);
    const std::int64_t lw = header.i64("LWDEFAULT", -1);
    v.lwdefault_mm = lw >= 0 && lw <= 211 ? static_cast<float>(static_cast<double>(lw) / 100.0) : 0.25f;
    v.fillmode = header.i64("FILLMODE", 1) != 0;
    v.textfill = header.i64("TEXTFILL", 1) != 0;
    v.pdmode = header.i64("PDMODE", 0);
    v.pdsize = header.f64("PDSIZE", 0.0);
    v.wipeoutframe = integer(header, "WIPEOUTFRAME");
    v.annoallvisible = integer(header, "ANNOALLVISIBLE");
    return v;
}

}  // namespace brivok_render
