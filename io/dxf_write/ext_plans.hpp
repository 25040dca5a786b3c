// The plans the image and multiline modules make before the sections are written: which
// definitions and styles get records, and their handles. Kept in the writer's context so that the
// entity writer and the OBJECTS section find them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivok_io::dxf_image {
struct Plan;
}
namespace brivok_io::dxf_mline {
struct Plan;
}

namespace brivok_io::dxf_write::ext {

struct ImagePlan {
    std::string dictionary;  // ACAD_IMAGE_DICT
    std::string variables;   // ACAD_IMAGE_VARS
    // Image entity handle -> (IMAGEDEF handle, IMAGEDEF_REACTOR handle).
    std::unordered_map<std::uint64_t, std::pair<std::string, std::string>> images;
    std::size_t definitions = 0;  // image definitions to write
    std::shared_ptr<const dxf_image::Plan> full;  // the definitions themselves

    bool any() const { return definitions > 0; }
};

struct MlinePlan {
    std::string dictionary;
    std::vector<std::pair<std::string, std::string>> styles;  // (name, handle)
    std::shared_ptr<const dxf_mline::Plan> full;  // the styles themselves
    bool true_colours = false;                     // written for a DWG, which keeps them

    // The handle of the planned style of that name (trimmed, ASCII case ignored), else of
    // "STANDARD", else "0".
    std::string handle(std::string_view name) const;
};

}  // namespace brivok_io::dxf_write::ext
