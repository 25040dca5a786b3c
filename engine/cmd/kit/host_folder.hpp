// Where a drawing's relative paths lead: an xref's file and a table's data link name theirs from
// the folder of the drawing's own file, so that they still find the files beside it whatever
// folder the program runs in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::kit {

// The folder of a drawing's file: its parent, "." for a bare file name; none without a path (a
// drawing never saved) or for one naming no file, whose relative paths lead from the working folder.
std::optional<std::filesystem::path> folder_of(const std::optional<std::string>& host_path);
// The file a path names from that folder: a relative path joined to it; an absolute one, or any
// without a folder, as it is.
std::filesystem::path in_folder(const std::filesystem::path& path, const std::optional<std::filesystem::path>& folder);
// Whether a path opens another machine's share or a device: it starts with two slashes or
// backslashes (\\server\share, //server/share, \\.\pipe, \\?\). Opening one that a drawing
// names would connect to a host, hand it the user's sign-in, or block on a device.
bool off_machine(std::string_view path);

}  // namespace brivok_engine::cmd::kit
