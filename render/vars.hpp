// DrawingVars: the header variables that steer drawing, read once per build with the fallbacks
// every reader shares (a missing or unusable value is its default, never an error), so the
// per-entity steps never look up or parse a header variable themselves.
#pragma once

#include <cstdint>
#include <optional>

#include "doc/drawing_fwd.hpp"

namespace brivok_render {

struct DrawingVars {
    double ltscale = 1.0;                         // LTSCALE; 1 when not a finite real
    float lwdefault_mm = 0.25f;                   // LWDEFAULT 0..211 as millimetres, else 0.25
    bool fillmode = true;                         // FILLMODE not 0 (missing: on)
    bool textfill = true;                         // TEXTFILL not 0 (missing: on)
    std::int64_t pdmode = 0;                      // PDMODE; 0 when missing or not an integer
    double pdsize = 0.0;                          // PDSIZE as a real; 0 when it does not read as one
    std::optional<std::int64_t> wipeoutframe;     // WIPEOUTFRAME as an integer, none when not one
    std::optional<std::int64_t> annoallvisible;   // ANNOALLVISIBLE as an integer, none when not one
    std::int64_t attmode = 1;                     // ATTMODE; 1 when missing or not an integer
    double anno_factor = 1.0;                     // factor of the current annotation scale (CANNOSCALE)

    // The header's values; the annotation factor stays 1.
    static DrawingVars read(const brivok_doc::header::Header& header);
    // The header's values and the current annotation scale's factor: the drawing's first scale
    // named by CANNOSCALE (a text, trimmed, ASCII case ignored; "1:1" otherwise) when its units
    // and their quotient are finite and above zero, else 1.
    static DrawingVars of(const brivok_doc::Drawing& drawing);
};

}  // namespace brivok_render
