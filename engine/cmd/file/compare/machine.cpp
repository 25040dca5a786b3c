// COMPARE typed at the command line.
#include "doc/json.hpp"
#include "engine/ascii.hpp"
#include "engine/cmd/file/compare/compare.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file::compare {

std::string CompareM::name() const { return "COMPARE"; }

Prompt CompareM::prompt(const Session&) const {
    return Prompt(std::string(msg::kPrompt), Accept{.text = true, .enter = true});
}

StepResult CompareM::input(Session& session, const Input& in) {
    // Anything but typed text ends the command without comparing.
    if (!in.is(Input::Kind::Text)) return Step::Done;
    std::string_view text = ascii::trim(in.str());
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    if (text.empty()) return Step::Done;

    // The name of an open document other than the active one compares with that document, by
    // its index, so that an active document of the same name is never the one found.
    Json params{{"path", std::string(text)}};
    for (std::size_t i = 0; i < session.document_count(); ++i) {
        if (i != session.active_index() && ascii::iequals(session.document(i).name, text)) {
            params = Json{{"document", i}};
            break;
        }
    }
    auto result = run_compare(session, params);
    // The command ends either way; a failure is shown as the session shows a refused input.
    if (!result) {
        session.echo(result.error().text());
        return Step::Done;
    }
    if (result->is_object()) {
        auto it = result->find("message");
        if (it != result->end() && it->is_string()) session.echo(it->get<std::string>());
    }
    return Step::Done;
}

}  // namespace brivok_engine::cmd::file::compare
