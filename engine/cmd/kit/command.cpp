/*
 * Collects command records in a process-wide registry and turns them into rows for the command
 * table. The chained setters fill a record, a Register object copies the finished records and
 * registers their addresses, and rows picks them out by id. A row carries a pointer back to its
 * record, through which invoke later wraps the JSON parameters in Params, calls the typed function
 * and unwraps its answer. Records must therefore stay in place for as long as a row or the
 * registry refers to them.
 */
#include "engine/cmd/kit/command.hpp"

#include <utility>

#include "doc/json.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

Command::Command(std::string_view id, std::string_view label, Defaults defaults) {
    row_.id = id;
    row_.label = label;
    row_.enabled = defaults.enabled;
    row_.undo = defaults.undo;
    row_.transparent = defaults.transparent;
}

Command& Command::shortcut(std::string_view key) {
    row_.shortcut = key;
    return *this;
}

Command& Command::menu(std::vector<std::string_view> path) {
    row_.menu = std::move(path);
    return *this;
}

Command& Command::aliases(std::vector<std::string_view> names) {
    row_.aliases = std::move(names);
    return *this;
}

Command& Command::params(std::string_view text) {
    row_.params = text;
    return *this;
}

Command& Command::schema(std::span<const Param> entries) {
    schema_ = entries;
    return *this;
}

Command& Command::machine(MachineFn factory) {
    row_.machine = factory;
    return *this;
}

Command& Command::enabled(EnabledFn check) {
    row_.enabled = check;
    return *this;
}

Command& Command::run(Run fn) {
    run_ = fn;
    return *this;
}

Command& Command::undo(bool on) {
    row_.undo = on;
    return *this;
}

Command& Command::transparent(bool on) {
    row_.transparent = on;
    return *this;
}

Command& Command::switches_space(bool on) {
    row_.switches_space = on;
    return *this;
}

Command& Command::moves_view(bool on) {
    row_.moves_view = on;
    return *this;
}

CommandSpec Command::row() const {
    CommandSpec spec = row_;
    // Without a typed function the row keeps its run entry unset, so invoke is never bound to a
    // record whose run function is null.
    if (run_ != nullptr) spec.run = RunEntry(&invoke, this);
    return spec;
}

// The refusal is both returned and kept in refused_, because Register drops the result and nobody
// could report it during static initialisation.
std::expected<void, std::string> Registry::add(const Command& command) {
    if (find(command.id()) != nullptr) {
        std::string refusal = msg::registered_twice(command.id());
        refused_.push_back(refusal);
        return std::unexpected(std::move(refusal));
    }
    list_.push_back(&command);
    return {};
}

const Command* Registry::find(std::string_view id) const {
    for (const Command* c : list_) {
        // Ids are compared exactly, case included.
        if (c->id() == id) return c;
    }
    return nullptr;
}

Registry& registry() {
    // Built on first use, so that registrations from any file's static initialisation find it.
    static Registry r;
    return r;
}

// The records are copied into the deque first and registered from there; the elements of the
// initializer list are gone once the constructor's call ends, so their addresses could not be
// kept.
Register::Register(std::initializer_list<Command> commands) : commands_(commands) {
    for (const Command& c : commands_) (void)registry().add(c);
}

// Call this after the registrations have run: an id registered later is missing from the result
// and is noted as a refusal.
std::vector<CommandSpec> rows(std::initializer_list<std::string_view> ids) {
    std::vector<CommandSpec> out;
    out.reserve(ids.size());
    for (std::string_view id : ids) {
        if (const Command* c = registry().find(id)) {
            out.push_back(c->row());
        } else {
            registry().note_refusal(msg::not_registered(id));
        }
    }
    return out;
}

std::expected<Json, EngineError> invoke(const void* record, Session& session, const Json& params) {
    // The untyped pointer is the `this` that Command::row bound, so the cast back to Command is
    // exact.
    const auto& command = *static_cast<const Command*>(record);
    const Params p(command.id(), command.schema_entries(), params, session);
    auto answer = command.run_fn()(session, p);
    if (!answer) return std::unexpected(std::move(answer.error()));
    return std::move(*answer).take();
}

}  // namespace brivok_engine::cmd::kit
