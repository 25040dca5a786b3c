// MTEXT's columns object (type, count, gutter, height, heights, reversed): a nested value that
// this file alone reads as JSON.
#include <algorithm>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/mtext_options.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::mtext_opts {

namespace ent = brivok_doc::entity;

// Reads in an order that settles whether columns are wanted first: an absent value or a type of
// none or no returns no columns before the width and height are checked.
std::expected<std::optional<ent::MTextColumns>, EngineError> json_columns(const kit::Params& p, double height,
                                                                         double width) {
    auto given = p.opt_value("columns");
    if (!given) return std::unexpected(given.error());
    const Json* cols = *given;
    if (cols == nullptr) return std::nullopt;
    auto type_name = str_param(*cols, "type");
    // A missing type counts as static; a name outside the accepted ones is refused below.
    const std::string type = brivok_base::ascii::lower(type_name.value_or("static"));
    if (type == "none" || type == "no") return std::nullopt;
    ent::MTextColumns c;
    if (type == "dynamic" || type == "d") {
        c.type = ent::MTextColumnType::Dynamic;
    } else if (type == "static" || type == "s") {
        c.type = ent::MTextColumnType::Static;
    } else {
        return std::unexpected(p.bad(draw::msg::kColumnsType));
    }
    // Written as a negation so that a NaN width is refused too.
    if (!(width > 0)) return std::unexpected(p.bad(draw::msg::kColumnsWidth));
    std::vector<double> heights;
    if (const Json* hs = member(*cols, "heights"); hs != nullptr && hs->is_array()) {
        // The cap counts entries read, not heights kept, so skipped entries use it up as well.
        for (std::size_t i = 0; i < hs->size() && i < kMaxHeights; ++i) {
            const Json& h = (*hs)[i];
            if (h.is_number() && h.get<double>() > 0) heights.push_back(h.get<double>());
        }
    }
    double column_height = heights.empty() ? 0.0 : std::ranges::max(heights);
    // An explicit height wins over the list, even when it is 0: heights 5 and 8 alone give 8, but
    // with height 0 the columns are refused below.
    if (const Json* h = member(*cols, "height"); h != nullptr && h->is_number() && h->get<double>() >= 0) {
        column_height = h->get<double>();
    }
    if (!(column_height > 0)) return std::unexpected(p.bad(draw::msg::kColumnsHeight));
    c.height = column_height;
    const bool dynamic = c.type == ent::MTextColumnType::Dynamic;
    std::uint64_t count = dynamic ? 1 : 2;
    if (auto n = u64_param(*cols, "count")) count = *n;
    // Clamped while still 64 bits wide: a count of 65537 becomes 100, where narrowing first would
    // make it 1.
    c.count = static_cast<std::uint16_t>(std::clamp<std::uint64_t>(count, 1, kMaxColumns));
    c.gutter = height;
    if (const Json* g = member(*cols, "gutter"); g != nullptr && g->is_number() && g->get<double>() >= 0) {
        c.gutter = g->get<double>();
    }
    c.flowReversed = bool_or(*cols, "reversed", false);
    // Static columns use the list for their common height only; dynamic ones keep it, and size
    // themselves when it holds no usable height.
    if (dynamic) {
        c.heights = std::move(heights);
        c.autoHeight = c.heights.empty();
    }
    return c;
}

}  // namespace brivok_engine::cmd::mtext_opts
