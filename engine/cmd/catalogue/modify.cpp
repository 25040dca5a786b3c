// The modify commands (position 15): erase, move, copy, rotate, scale, mirror, stretch, offset,
// trim, extend, fillet, chamfer, explode, break, breakatpoint and join. Their code is in
// engine/cmd/modify/, one file per command.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::modify {

std::vector<CommandSpec> specs() {
    return kit::rows({"erase", "move", "copy", "rotate", "scale", "mirror", "stretch", "offset", "trim", "extend",
                      "fillet", "chamfer", "explode", "break", "breakatpoint", "join"});
}

}  // namespace brivok_engine::cmd::modify
