// The list functions of the command modules that have joined the table, in registration order
// (engine/cmd/modules.cpp). Each module's catalogue file beside this header defines its `specs`:
// only its rows, in table order, written with the command kit (engine/cmd/kit/rows.hpp).
#pragma once

#include <vector>

#include "engine/command.hpp"

namespace brivok_engine::sysvars {
struct TableVar;
}

namespace brivok_engine::cmd {

namespace file {
std::vector<CommandSpec> specs();                 //  1 file.cpp
std::vector<sysvars::TableVar> variables();      //    QNEWTEMPLATE, with `new`
}  // namespace file
namespace file::pgp {
std::vector<CommandSpec> specs();                 //  2 pgp.cpp
}
namespace edit {
std::vector<CommandSpec> specs();                 //  4 edit.cpp
}
namespace view {
std::vector<CommandSpec> specs();                 //  7 view.cpp
}
namespace draw {
std::vector<CommandSpec> specs();                 //  8 draw.cpp
}
namespace draw2 {
std::vector<CommandSpec> specs();                 //  9 draw2.cpp, ending with the rows of mline
namespace mline {
std::vector<CommandSpec> specs();
}
}  // namespace draw2
namespace file::compare {
std::vector<CommandSpec> specs();                 // 21 compare.cpp
}
namespace inquiry {
std::vector<CommandSpec> specs();                 // 26 inquiry.cpp
}
namespace options {
std::vector<CommandSpec> specs();                 // 28 options.cpp
}

}  // namespace brivok_engine::cmd
