// A command as declared beside its code: its catalogue row (id, label, menu path, aliases,
// shortcut, flags and the row's parameter text), its parameter schema, its typed run function and
// its machine factory, in one `Command` record. A command's file registers its records with a
// `Register` object; the registry refuses an id registered twice, and a module's catalogue file
// (engine/cmd/catalogue/) puts the registered rows into the table in the order of its id list.
//
// A typed run function takes the call's parameters through `Params` (engine/cmd/kit/params.hpp)
// and gives an `Answer` (engine/cmd/kit/answer.hpp), so that a command's source needs neither
// the JSON header nor the command table's internals; the table runs it through the same entry as
// a function on JSON (`RunEntry`, engine/command.hpp).
#pragma once

#include <deque>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/params.hpp"

namespace brivok_engine::cmd::kit {

// A typed run function.
using Run = std::expected<Answer, EngineError> (*)(Session& session, const Params& params);

// The fields the commands of one file share unless a command sets its own.
struct Defaults {
    EnabledFn enabled = &always;
    bool undo = false;
    bool transparent = false;
};

class Command {
public:
    Command(std::string_view id, std::string_view label, Defaults defaults = {});

    Command& shortcut(std::string_view key);
    Command& menu(std::vector<std::string_view> path);
    Command& aliases(std::vector<std::string_view> names);
    // The row's one-line text of the JSON parameters and result, as the catalogue shows it.
    Command& params(std::string_view text);
    // The parameters the run function reads (see `Params`); a constant array that outlives the
    // record.
    Command& schema(std::span<const Param> entries);
    Command& machine(MachineFn factory);
    Command& enabled(EnabledFn check);
    Command& run(Run fn);
    Command& undo(bool on = true);
    Command& transparent(bool on = true);
    Command& switches_space(bool on = true);
    Command& moves_view(bool on = true);

    std::string_view id() const { return row_.id; }
    std::string_view params_text() const { return row_.params; }
    std::span<const Param> schema_entries() const { return schema_; }
    Run run_fn() const { return run_; }
    // The row the command table holds: its run entry calls this record, which must stay where it
    // is (registered records do).
    CommandSpec row() const;

private:
    CommandSpec row_;
    std::span<const Param> schema_;
    Run run_ = nullptr;
};

// The process registry of declared commands, filled by `Register` objects as the program starts.
class Registry {
public:
    // Keeps the record (its address is kept: the record must stay where it is); an id already
    // registered is refused and the first record stays.
    std::expected<void, std::string> add(const Command& command);
    const Command* find(std::string_view id) const;
    std::span<const Command* const> all() const { return list_; }
    // The texts of the registrations refused so far.
    std::span<const std::string> refused() const { return refused_; }
    void note_refusal(std::string text) { refused_.push_back(std::move(text)); }

private:
    std::vector<const Command*> list_;
    std::vector<std::string> refused_;
};

// The process registry.
Registry& registry();

// The registration of one source file's commands: a namespace-scope constant of the file, named
// after the file (unity batches join a folder's files), that holds the records.
class Register {
public:
    Register(std::initializer_list<Command> commands);
    Register(const Register&) = delete;
    Register& operator=(const Register&) = delete;

private:
    std::deque<Command> commands_;
};

// The rows of the registered commands with these ids, in this order: a module's catalogue.
// An id no file registered is left out and noted among the registry's refusals.
std::vector<CommandSpec> rows(std::initializer_list<std::string_view> ids);

// Runs a registered record's typed run function on JSON parameters: the run entry's `Invoke`.
std::expected<Json, EngineError> invoke(const void* command, Session& session, const Json& params);

}  // namespace brivok_engine::cmd::kit
