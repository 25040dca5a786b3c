#include "engine/cmd/modify/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::modify::msg {

std::string ignore_not_list(std::string_view given) {
    return fmt::format("`ignore` must be a list of property names, got {}", given);
}

std::string unknown_property(std::string_view given) { return fmt::format("`ignore`: unknown property {}", given); }

std::string copy_items_range(std::uint64_t most) {
    return fmt::format("Requires an integer between 2 and {} (MAXARRAY limits the size of the array).", most);
}

std::string fixed4(double v) { return fmt::format("{:.4f}", v); }

std::string layout_not_found(std::string_view name) {
    return fmt::format("Layout \"{}\" not found.", brivok_base::quote::text(name));
}

std::string fillet_settings(std::string_view mode, double radius) {
    return fmt::format("Current settings: Mode = {}, Radius = {:.4f}", mode, radius);
}

std::string chamfer_length_settings(std::string_view mode, double length, std::string_view angle) {
    return fmt::format("({} mode) Current chamfer Length = {:.4f}, Angle = {}", mode, length, angle);
}

std::string chamfer_distance_settings(std::string_view mode, double d1, double d2) {
    return fmt::format("({} mode) Current chamfer Dist1 = {:.4f}, Dist2 = {:.4f}", mode, d1, d2);
}

std::string lines_filleted(std::size_t n) { return fmt::format("{} lines were filleted", n); }

std::string lines_chamfered(std::size_t n) { return fmt::format("{} lines were chamfered", n); }

std::string current_length(double length) { return fmt::format("Current length: {:.4f}", length); }

std::string current_length_angle(double length, double degrees) {
    return fmt::format("Current length: {:.4f}, included angle: {:.0f}", length, degrees);
}

std::string nested_object(std::string_view type) { return fmt::format("Nested object: {}", type); }

std::string offset_settings(bool erase, bool current_layer) {
    return fmt::format("Current settings: Erase source={}  Layer={}  OFFSETGAPTYPE=0", erase ? "Yes" : "No",
                       current_layer ? "Current" : "Source");
}

std::string reversed(std::size_t n) { return fmt::format("{} object(s) direction has been reversed.", n); }

std::string flattened(std::size_t n) { return fmt::format("{} object(s) flattened.", n); }

std::string space_changed(std::uint64_t n, std::string_view from, std::string_view to) {
    return fmt::format("{} object(s) changed from {} space to {} space.", n, from, to);
}

std::string joined_into(std::size_t count, std::string_view noun) {
    return fmt::format("{} objects joined into 1 {}", count, noun);
}

std::string trim_settings(std::string_view projection, std::string_view edge, std::string_view mode) {
    return fmt::format("Current settings: Projection={}, Edge={}, Mode={}", projection, edge, mode);
}

}  // namespace brivok_engine::cmd::modify::msg
