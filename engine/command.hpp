// The command table: one `CommandSpec` record per command, contributed by the command modules
// through their `specs` functions and assembled once per process in a fixed module order.
//
// Everything that names a command goes through the table: the session's JSON path (lookup by id),
// typed input (alias resolution, then lookup by id), and the catalogues of the front ends
// (`CommandSpec::info`). The module order decides the listing order and which record a lookup
// finds first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_sink.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {

class Session;
class Interactive;

// A command's JSON entry: the mutable session and the parameters, to a result or a failure.
using RunFn = std::expected<Json, EngineError> (*)(Session& session, const Json& params);

// How a command runs from JSON, whichever way it was written: a `RunFn`, or a typed run function
// the command kit holds in its own record of the command (engine/cmd/kit/command.hpp) and calls
// through `Invoke` with that record. Callers use it as a `RunFn` either way, so the session, the
// front ends and the commands that run other commands need not know which it is.
class RunEntry {
public:
    // Runs the command recorded at `command`: only the kit that stored the record reads it.
    using Invoke = std::expected<Json, EngineError> (*)(const void* command, Session& session,
                                                        const Json& params);

    constexpr RunEntry() = default;
    constexpr RunEntry(std::nullptr_t) {}                  // NOLINT: none, as for a pointer
    constexpr RunEntry(RunFn fn) : json_(fn) {}            // NOLINT: a RunFn is a run entry
    constexpr RunEntry(Invoke invoke, const void* command) : invoke_(invoke), command_(command) {}

    std::expected<Json, EngineError> operator()(Session& session, const Json& params) const;

    explicit operator bool() const { return json_ != nullptr || invoke_ != nullptr; }
    friend bool operator==(const RunEntry& entry, std::nullptr_t) { return !entry; }

    // The kit's record of a typed command, else null.
    const void* command() const { return command_; }

private:
    RunFn json_ = nullptr;
    Invoke invoke_ = nullptr;
    const void* command_ = nullptr;
};
// Availability: nothing when the command may run, else the reason.
using EnabledFn = std::optional<std::string> (*)(const Session& session);
// What a machine factory gives: the new machine, or why the command can't start.
using MachineResult = std::expected<std::unique_ptr<Interactive>, EngineError>;
// The factory of a command's interactive machine.
using MachineFn = MachineResult (*)(Session& session);

struct CommandInfo;

// One command. Its texts and functions are constants of the program; a record is never changed
// after the table is built.
struct CommandSpec {
    std::optional<std::string_view> shortcut;  // "Cmd+N", "F8"; absent for most commands
    std::string_view id;                       // lower case; variants "zoom.window", "-block"
    std::string_view label;                    // "Save As..."
    std::vector<std::string_view> menu;        // the menu path ending in the item; may be empty
    std::vector<std::string_view> aliases;     // lower case
    std::string_view params;                   // one line: JSON parameters and result
    MachineFn machine = nullptr;               // none: the command only runs from JSON
    EnabledFn enabled = nullptr;
    RunEntry run;
    // The command changes the drawing: after it the session refuses non-finite results and
    // records one undo step labelled with the label.
    bool undo = false;
    // The command may run while another command is suspended.
    bool transparent = false;
    // The command changes the space commands act in (the layout shown, the viewport edited
    // through): a typed command waiting for input ends first, as for an edit, since its points
    // belong to the space it began in.
    bool switches_space = false;
    // What the command does to the view an active layout viewport shows is a change of view, as
    // a zoom through it is: a run that changed nothing else records no undo step.
    bool moves_view = false;

    // The record as the catalogue shows it to this session.
    CommandInfo info(const Session& session) const;
};

// The catalogue view of one record as seen from one session.
struct CommandInfo {
    std::string id;
    std::string label;
    std::vector<std::string> menu;
    std::optional<std::string> shortcut;
    std::vector<std::string> aliases;
    std::string params;
    bool interactive = false;
    bool enabled = true;
    std::optional<std::string> disabled_reason;  // present exactly when not enabled

    // The record's fields with the availability answer `reason` (none: enabled).
    static CommandInfo of(const CommandSpec& spec, std::optional<std::string> reason);
};

// Members in declared order: id, label, menu, shortcut (null when none), aliases, params,
// interactive, enabled, disabledReason (left out when enabled). Turned into a `Json` value the
// members come out in ascending name order instead.
void serialize(brivok_base::json::Sink& sink, const CommandInfo& info);
Json to_json(const CommandInfo& info);

namespace sysvars {
struct TableVar;
}

namespace cmd {

// One command module's registration: its name (for messages and tests), the function that
// lists its records in the module's own order, optionally the table-backed system variables it
// contributes, and optionally the function that fills the session's registration points
// (engine/hooks.hpp) with the module's functions.
struct Module {
    std::string_view name;
    std::vector<CommandSpec> (*specs)() = nullptr;
    std::vector<sysvars::TableVar> (*variables)() = nullptr;
    void (*install)() = nullptr;
};

// The command modules in registration order (engine/cmd/modules.cpp). A module appears here once
// its issue has landed; positions keep the fixed order of the whole table.
std::span<const Module> modules();

// The loaded user aliases of the alias file: a lower-cased name to a command id.
using UserAliasFn = std::optional<std::string> (*)(std::string_view name);

// An assembled, immutable list of records with the two order-dependent lookups. The process
// table is one of these; tests assemble their own.
class CommandTable {
public:
    // Calls each module's `specs` in order and appends its records.
    static CommandTable assemble(std::span<const Module> modules);

    std::span<const CommandSpec> specs() const { return specs_; }
    // The first record whose id equals the name with its ASCII letters lower-cased.
    const CommandSpec* find(std::string_view name) const;
    // A typed name to a command id: lower-cased; an id stays itself; else a user alias; else
    // the first record holding the text among its aliases (ASCII case ignored); else the
    // lower-cased text unchanged.
    std::string resolve_alias(std::string_view typed, UserAliasFn user_alias) const;

private:
    std::vector<CommandSpec> specs_;
};

// The process table, built from `modules()` by the first caller from any thread; the modules'
// `install` functions run first, once.
const CommandTable& table();
std::span<const CommandSpec> command_specs();
const CommandSpec* find_command(std::string_view name);
// With the user aliases of the loaded alias file.
std::string resolve_alias(std::string_view typed);

// The three common availability checks.
std::optional<std::string> always(const Session& session);
// "no drawing open" without an active document.
std::optional<std::string> has_doc(const Session& session);
// "no drawing open" without a document, "nothing selected" with an empty selection.
std::optional<std::string> has_selection(const Session& session);

// `EngineError::bad_params` with copies of both texts.
EngineError bad(std::string_view id, std::string_view message);

}  // namespace cmd

}  // namespace brivok_engine
