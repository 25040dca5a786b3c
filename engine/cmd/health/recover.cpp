// RECOVER: a drawing file or base64 bytes read through the read hook, opened as a new document
// and repaired there; from its parameters and through the machine RecoverM.
#include <memory>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "engine/audit/repair.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/health/health.hpp"
#include "engine/cmd/health/msg.hpp"
#include "engine/interactive.hpp"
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

    std::shared_ptr<brivok_doc::Drawing> read = std::move(*drawing);
    // A copy has no folder of its own: its relative xref paths must still name the files beside
    // the file read, now from the working folder.
    if (copy && path) {
        if (auto moved = kit::xrefs_moved(*read, path, std::nullopt)) read = std::make_shared<brivok_doc::Drawing>(*moved);
    }
    const std::size_t index = kit::open_read(session, std::move(read), bytes,
                                              title ? std::move(*title) : kit::file_name(name),
                                              copy ? std::nullopt : std::move(path));
    // Its xrefs load before the audit sees it.
    kit::load_opened_xrefs(session, index);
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
    auto source = kit::read_source("recover", std::string(path), std::nullopt, std::nullopt);
    if (!source) return std::unexpected(source.error());
    return recover_source(session, std::move(*source), true, std::move(title));
}

namespace {

// A RECOVER call as read.
struct RecoverCall {
    std::optional<std::string> path{};
    std::optional<std::string> data{};
    std::optional<std::string> name{};
    bool copy = false;
    std::optional<std::string> title{};
};

std::expected<Recovered, EngineError> recover_call(Session& session, RecoverCall call) {
    auto source = kit::read_source("recover", call.path, call.data, call.name);
    if (!source) return std::unexpected(source.error());
    return recover_source(session, std::move(*source), call.copy, std::move(call.title));
}

class RecoverM final : public Interactive {
public:
    std::string name() const override { return "RECOVER"; }
    Prompt prompt(const Session&) const override {
        return Prompt(std::string(msg::kRecoverPrompt), Accept{.text = true, .enter = true}).whole_line();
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
                auto result = recover_call(session, RecoverCall{.path = std::string(rest)});
                if (!result) return std::unexpected(result.error());
                echo_message_text(session, result->report.message());
                return Step::Done;
            }
            default: return Step::Continue;
        }
    }
};

MachineResult recover_machine(Session&) { return std::make_unique<RecoverM>(); }

// A `path` or `data` that is no text gets the refusal of a call that names neither.
constexpr kit::Param kRecoverParams[] = {
    kit::text("path").refused_as(file_msg::kPathOrData),
    kit::boolean("copy"),
    kit::text("title"),
    kit::text("data").refused_as(file_msg::kPathOrData),
    kit::text("name"),
};

std::expected<kit::Answer, EngineError> run_recover(Session& session, const kit::Params& p) {
    RecoverCall call;
    auto path = p.opt_text("path");
    if (!path) return std::unexpected(path.error());
    call.path = std::move(*path);
    auto data = p.opt_text("data");
    if (!data) return std::unexpected(data.error());
    call.data = std::move(*data);
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    call.name = std::move(*name);
    auto copy = p.opt_boolean("copy");
    if (!copy) return std::unexpected(copy.error());
    call.copy = copy->value_or(false);
    auto title = p.opt_text("title");
    if (!title) return std::unexpected(title.error());
    call.title = std::move(*title);
    auto r = recover_call(session, std::move(call));
    if (!r) return std::unexpected(std::move(r.error()));
    kit::Answer a = report_answer(r->report);
    a.set("index", r->index).set("uid", r->uid);
    return a;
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
