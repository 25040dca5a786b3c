#include "engine/cmd/dim/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::annotate::msg {

std::string at_most_points(std::size_t max) { return fmt::format("at most {} `points` per call", max); }

std::string dims_changed(std::size_t n) { return fmt::format("{} dimension(s) changed.", n); }
std::string unknown_edit_mode(std::string_view mode) {
    return fmt::format("unknown mode `{}` (home, new, rotate, oblique)", brivok_base::quote::text(mode));
}

std::string unknown_inspect_shape(std::string_view shape) {
    return fmt::format("unknown shape `{}` (round, angular, none)", brivok_base::quote::text(shape));
}

std::string dims_created(std::size_t n) { return fmt::format("{} dimension(s) created.", n); }
std::string new_value_for(std::string_view name) { return fmt::format("Enter new value for dimension variable {}", name); }
std::string unknown_variable(std::string_view name) {
    return fmt::format("Unknown dimension variable \"{}\".", brivok_base::quote::text(name));
}

std::string values_not_taken(std::string_view names) { return fmt::format("Values not taken: {}.", names); }

std::string unknown_break_mode(std::string_view mode) {
    return fmt::format("unknown mode `{}` (auto, manual, remove)", brivok_base::quote::text(mode));
}

std::string spaced(std::size_t n) { return fmt::format("{} dimension(s) spaced.", n); }

std::string associated(std::size_t associated, std::size_t total) {
    return fmt::format("{} of {} dimension(s) associated.", associated, total);
}
std::string disassociated(std::size_t n) { return fmt::format("{} disassociated.", n); }

std::string crossing_tests(std::uint64_t n) { return fmt::format("at most {} crossing tests per call", n); }
std::string breaks_limit(std::size_t n) {
    return fmt::format("at most {} breaks per dimension (a saved file keeps no more)", n);
}

std::string harvested_limit(std::size_t n) { return fmt::format("at most {} harvested points per call", n); }
std::string distinct_limit(std::size_t n) { return fmt::format("at most {} distinct points per call", n); }
std::string objects_limit(std::size_t n) { return fmt::format("at most {} objects per call", n); }
std::string unknown_qdim_mode(std::string_view mode) {
    return fmt::format("unknown mode `{}` (continuous, staggered, baseline, ordinate, radius, diameter)",
                       brivok_base::quote::text(mode));
}

}  // namespace brivok_engine::cmd::annotate::msg
