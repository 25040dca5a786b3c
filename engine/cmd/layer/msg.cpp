#include "engine/cmd/layer/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::layer::msg {

namespace {
std::string q(std::string_view s) { return brivok_base::quote::text(s); }
}  // namespace

std::string exists(std::string_view name) { return fmt::format("layer `{}` already exists", q(name)); }
std::string no_layer(std::string_view name) { return fmt::format("no layer `{}`", q(name)); }
std::string linetype_not_loaded(std::string_view name) {
    return fmt::format("linetype `{}` is not loaded (load it with LINETYPE)", q(name));
}

std::string isolated(std::string_view joined) { return fmt::format("Layer(s) {} have been isolated.", joined); }

std::string now_current(std::string_view name) { return fmt::format("{} is now the current layer.", q(name)); }

std::string state_exists(std::string_view name) { return fmt::format("layer state `{}` already exists", q(name)); }

std::string cannot_remove(std::string_view verb, std::string_view name) {
    return fmt::format("Cannot {} layer \"{}\" (layer 0 and Defpoints always stay).", verb, q(name));
}
std::string cannot_remove_xref(std::string_view verb, std::string_view name) {
    return fmt::format("Cannot {} xref-dependent layer \"{}\".", verb, q(name));
}
std::string cannot_delete_current(std::string_view name) {
    return fmt::format("Cannot delete the current layer \"{}\".", q(name));
}
std::string merge_into_xref(std::string_view name) {
    return fmt::format("cannot merge into xref-dependent layer \"{}\"", q(name));
}
std::string merge_into_itself(std::string_view name) {
    return fmt::format("cannot merge layer \"{}\" into itself", q(name));
}
std::string merged(std::string_view quoted, std::string_view target, std::string_view count) {
    return fmt::format("Merged {} into \"{}\": {} moved.", quoted, q(target), count);
}
std::string merged_current(std::string_view target) { return fmt::format("\nLayer \"{}\" is now current.", q(target)); }
std::string deleted(std::string_view quoted, std::string_view count) {
    return fmt::format("Deleted {} and {}.", quoted, count);
}
std::string layer_not_found(std::string_view name) { return fmt::format("Layer \"{}\" not found.", q(name)); }
std::string selected_layers(std::string_view joined) { return fmt::format("Selected layers: {}.", joined); }
std::string merge_into_xref_echo(std::string_view name) {
    return fmt::format("Cannot merge into xref-dependent layer \"{}\".", q(name));
}
std::string merge_into_itself_echo(std::string_view name) {
    return fmt::format("Cannot merge layer \"{}\" into itself.", q(name));
}
std::string about_to_merge(std::string_view quoted, std::string_view target) {
    return fmt::format("You are about to merge {} into layer \"{}\".", quoted, q(target));
}
std::string about_to_delete(std::string_view quoted) {
    return fmt::format("You are about to delete {} and every object on it from this drawing.", quoted);
}

std::string current_line(std::string_view name) { return fmt::format("Current layer:  \"{}\"", q(name)); }
std::string not_available(std::string_view keyword) { return fmt::format("-LAYER {} is not available yet.", keyword); }
std::string linetype_not_loaded_echo(std::string_view name) {
    return fmt::format("Linetype \"{}\" is not loaded. Load it with the LINETYPE command.", q(name));
}
std::string loaded_linetypes(std::string_view joined) { return fmt::format("Loaded linetypes: {}", joined); }
std::string cannot_freeze_current(std::string_view name) {
    return fmt::format("Cannot freeze layer \"{}\". It is the CURRENT layer.", q(name));
}
std::string layer_failed(std::string_view name, std::string_view message) {
    return fmt::format("Layer \"{}\": {}", q(name), message);
}
std::string confirm_off(std::string_view name) {
    return fmt::format("Really want layer \"{}\" (the CURRENT layer) off?", q(name));
}

}  // namespace brivok_engine::cmd::layer::msg
