// The process-wide store of user hatch patterns read from pattern files, shared by every
// document and never saved, and the lookups of the pattern lines a new or edited hatch stores:
// the hatch commands fill and read it, the property commands read it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/patterns.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::kit::hatch_patterns {

using UserPattern = brivok_doc::library::HatchPattern;

inline constexpr std::size_t kMaxUserPatterns = 4096;
// The pattern new hatches take while the drawing names none it has lines for.
inline constexpr std::string_view kDefaultPattern = "ANSI31";

struct Loaded {
    std::vector<std::string> added;     // the names stored, new or replacing, in file order
    std::vector<std::string> warnings;  // the reader's first, then the store's
};

// Reads the text and merges its patterns into the store: built-in names are skipped with a
// warning, a stored name (ASCII case ignored) is replaced in place, a new one appended while
// the store holds fewer than 4096.
Loaded load(std::string_view text);
// Empties the store.
void clear();
// A copy of the stored patterns in store order.
std::vector<UserPattern> user_patterns();
// A copy of the stored pattern of that name (ASCII case ignored).
std::optional<UserPattern> user_pattern(std::string_view name);
// Whether the name (upper-cased) is a built-in pattern, SOLID included, or a stored user one: a
// hatch has lines to draw with it.
bool known(std::string_view name);
// The built-in names in library order, then the user names in store order.
std::vector<std::string> names();
// What a new hatch stores as its pattern lines: a copy of a user pattern's lines; for a built-in
// name the metric lines in a metric drawing (so that the hatch keeps its sizes whatever the
// drawing's units become later), else nothing (the inch lines are looked up by name); nothing
// for an unknown name.
std::vector<brivok_doc::PatternLine> lines_for(std::string_view name, bool metric);
// Whether new hatches of the drawing take metric pattern sizes: MEASUREMENT reads as 1.
bool metric(const brivok_doc::Drawing& drawing);
// HPNAME: ANSI31 while the drawing holds none; it takes only a name `known` accepts.
sysvars::TableVar hpname_variable();

}  // namespace brivok_engine::cmd::kit::hatch_patterns
