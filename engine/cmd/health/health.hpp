// The drawing-health commands: AUDIT checks the active drawing and keeps the repairs on request
// (audit.cpp), RECOVER reads a drawing (a file or base64 bytes), opens it as a new document and
// repairs it (recover.cpp), and DRAWINGRECOVERY lists, opens and discards the autosave copies a
// desktop host left behind (drawing_recovery.cpp). The checks and repairs are engine/audit/, the
// autosave folder rules engine/autosave/. This header holds what those files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "engine/audit/issue.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/command.hpp"
#include "engine/echo.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::audit {

// The echo of a result's message, line by line (engine/echo.hpp).
using brivok_engine::echo_message_text;
using brivok_engine::echo_result;

// A report as the commands answer it: {errors, fixed, issues: [{fix, handle?, kind, location,
// message}], message}, the members of `Report::to_json`.
kit::Answer report_answer(const brivok_engine::audit::Report& report);

// A drawing opened by RECOVER: its report, its document's index and uid.
struct Recovered {
    brivok_engine::audit::Report report;
    std::size_t index = 0;
    std::uint64_t uid = 0;
};
// RECOVER of a file as an unsaved copy titled `title`, as DRAWINGRECOVERY opens an autosave copy.
std::expected<Recovered, EngineError> recover_copy(Session& session, std::string_view path, std::string title);

}  // namespace brivok_engine::cmd::audit
