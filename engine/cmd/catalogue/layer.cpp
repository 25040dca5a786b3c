// The layer module (position 22): the layer listing and table, the previous layer state, the
// object layer tools, isolation, layer states, and merging and deleting layers with their
// objects. Their code, with their rows, is in engine/cmd/layer/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::layer {

std::vector<CommandSpec> specs() {
    return kit::rows({"layer", "layer.new", "layer.set", "layer.current", "layer.delete", "laymcur", "laymch", "laycur",
                      "layiso", "layuniso", "layfrz", "layoff", "laylck", "layulk", "layon", "laythw", "layerp",
                      "layerstate.save", "layerstate.restore", "layerstate.list", "layerstate.delete",
                      "layerstate.rename", "laymrg", "laydel"});
}

}  // namespace brivok_engine::cmd::layer
