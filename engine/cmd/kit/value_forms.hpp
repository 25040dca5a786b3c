// Parameters of a form no shape of `Params` states, declared as `kit::value(key)` and read here:
// a switch that may also be given as a word (HATCHEDIT's `recreate`), a list of object handles
// that passes over what is no handle text (HATCHEDIT's `boundary`), and the text of a support
// file given by its text or its path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/cmd/kit/params.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::kit {

// A switch given as true/false, or a word in its place.
struct SwitchOrText {
    std::optional<bool> on{};  // set when given as true or false
    std::string text{};      // the word, when given as a string
};

// None when absent; true, false or a string; anything else is the entry's refusal.
Params::Read<std::optional<SwitchOrText>> opt_switch_or_text(const Params& p, std::string_view key);

// None when absent; an array: the handles of its hexadecimal texts, in order, other elements
// passed over (at most `limit` read); anything else is the entry's refusal.
Params::Read<std::optional<std::vector<Handle>>> opt_hex_texts(const Params& p, std::string_view key,
                                                                std::size_t limit);

// The text of a support file with its source label, as engine/helpers.hpp's `support_text` reads
// it, from the two text entries: the text under `text_key`, else the file under `file_key`; none
// when neither is given. Refusals name the command of `p`.
using SupportText = std::optional<std::pair<std::string, std::string>>;
Params::Read<SupportText> support_text(const Params& p, std::string_view file_key, std::string_view text_key);
// The same for a file path given outside any parameters (a name typed at a prompt), refusals in
// the words of `id`'s `file` key.
Params::Read<SupportText> support_file(std::string_view id, std::string_view path);

// None when absent; a name as one (a text is never split, unlike `opt_name_list`), or an array
// of names; anything else is the entry's refusal.
Params::Read<std::optional<std::vector<std::string>>> opt_whole_names(const Params& p, std::string_view key);
// A "names" value as given: its text, or the text elements of an array joined with ","; none
// otherwise.
std::optional<std::string> names_text(const Json* value);


}  // namespace brivok_engine::cmd::kit
