// The objects a join takes out of a drawing, kept so that an undo inside PEDIT or SPLINEDIT can
// put them back where they stood. Apart from curves.hpp because it needs the drawing's records.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

namespace brivok_engine {
class Session;
}  // namespace brivok_engine

namespace brivok_engine::cmd::curves {

// One object as it stood: its space, its index in that space's draw order, and a copy of it.
struct Taken {
    brivok_doc::Space space;
    std::size_t place = 0;
    brivok_doc::entity::Entity entity;
};
using Absorbed = std::vector<Taken>;

// The objects of the handles as they stand now (model space first, then each layout), in the
// handles' order; handles found nowhere are left out.
Absorbed as_they_stand(const brivok_doc::Drawing& drawing, std::span<const Handle> handles);
// Puts them back with their own handles, each at its place in the draw order.
std::expected<void, EngineError> put_back(Session& session, const Absorbed& absorbed);

}  // namespace brivok_engine::cmd::curves
