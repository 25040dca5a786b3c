// Lines of text given back as an answer's array of texts: what a picture left out, what the
// reader repaired in a damaged file.
#pragma once

#include <string>
#include <vector>

#include "base/json_sink.hpp"

namespace brivok_engine::cmd::exchange {

struct Lines {
    const std::vector<std::string>* lines;
};

inline void serialize(brivok_base::json::Sink& sink, const Lines& lines) {
    sink.begin_array();
    for (const std::string& line : *lines.lines) sink.string(line);
    sink.end_array();
}

}  // namespace brivok_engine::cmd::exchange
