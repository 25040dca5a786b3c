#include "engine/cmd/kit/row_again.hpp"

#include <functional>
#include <set>
#include <string>

#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::kit {

namespace {

// Ids, not rows: the table may be built more than once.
std::set<std::string, std::less<>>& again_ids() {
    static std::set<std::string, std::less<>> ids;
    return ids;
}

}  // namespace

std::vector<CommandSpec> row_again(std::string_view id, std::string_view params) {
    std::vector<CommandSpec> out = rows({id});
    if (!out.empty()) again_ids().emplace(id);
    for (CommandSpec& row : out) {
        row.params = params;
        row.machine = nullptr;
    }
    return out;
}

std::size_t rows_again(std::string_view id) {
    return again_ids().count(id);
}

}  // namespace brivok_engine::cmd::kit
