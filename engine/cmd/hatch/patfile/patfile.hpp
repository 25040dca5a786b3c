// The process-wide store of user hatch patterns read from pattern files, shared by every
// document and never saved, and the ways into it: the `hatch.patterns` command, HATCH's
// patternFile / patternText parameters and the lookups the hatch commands make.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/hatch_patterns.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::hatch::patfile {

// The store and its lookups (engine/cmd/kit/hatch_patterns.hpp).
using kit::hatch_patterns::clear;
using kit::hatch_patterns::kMaxUserPatterns;
using kit::hatch_patterns::lines_for;
using kit::hatch_patterns::load;
using kit::hatch_patterns::Loaded;
using kit::hatch_patterns::metric;
using kit::hatch_patterns::names;
using kit::hatch_patterns::user_pattern;
using kit::hatch_patterns::user_patterns;
using kit::hatch_patterns::UserPattern;

// A pattern file name typed at the interactive pattern prompt: none when the text does not end
// in ".pat"; else the file is loaded (its problems and what it added echoed) and the name to use
// is the added one named like the file, else the first added, else empty.
std::optional<std::string> typed_file(Session& session, std::string_view typed);

}  // namespace brivok_engine::cmd::hatch::patfile
