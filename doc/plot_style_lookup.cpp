#include "doc/plot_style_lookup.hpp"

#include <algorithm>
#include <array>

#include "doc/drawing.hpp"
#include "doc/internal/trim.hpp"
#include "doc/tables/name.hpp"

namespace brivok_doc::plotstyle {

std::shared_ptr<const PlotStyleTable> plot_style_table(const Drawing& drawing, std::string_view name) {
    const std::string_view wanted = internal::trim_space(name);
    if (wanted.empty() || tables::same_name(wanted, "none")) return nullptr;
    for (const auto& t : drawing.plot_style_tables) {
        if (t && tables::same_name(table_name(*t), wanted)) return t;
    }
    return builtin_table(wanted);
}

std::vector<std::string> plot_style_table_names(const Drawing& drawing) {
    static constexpr std::array<std::string_view, 5> kBuiltin = {"default.ctb", "monochrome.ctb", "grayscale.ctb",
                                                                 "default.stb", "monochrome.stb"};
    std::vector<std::string> names;
    for (const auto& t : drawing.plot_style_tables) {
        if (t) names.push_back(table_name(*t));
    }
    for (std::string_view b : kBuiltin) {
        const bool listed =
            std::any_of(names.begin(), names.end(), [b](const std::string& n) { return tables::same_name(n, b); });
        if (!listed) names.emplace_back(b);
    }
    return names;
}

}  // namespace brivok_doc::plotstyle
