// The per-user settings folder, outside any drawing: BRIVOK_CONFIG_DIR when set, else the
// application-data folder (APPDATA, then LOCALAPPDATA) with "Brivok", else the XDG config folder
// ($XDG_CONFIG_HOME, default ~/.config) with "Brivok". Computed anew on every call, never stored.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace brivok_engine::os::settings_folder {

// The settings root; a BRIVOK_CONFIG_DIR that is set but empty leaves no folder.
std::expected<std::string, std::string> root();

// The folder of the plotter configurations: the root with "plotters" appended. Failure text:
// "there is no settings folder for plotter configurations".
std::expected<std::string, std::string> dir();

// A stored plotter file: a bare name of at least 13 bytes ending with ".plotter.json" (case
// kept), not beginning with ".", without "/", ":" or backslash, inside dir(). Other names fail
// with "`{}` is not a plotter configuration file name".
std::expected<std::string, std::string> file(std::string_view name);

// True for a name that ends with ".plotter.json" byte for byte and is at least 13 bytes long.
bool has_plotter_ending(std::string_view name);

}  // namespace brivok_engine::os::settings_folder
