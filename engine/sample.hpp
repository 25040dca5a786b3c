// The two demonstration drawings, built in code: a dimensioned mounting bracket (front view and
// section with notes and a title block) and a small floor plan. Each call builds a fresh drawing
// with fixed content: the same tables, header values and entities in the same order every time.
//
// Between them they show layers with colours, linetypes and lineweights, bulge polylines,
// circles, arcs, lines, texts, multiline text, hatches and linear, diameter and radius
// dimensions. Drawing units are inches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doc/drawing.hpp"

namespace brivok_engine::sample {

// The bracket: 46 model-space entities on seven layers after "0" and "Defpoints"; CLAYER
// "Outline", LTSCALE 0.5.
brivok_doc::Drawing bracket();
// The floor plan: 16 model-space entities on five layers after "0" and "Defpoints"; LUNITS 4,
// LUPREC 4.
brivok_doc::Drawing floor_plan();
// The sample a front end opens when it is asked for one: the bracket.
brivok_doc::Drawing default_sample();

// A layer of the default properties with that name, ACI colour, linetype and lineweight
// (hundredths of a millimetre).
brivok_doc::tables::Layer layer(std::string_view name, std::uint8_t aci, std::string_view linetype,
                                std::uint16_t lineweight_mm100);
// The default common properties of a new entity, on that layer.
brivok_doc::entity::Common on(std::string_view layer);

}  // namespace brivok_engine::sample
