// What the -LAYER machine shares with the other layer prompts.
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/lineweight.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/cmd/layer/prompts/prompts.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layer::prompts {

namespace ascii = brivok_base::ascii;

namespace {

std::vector<std::string> without_current(std::vector<std::string> names, std::string_view current) {
    std::erase_if(names, [&](const std::string& n) { return ascii::iequals(n, current); });
    return names;
}

}  // namespace

std::uint16_t snap_lineweight(double mm100) {
    // Typed millimetres times 100 carry binary noise (0.07 x 100 is 7.000000000000001); rounded
    // to a millionth, a value halfway between two standard weights is a tie, kept by the thinner.
    const double x = std::round(mm100 * 1e6) / 1e6;
    std::uint16_t best = 0;
    for (std::uint16_t w : brivok_doc::entity::kStandardLineweights) {
        if (std::abs(w - x) < std::abs(best - x)) best = w;
    }
    return best;
}

std::vector<std::string> filter_freeze(std::vector<std::string> names, std::string_view current) {
    return without_current(std::move(names), current);
}

std::vector<std::string> filter_off(std::vector<std::string> names, std::string_view current, bool yes) {
    return yes ? names : without_current(std::move(names), current);
}

std::string current_layer(const Session& session) {
    auto doc = session.doc();
    return doc ? layer::current_layer(**doc) : std::string("0");
}

}  // namespace brivok_engine::cmd::layer::prompts
