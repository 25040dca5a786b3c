// A minimal logging facade with levels and targets.
//
// The library reports what it tolerates (an unknown code page, for instance) through `warn`
// and friends; nothing is printed unless the host installs a sink. The program installs none, so
// tests and hosts that want the messages install their own. The sink is process-wide and may be
// called from any thread that reads a file; installing one while files are read is safe.
#pragma once

#include <string_view>

namespace brivok_dxf::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// Receives every message: its level, its target (the module that logs, "brivok_dxf::codepage")
// and its text.
using Sink = void (*)(Level level, std::string_view target, std::string_view message);

// Installs `sink` (nullptr removes it) and returns the one it replaces.
Sink set_sink(Sink sink) noexcept;

void write(Level level, std::string_view target, std::string_view message);
inline void warn(std::string_view target, std::string_view message) {
    write(Level::Warn, target, message);
}

}  // namespace brivok_dxf::log
