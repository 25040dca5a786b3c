// PLOTTERMANAGER's `paper`, a nested object {name, width, height, margins}: read here as given,
// each value checked where the paper is applied.
#include "base/unicode.hpp"
#include "doc/json.hpp"
#include "engine/cmd/plotters/plotters.hpp"

namespace brivok_engine::cmd::plotters {

namespace {

// A given side: its number, NaN for any other value (refused when applied).
std::optional<double> side_of(const Json& paper, const char* key) {
    const auto it = paper.find(key);
    if (it == paper.end()) return std::nullopt;
    return it->is_number() ? it->get<double>() : std::nan("");
}

}  // namespace

kit::Params::Read<std::optional<PaperAsk>> opt_paper(const kit::Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<PaperAsk>();
    const Json& given = **v;
    PaperAsk ask;
    // Anything but an object is a paper without a name, refused as such.
    if (!given.is_object()) return std::optional<PaperAsk>(std::move(ask));
    if (const auto it = given.find("name"); it != given.end() && it->is_string()) {
        ask.name = std::string(brivok_base::unicode::trim(it->get_ref<const std::string&>()));
    }
    ask.width = side_of(given, "width");
    ask.height = side_of(given, "height");
    if (const auto it = given.find("margins"); it != given.end()) {
        std::vector<double> values;
        if (it->is_array()) {
            for (const auto& m : *it) {
                if (m.is_number()) values.push_back(m.get<double>());
            }
        }
        ask.margins = std::move(values);
    }
    return std::optional<PaperAsk>(std::move(ask));
}

}  // namespace brivok_engine::cmd::plotters
