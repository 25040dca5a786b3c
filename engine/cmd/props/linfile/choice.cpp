#include "engine/cmd/props/linfile/choice.hpp"

#include "base/unicode.hpp"
#include "engine/cmd/select/wildcard.hpp"

namespace brivok_engine::cmd::props::linfile {

bool chosen(std::string_view load, std::string_view name) {
    while (true) {
        const std::size_t comma = load.find(',');
        const std::string_view piece = brivok_base::unicode::trim(load.substr(0, comma));
        if (!piece.empty() && qselect::wildcard(piece, name)) return true;
        if (comma == std::string_view::npos) return false;
        load.remove_prefix(comma + 1);
    }
}

}  // namespace brivok_engine::cmd::props::linfile
