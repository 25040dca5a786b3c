// PURGE: what a drawing defines but does not use (blocks, groups, layers, linetypes, text,
// dimension, multileader and table styles), and worthless objects (zero-length geometry, empty
// text). Candidates are only read here; deleting goes through each table's own delete where one
// exists (layers, text styles), so their checks apply.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::purge {

enum class Kind : std::uint8_t {
    Blocks, Dimstyles, Groups, Layers, Linetypes, Mleaderstyles, Tablestyles, Textstyles,
    ZeroLength, EmptyText, Other, All,
};

std::string_view key_of(Kind kind);
std::string_view label_of(Kind kind);

struct TypeRow {
    std::string_view keyword;
    std::vector<std::string_view> aliases;
    Kind kind;
};
std::span<const TypeRow> types();

// ASCII letters and digits only, lower-cased.
std::string norm(std::string_view text);
// The matching row's keyword and kind.
std::optional<std::pair<std::string_view, Kind>> kind_of(std::string_view text);

// Bounds of one computation. Beyond them a kind is not purged at all rather than guessed at.
inline constexpr std::uint64_t kMaxEntities = 5'000'000;
inline constexpr std::size_t kMaxBlockNames = 100'000;
inline constexpr std::size_t kMaxPatterns = 1000;

// The unused items of a named kind; none when the drawing is beyond the bounds for that kind.
std::optional<std::vector<std::string>> candidates(const brivok_doc::Drawing& drawing, Kind kind);
// The candidates whose names match one of the comma-separated patterns.
std::optional<std::vector<std::string>> matching(const brivok_doc::Drawing& drawing, Kind kind,
                                                 std::string_view names);
// The blocks that refer to each of some blocks (a reference, a dimension's block, an arrowhead
// override). An unused block is used only inside other unused blocks, and the block candidates
// come users first: one whose user stays in the drawing stays too, or the user would lose
// its contents; otherwise a whole unused chain goes in one purge.
class BlockUsers {
public:
    BlockUsers() = default;
    BlockUsers(const brivok_doc::Drawing& drawing, std::span<const std::string> names);
    std::span<const std::string> of(std::string_view name) const;
    // The ASCII-lower-cased names among `going` that can go together: every block still defined
    // that refers to one of them goes as well. Blocks that refer to each other in a ring go
    // together unless something outside keeps one of them.
    std::unordered_set<std::string> deletable(const brivok_doc::Drawing& drawing,
                                              std::span<const std::string> going) const;

private:
    // The keys of the referring blocks, by the ASCII-lower-cased name referred to.
    std::unordered_map<std::string, std::vector<std::string>> users_;
};

// Zero-length geometry or empty text of model space and the layouts.
std::vector<Handle> degenerate(const brivok_doc::Drawing& drawing, Kind kind);

struct Report {
    std::vector<std::string> lines;
    std::map<std::string, std::vector<std::string>> purged;  // by kind key, in purge order
    void add(Kind kind, std::string_view name);
    void summary(Kind kind);
    // "Too many objects to check for unused {label}s; none purged."
    void too_large(Kind kind);
    std::size_t count(Kind kind) const;
};

// The eight named kinds in the order All purges them.
std::span<const Kind> all_kinds();

std::expected<bool, EngineError> purge_one(Session& session, Kind kind, std::string_view name);
std::expected<void, EngineError> purge_kind(Session& session, Kind kind, std::string_view names, Report& report);

MachineResult purge_machine(Session& session);

}  // namespace brivok_engine::cmd::purge
