// DRAWINGRECOVERY: the autosave copies a host left in the SAVEFILEPATH folder, listed, opened as
// unsaved documents through RECOVER, or discarded. Only a path of the current listing is ever
// opened or deleted, so a caller can't reach outside that folder or delete anything else.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/json_sink.hpp"
#include "engine/autosave/autosave.hpp"
#include "engine/autosave/native.hpp"
#include "engine/cmd/health/health.hpp"
#include "engine/cmd/health/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::audit {

namespace native = brivok_engine::autosave::native;

namespace {

std::vector<native::Recoverable> listing() {
    const std::string folder = brivok_engine::autosave::savefilepath();
    if (folder.empty()) return {};
    return native::recoverable(folder, "");
}

// The listed files, each as `native::to_json` writes it: {bytes, drawing, modified, path}.
struct FilesView {
    const std::vector<native::Recoverable>* files;
};

void serialize(brivok_base::json::Sink& sink, const FilesView& v) {
    sink.begin_array();
    for (const native::Recoverable& r : *v.files) {
        sink.begin_object();
        sink.member_uint("bytes", r.bytes);
        sink.member("drawing", r.drawing);
        sink.member_uint("modified", r.modified);
        sink.member("path", r.path);
        sink.end_object();
    }
    sink.end_array();
}

// {"files": [...]}
kit::Answer files(const std::vector<native::Recoverable>& list) {
    kit::Answer a = kit::Answer::object();
    a.record("files", FilesView{&list});
    return a;
}

constexpr kit::Param kDrawingRecoveryParams[] = {kit::text("action"), kit::text("path").bare_refusal()};

std::expected<kit::Answer, EngineError> run_drawingrecovery(Session& session, const kit::Params& p) {
    auto given = p.opt_text("action");
    if (!given) return std::unexpected(given.error());
    const std::string action = brivok_base::ascii::lower(given->value_or("list"));
    const bool open = action == "open";
    if (!open && action != "list" && action != "discard") return std::unexpected(p.bad(msg::unknown_action(action)));
    const auto list = listing();
    if (action == "list") return files(list);
    auto path = p.opt_text("path");
    if (!path) return std::unexpected(path.error());
    if (!*path) return std::unexpected(p.missing("path"));
    auto entry = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.path == **path; });
    if (entry == list.end()) return std::unexpected(p.bad(msg::not_recoverable(**path)));
    if (open) {
        auto r = recover_copy(session, entry->file, entry->drawing);
        if (!r) return std::unexpected(r.error());
        kit::Answer a = report_answer(r->report);
        a.set("index", r->index).set("uid", r->uid);
        return a;
    }
    // The engine installs no log: a copy that could not be deleted simply stays in the listing.
    (void)native::discard(entry->file);
    return files(listing());
}

}  // namespace

const kit::Register drawing_recovery_commands{
    kit::Command("drawingrecovery", "Drawing Recovery Manager...")
        .menu({"File", "Drawing Utilities", "Drawing Recovery Manager..."})
        .params(
            "{action?: list|open|discard (default list), path? (one of the listed files)} → {files: [{path, "
            "drawing, modified, bytes}]} | (open: as RECOVER)")
        .schema(kDrawingRecoveryParams)
        .run(&run_drawingrecovery),
};

}  // namespace brivok_engine::cmd::audit
