/*
 * Splits a load request into name patterns and accepts a linetype name at the first match, so a
 * request with no patterns chooses nothing.
 */
#include "engine/cmd/props/linfile/choice.hpp"

#include <cstddef>
#include <limits>

#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/wildcard.hpp"

namespace brivok_engine::cmd::props::linfile {

bool chosen(std::string_view load, std::string_view name) {
    for (std::string_view piece : kit::layers::name_pieces(load, std::numeric_limits<std::size_t>::max())) {
        if (kit::wildcard(piece, name)) return true;
    }
    return false;
}

}  // namespace brivok_engine::cmd::props::linfile
