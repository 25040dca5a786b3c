// RECOVER: a drawing file or base64 bytes read through the read hook, opened as a new document
// and repaired there; from JSON and through the machine RecoverM. Its call ({path, copy?, title?}
// or {data, name}) is read whole by the document commands' reader of a drawing source, which is
// why RECOVER stays a command on JSON and this file reads JSON.
#include <memory>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/audit/repair.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/health/health.hpp"
#include "engine/cmd/health/msg.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::audit {

namespace report = brivok_engine::audit;
namespace file_msg = kit::msg;

namespace {

// The read drawing opened as a new document (an unsaved copy with `copy`) and repaired there.
std::expected<Recovered, EngineError> recover_source(Session& session, kit::Source source, bool copy,
                                                     std::optional<std::string> title) {
    auto& [bytes, name, path] = source;
    const kit::IoHooks* hooks = kit::io();
    if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(bad("recover", file_msg::kNoFileFormats));
    std::vector<std::string> warnings;
    auto drawing = hooks->read(bytes, name, warnings);
    if (!drawing) return std::unexpected(bad("recover", msg::unreadable(name, drawing.error())));

    const std::size_t index = kit::open_read(session, std::move(*drawing), bytes,
                                              title ? std::move(*title) : kit::file_name(name),
                                              copy ? std::nullopt : std::move(path));
    DocState& doc = session.document(index);
    // What the reader repaired or could not read comes first: it happened first, and the audit
    // sees the drawing as the reader left it.
    std::vector<report::Issue> issues = report::file_findings(std::move(warnings));
    // The saved drawing keeps the drawing as read; the repairs are unsaved changes.
    auto repaired = std::make_shared<brivok_doc::Drawing>(*doc.current);
    std::vector<report::Issue> audited = report::repair(*repaired);
    if (!audited.empty()) doc.current = std::move(repaired);
    issues.insert(issues.end(), std::make_move_iterator(audited.begin()), std::make_move_iterator(audited.end()));
    // A drawing the reader mended or cut short is not the file on disk: it shows unsaved changes,
    // so that closing it asks first. So does an unsaved copy, even when nothing needed repair.
    if ((copy || !issues.empty()) && doc.current == doc.saved) {
        doc.saved = std::make_shared<brivok_doc::Drawing>(*doc.current);
    }
    return Recovered{report::Report{std::move(issues), true}, index, doc.uid()};
}

}  // namespace

std::expected<Recovered, EngineError> recover_copy(Session& session, std::string_view path, std::string title) {
    auto source = kit::read_source("recover", Json{{"path", std::string(path)}});
    if (!source) return std::unexpected(source.error());
    return recover_source(session, std::move(*source), true, std::move(title));
}

std::expected<Json, EngineError> recover_call(Session& session, const Json& params) {
    auto source = kit::read_source("recover", params);
    if (!source) return std::unexpected(source.error());
    auto r = recover_source(session, std::move(*source), bool_or(params, "copy", false), str_param(params, "title"));
    if (!r) return std::unexpected(r.error());
    Json result = r->report.to_json();
    result["index"] = r->index;
    result["uid"] = r->uid;
    return result;
}

namespace {

class RecoverM final : public Interactive {
public:
    std::string name() const override { return "RECOVER"; }
    Prompt prompt(const Session&) const override {
        return Prompt(std::string(msg::kRecoverPrompt), Accept{.text = true, .enter = true});
    }
    StepResult input(Session& session, const Input& in) override {
        switch (in.kind()) {
            case Input::Kind::Enter:
            case Input::Kind::Escape: return Step::Cancel;
            case Input::Kind::Keyword:
            case Input::Kind::Text: {
                std::string_view rest = brivok_base::unicode::trim(in.str());
                rest = brivok_base::ascii::trim(rest, "\"");
                if (rest.empty()) return Step::Cancel;
                auto result = recover_call(session, Json{{"path", std::string(rest)}});
                if (!result) return std::unexpected(result.error());
                audit::echo_result(session, *result);
                return Step::Done;
            }
            default: return Step::Continue;
        }
    }
};

MachineResult recover_machine(Session&) { return std::make_unique<RecoverM>(); }

// The drawing source's reader takes the values as given (a `path` or `data` that is no text
// counts as none), and the report is the audit's JSON record.
constexpr kit::Param kRecoverParams[] = {
    kit::value("path"), kit::value("copy"), kit::value("title"), kit::value("data"), kit::value("name"),
};

std::expected<kit::Answer, EngineError> run_recover(Session& session, const kit::Params& p) {
    auto r = recover_call(session, kit::given_values(p));
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

}  // namespace

const kit::Register recover_commands{
    kit::Command("recover", "Recover...")
        .menu({"File", "Drawing Utilities", "Recover..."})
        .params(
            "{path, copy?: bool (an unsaved copy without a file name), title?} | {data: base64, name} → {index, "
            "uid, errors, fixed, issues, message}")
        .machine(&recover_machine)
        .schema(kRecoverParams)
        .run(&run_recover),
};

}  // namespace brivok_engine::cmd::audit
