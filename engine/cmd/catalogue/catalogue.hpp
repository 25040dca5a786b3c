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

// 1: file.cpp, and the module's table-backed variable QNEWTEMPLATE (kept with `new`).
namespace file {
std::vector<CommandSpec> specs();
std::vector<sysvars::TableVar> variables();
}  // namespace file

// 2: pgp.cpp
namespace file::pgp {
std::vector<CommandSpec> specs();
}

// 3: audit.cpp, and the module's table-backed variables SAVETIME and SAVEFILEPATH (kept with
// `drawingrecovery`).
namespace audit {
std::vector<CommandSpec> specs();
std::vector<sysvars::TableVar> variables();
}  // namespace audit

// 4: edit.cpp
namespace edit {
std::vector<CommandSpec> specs();
}

// 5: qselect.cpp
namespace qselect {
std::vector<CommandSpec> specs();
}

// 6: selecttools.cpp
namespace selecttools {
std::vector<CommandSpec> specs();
}

// 7: view.cpp
namespace view {
std::vector<CommandSpec> specs();
void install();
}

// 8: draw.cpp, and the module's table-backed variable CIRCLERAD (kept with `circle`).
namespace draw {
std::vector<CommandSpec> specs();
std::vector<sysvars::TableVar> variables();
}  // namespace draw

// 9: draw2.cpp, and the module's table-backed variables REVCLOUDARCLEN and WIPEOUTFRAME (kept
// with `revcloud` and `wipeout`); its list ends with the rows of the multiline commands. Its
// install gives EXPLODE the multiline explosion.
namespace draw2 {
std::vector<CommandSpec> specs();
std::vector<sysvars::TableVar> variables();
void install();
namespace mline {
std::vector<CommandSpec> specs();
}
}  // namespace draw2

// 10: annotate.cpp; its list ends with the rows of the dimension edit module. Its install puts the
// associative update into the after-command hooks.
namespace annotate {
std::vector<CommandSpec> specs();
void install();
namespace dimedit {
std::vector<CommandSpec> specs();
}
}  // namespace annotate

// 11: annoscale.cpp, and the module's table-backed variable CANNOSCALE (set through the current
// annotation scale, so that only listed scales are taken).
namespace annoscale {
std::vector<CommandSpec> specs();
std::vector<sysvars::TableVar> variables();
}  // namespace annoscale

// 12: hatch.cpp, the module's table-backed variable HPNAME, and its install (the associative
// hatch step).
namespace hatch {
std::vector<CommandSpec> specs();
std::vector<sysvars::TableVar> variables();
void install();
}  // namespace hatch

// 13: overkill.cpp
namespace overkill {
std::vector<CommandSpec> specs();
}

// 14: blocks.cpp; its list ends with the rows of the external-reference commands. Its install
// loads the xrefs of every drawing opened.
namespace blocks {
std::vector<CommandSpec> specs();
void install();
}  // namespace blocks

// 15: modify.cpp, and the module's table-backed variables TRIMEXTENDMODE, PROJMODE and EDGEMODE
// (kept with the TRIM and EXTEND machine).
namespace modify {
std::vector<CommandSpec> specs();
std::vector<sysvars::TableVar> variables();
}

// 16: draworder.cpp
namespace draworder {
std::vector<CommandSpec> specs();
}

// 17: array.cpp, and the module's install (the array slot of EXPLODE).
namespace array {
std::vector<CommandSpec> specs();
void install();
}  // namespace array

// 18: modify2.cpp
namespace modify2 {
std::vector<CommandSpec> specs();
}

// 19: groups.cpp, and the registration of the group upkeep and the selection expansion.
namespace groups {
std::vector<CommandSpec> specs();
void install();
}  // namespace groups

// 20: gripcmds.cpp
namespace gripcmds {
std::vector<CommandSpec> specs();
}

// 21: compare.cpp
namespace file::compare {
std::vector<CommandSpec> specs();
}

// 22: layer.cpp
namespace layer {
std::vector<CommandSpec> specs();
}

// 23: layout.cpp
namespace layout {
std::vector<CommandSpec> specs();
void install();
}  // namespace layout

// 24: exchange.cpp
namespace exchange {
std::vector<CommandSpec> specs();
}

// 25: props.cpp
namespace props {
std::vector<CommandSpec> specs();
}

// 26: inquiry.cpp
namespace inquiry {
std::vector<CommandSpec> specs();
}

// 27: settings.cpp
namespace settings {
std::vector<CommandSpec> specs();
}

// 28: options.cpp
namespace options {
std::vector<CommandSpec> specs();
}

// 29: utility.cpp
namespace utility {
std::vector<CommandSpec> specs();
}

// 30: table.cpp; its list ends with the rows of the cell module and then of the break module.
// (The module's namespace is `tables`: `cmd::table` is the process command table.)
namespace tables {
std::vector<CommandSpec> specs();
void install();
namespace cells {
std::vector<CommandSpec> specs();
}
namespace breaks {
std::vector<CommandSpec> specs();
}
}  // namespace tables

// 31: tolerance.cpp, and the module's install (the tolerance-frame slot of EXPLODE).
namespace tolerance {
std::vector<CommandSpec> specs();
void install();
}  // namespace tolerance

// 32: constraints.cpp, and the registration of the after-command constraint upkeep.
namespace constraints {
std::vector<CommandSpec> specs();
void install();
}  // namespace constraints

}  // namespace brivok_engine::cmd
