// The line breaks of a text given for a multiline text, as its paragraph code.
#pragma once

#include <string>
#include <string_view>

namespace brivok_engine::cmd::kit {

// Every line break ("\r\n", "\n" or a lone "\r") becomes the paragraph code \P: a carriage
// return kept in the contents would be dropped by a file save, joining the lines it parted.
std::string paragraph_breaks(std::string_view text);

}  // namespace brivok_engine::cmd::kit
