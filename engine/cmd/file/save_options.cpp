// The save options of SAVEAS and document.bytes, and the answer of a save. A `version` is a
// number or a text, which no parameter shape reads: its JSON is read here, which is why this
// file reads it.
#include "base/utf8.hpp"
#include "doc/json.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::file {

std::expected<SaveAs, EngineError> save_options(const kit::Params& p) {
    SaveAs options;
    auto version = p.opt_value(kVersionKey);
    if (!version) return std::unexpected(version.error());
    if (const Json* v = *version) {
        std::string text;
        if (v->is_number()) {
            text = brivok_doc::json::dump(*v);
        } else if (v->is_string()) {
            text = v->get<std::string>();
        }
        options.version = parse_release(text);
        if (!options.version) {
            // The first 40 characters, never cut inside one.
            return std::unexpected(
                p.bad(msg::unknown_version(brivok_base::utf8::first_chars(text, 40), version_list())));
        }
    }
    auto binary = p.opt_boolean(kBinaryKey);
    if (!binary) return std::unexpected(binary.error());
    options.binary = binary->value_or(false);
    return options;
}

kit::Answer saved(std::string_view path, std::uint64_t bytes) {
    kit::Answer a = kit::Answer::object();
    a.set("bytes", bytes).set("path", path);
    return a;
}

}  // namespace brivok_engine::cmd::file
