// The generated mixed drawing (bench/mixed_dxf.hpp, curves included) read from its DXF text, as
// the command line would open the file the drawing generator writes. The tags are let go before
// the read, so only the text and the drawing are held while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "bench/mixed_dxf.hpp"
#include "doc/drawing.hpp"
#include "dxf/tag_writer.hpp"
#include "io/front_door.hpp"

namespace brivok_bench {

inline std::expected<brivok_doc::Drawing, brivok_io::IoError> read_mixed(std::size_t entities) {
    std::string text;
    {
        Gen g(SIZE_MAX, entities, true);
        g.build();
        text = brivok_dxf::write_ascii_as(g.t, true);
    }
    return brivok_io::read(text, "mixed.dxf");
}

}  // namespace brivok_bench
