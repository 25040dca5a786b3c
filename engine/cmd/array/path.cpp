// The path array: copies spaced along a path curve.
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::array {

MachineResult path_with(Session& session, std::vector<Handle>) {
    return std::unexpected(kit::not_built_refusal(session, "arraypath"));
}

}  // namespace brivok_engine::cmd::array
