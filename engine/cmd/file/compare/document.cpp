// COMPARE's `document`, an open document by index or by title: a value of two forms, which no
// parameter shape reads, so its JSON is read here, which is why this file reads it.
#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/file/compare/compare.hpp"
#include "engine/cmd/file/compare/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file::compare {

namespace ascii = brivok_base::ascii;

Other document_at(const Session& session, std::size_t index) {
    const DocState& doc = session.document(index);
    return Other{doc.current, doc.name, {}};
}

std::expected<std::optional<Other>, EngineError> given_document(Session& session, const kit::Params& p) {
    auto given = p.opt_value("document");
    if (!given) return std::unexpected(given.error());
    if (*given == nullptr) return std::optional<Other>();
    const Json& which = **given;
    std::optional<std::size_t> index;
    if (which.is_number_unsigned() || (which.is_number_integer() && which.get<std::int64_t>() >= 0)) {
        const auto n = which.get<std::uint64_t>();
        if (n < session.document_count()) index = static_cast<std::size_t>(n);
    } else if (which.is_string()) {
        const std::string_view name = ascii::trim(which.get_ref<const std::string&>());
        for (std::size_t i = 0; i < session.document_count() && !index; ++i) {
            if (ascii::iequals(session.document(i).name, name)) index = i;
        }
    }
    if (!index) return std::unexpected(p.bad(msg::no_open_drawing(brivok_doc::json::dump(which))));
    return std::optional<Other>(document_at(session, *index));
}

}  // namespace brivok_engine::cmd::file::compare
