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

std::uint16_t snap_lineweight(double mm100) { return kit::layers::standard_lineweight(mm100); }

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
