// Text replacement shared by the dimension text and geometry. Private to the dimension code.
#pragma once

#include <string>
#include <string_view>

namespace brivok_render::dim::internal {

// The text with every occurrence of `what` (not empty) replaced by `with`, left to right.
inline std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from)).append(with);
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace brivok_render::dim::internal
