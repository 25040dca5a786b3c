// Headless: the back end that serves the method vocabulary (mcp/backend.hpp) from an engine
// session inside the process. The session starts with one new imperial drawing as its active
// document and lives as long as the back end, so successive calls act on the same drawings,
// undo history and running interactive command.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/backend.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_mcp {

class Headless final : public Backend {
public:
    // A fresh session with one new imperial drawing.
    Headless();
    explicit Headless(brivok_engine::Session session);
    ~Headless() override;
    Headless(Headless&&) noexcept;
    Headless& operator=(Headless&&) noexcept;

    std::expected<Json, std::string> call(std::string_view method, Json params) override;
    bool has_ui() const override { return false; }
    std::string describe() const override;

    brivok_engine::Session& session() { return *session_; }

private:
    // How many lines the session's output held before a call, to tell the lines it added.
    struct Mark {
        std::size_t lines = 0;
    };
    Mark mark();
    std::vector<std::string> added_since(const Mark& mark) const;
    // The "cmdline.input" and "cmdline.key" result after an entry that may have failed.
    Json entry_result(const Mark& mark, const std::string* error);

    std::unique_ptr<brivok_engine::Session> session_;
};

namespace backend {

// The command-line state object of a session: "prompt", "running" (the running interactive
// command's name or null), "keywords" and "accept" of its current prompt (an empty array and
// null when none runs), "buffer" (""), "history" (the last 20 output lines) and
// "historyExpanded" (false).
Json state(const brivok_engine::Session& session);

// The number of output lines "history" shows.
inline constexpr std::size_t kHistoryLines = 20;

}  // namespace backend

}  // namespace brivok_mcp
