#include "mcp/headless.hpp"

#include <algorithm>
#include <utility>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/session.hpp"
#include "mcp/error.hpp"
#include "mcp/internal/json.hpp"
#include "mcp/internal/render.hpp"

namespace brivok_mcp {

using brivok_engine::Session;

Backend::~Backend() = default;

namespace {

using internal::member;

// A text member, or the empty text when it is absent or not a text.
std::string text_member(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::expected<Json, std::string> execute(Session& session, std::string_view id, const Json& params) {
    auto r = session.execute(id, params);
    if (!r) return std::unexpected(r.error().text());
    return std::move(*r);
}

bool is_escape(const Json* key) {
    if (!key || !key->is_string()) return false;
    const auto& k = key->get_ref<const std::string&>();
    return brivok_base::ascii::iequals(k, "esc") || brivok_base::ascii::iequals(k, "escape");
}

}  // namespace

namespace backend {

Json state(const Session& session) {
    Json st = Json::object();
    st["prompt"] = session.prompt_text();
    if (const auto* machine = session.running_machine()) {
        const brivok_engine::Prompt prompt = session.active_prompt();
        st["running"] = machine->name();
        st["keywords"] = prompt.keywords;
        st["accept"] = brivok_doc::json::to_value(prompt.accept);
    } else {
        st["running"] = nullptr;
        st["keywords"] = Json::array();
        st["accept"] = nullptr;
    }
    st["buffer"] = "";
    const auto& out = session.output();
    const std::size_t from = out.size() > kHistoryLines ? out.size() - kHistoryLines : 0;
    st["history"] = std::vector<std::string>(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    st["historyExpanded"] = false;
    return st;
}

}  // namespace backend

Headless::Headless() : session_(std::make_unique<Session>(Session::create())) {}
Headless::Headless(Session session) : session_(std::make_unique<Session>(std::move(session))) {}
Headless::~Headless() = default;
Headless::Headless(Headless&&) noexcept = default;
Headless& Headless::operator=(Headless&&) noexcept = default;

std::string Headless::describe() const { return std::string(msg::kHeadless); }

// The session keeps every line until it is taken. Nothing but "history" reads old lines, so
// before each call the session is left with only the last 20, and the call's own lines are
// those after them, however many it echoes.
Headless::Mark Headless::mark() {
    if (session_->output().size() > backend::kHistoryLines) {
        auto lines = session_->take_output();
        for (auto it = lines.end() - static_cast<std::ptrdiff_t>(backend::kHistoryLines); it != lines.end(); ++it) {
            session_->echo(std::move(*it));
        }
    }
    return Mark{session_->output().size()};
}

std::vector<std::string> Headless::added_since(const Mark& mark) const {
    const auto& out = session_->output();
    const std::size_t from = std::min(mark.lines, out.size());
    return std::vector<std::string>(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}

Json Headless::entry_result(const Mark& mark, const std::string* error) {
    Json result = backend::state(*session_);
    result["output"] = added_since(mark);
    if (error) result["error"] = *error;
    return result;
}

std::expected<Json, std::string> Headless::call(std::string_view method, Json params) {
    Session& s = *session_;
    // Every call, a JSON command's echoes too: the session's lines stay bounded between calls.
    const Mark m = mark();
    if (method == "cmdline.input" || method == "cmdline.key") {
        std::expected<void, brivok_engine::EngineError> r;
        if (method == "cmdline.input") {
            r = s.type_line(text_member(params, "text"));
        } else if (is_escape(member(params, "key"))) {
            s.cancel();
        } else {
            r = s.input(brivok_engine::Input::enter());
        }
        if (!r) {
            const std::string error = r.error().text();
            s.echo(error);
            return entry_result(m, &error);
        }
        // Refused by the prompt, or undone at the command's end: echoed already, still a failure.
        if (const auto& refusal = s.refusal()) {
            const std::string error = *refusal;
            return entry_result(m, &error);
        }
        return entry_result(m, nullptr);
    }
    if (method == "cmdline.script") {
        auto r = s.script(text_member(params, "text"));
        if (!r) return std::unexpected(r.error().text());
        return Json{{"output", added_since(m)}, {"state", backend::state(s)}};
    }
    if (method == "cmdline.state") return backend::state(s);
    if (method == "engine.execute" || method == "command") {
        const Json* command = member(params, "command");
        if (!command || !command->is_string()) return std::unexpected(std::string(msg::kMissingCommand));
        const Json* inner = member(params, "params");
        const Json args = inner && !inner->is_null() ? *inner : Json::object();
        return execute(s, command->get_ref<const std::string&>(), args);
    }
    if (method == "engine.commands") {
        Json list = Json::array();
        for (const auto& spec : s.commands().specs()) list.push_back(brivok_engine::to_json(spec.info(s)));
        return list;
    }
    if (method == "drawing.inspect" || method == "document.inspect") return execute(s, "drawing.inspect", params);
    if (method == "app.open") {
        const Json* path = member(params, "path");
        if (!path || !path->is_string()) return std::unexpected(std::string(msg::kMissingPath));
        return execute(s, "open", Json{{"path", *path}});
    }
    if (method == "app.save") {
        const bool has_path = params.is_object() && params.contains("path");
        return execute(s, has_path ? "saveas" : "qsave", params);
    }
    if (method == "ui.render") return internal::render(s, params);
    if (method == "ui.screenshot") return std::unexpected(std::string(msg::kNoUi));
    return std::unexpected(msg::unknown_method(method));
}

}  // namespace brivok_mcp
