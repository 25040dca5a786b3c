#include "engine/cmd/kit/names.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"

namespace brivok_engine::cmd::kit {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kForbidden = "<>/\\\":;?*|,=`";

}  // namespace

std::string_view unquoted(std::string_view typed) {
    return brivok_base::ascii::trim(brivok_base::unicode::trim(typed), "\"");
}

bool plain_name(std::string_view name) {
    if (name.size() > kMaxNameBytes || brivok_base::unicode::is_blank(name)) return false;
    return plain_chars(name);
}

bool plain_chars(std::string_view name) {
    // A name is stored and written as UTF-8: bytes that are not would corrupt the saved file.
    if (!brivok_base::utf8::valid(name)) return false;
    return name.find_first_of(kForbidden) == std::string_view::npos && !brivok_base::unicode::has_control(name);
}

bool NamePatterns::matches(std::string_view name) const {
    return std::ranges::any_of(compiled_, [&](const Wildcard& w) { return w.matches(name); });
}

}  // namespace brivok_engine::cmd::kit
