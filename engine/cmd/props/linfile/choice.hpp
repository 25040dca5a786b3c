// Which linetypes of a linetype file a load request names: the request is a comma-separated
// list of name patterns ("DASH*, hidden"), each matched against the whole linetype name with the
// engine's name wildcard.
#pragma once

#include <string_view>

namespace brivok_engine::cmd::props::linfile {

// Whether any trimmed, non-empty piece of `load` matches the name.
bool chosen(std::string_view load, std::string_view name);

}  // namespace brivok_engine::cmd::props::linfile
