// The command modules in registration order. This list is the one place where a module joins
// the command table; the order decides every listing and which record a lookup finds first, so a
// module takes its fixed position below when it lands:
//
//   1 file        2 file::pgp      3 audit        4 edit          5 qselect
//   6 selecttools 7 view           8 draw         9 draw2        10 annotate
//  11 annoscale  12 hatch         13 overkill    14 blocks       15 modify
//  16 draworder  17 array         18 modify2     19 groups       20 gripcmds
//  21 file::compare 22 layer      23 layout      24 exchange     25 props
//  26 inquiry    27 settings      28 options     29 utility      30 table
//  31 tolerance  32 constraints
//
// Where the commands live
// -----------------------
// catalogue/  one file per module above, holding only its rows in table order (catalogue.hpp
//             lists the modules' `specs`). A row names its command's run function and machine
//             factory; the catalogue file declares them.
// kit/        what every command uses: the row builder with the rows of commands not built yet
//             (rows.hpp), answers and plain-message refusals (answers.hpp), the select-then-act
//             phase (select_phase.hpp) and the curve helpers (curves.hpp).
// <concept>/  the command code, filed by what it does, one file per command with its variants
//             (draw/line.cpp, draw/point.cpp): draw, edit, file (with file/compare), health, inquiry,
//             settings, view, layout, exchange, modify, draworder, utility, dim (the annotate module) and hatch so far;
//             layer, block, xref, plot, table, constraint and grip join as their commands land. Each concept keeps its
//             texts in its msg.hpp; a concept header (file/file.hpp, view/view.hpp) holds what its
//             commands share. A namespace keeps its module's name (`draw2` rows run code in
//             draw/), so a namespace need not match its folder.
//
// A new command is one file in its concept folder (run function, machine and factory) and one
// row in its module's catalogue file; its tests go in the concept's tests/ folder.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/command.hpp"

namespace brivok_engine::cmd {

std::span<const Module> modules() {
    static const Module list[] = {
        {"file", &file::specs, &file::variables, nullptr},
        {"file::pgp", &file::pgp::specs, nullptr, nullptr},
        {"audit", &audit::specs, &audit::variables, nullptr},
        {"edit", &edit::specs, nullptr, nullptr},
        {"qselect", &qselect::specs, nullptr, nullptr},
        {"selecttools", &selecttools::specs, nullptr, nullptr},
        {"view", &view::specs, nullptr, &view::install},
        {"draw", &draw::specs, &draw::variables, nullptr},
        {"draw2", &draw2::specs, &draw2::variables, &draw2::install},
        {"annotate", &annotate::specs, nullptr, &annotate::install},
        {"annoscale", &annoscale::specs, &annoscale::variables, nullptr},
        {"hatch", &hatch::specs, &hatch::variables, &hatch::install},
        {"overkill", &overkill::specs, nullptr, nullptr},
        {"blocks", &blocks::specs, nullptr, &blocks::install},
        {"modify", &modify::specs, &modify::variables, nullptr},
        {"draworder", &draworder::specs, nullptr, nullptr},
        {"array", &array::specs, nullptr, &array::install},
        {"modify2", &modify2::specs, nullptr, nullptr},
        {"groups", &groups::specs, nullptr, &groups::install},
        {"gripcmds", &gripcmds::specs, nullptr, nullptr},
        {"file::compare", &file::compare::specs, nullptr, nullptr},
        {"layer", &layer::specs, nullptr, nullptr},
        {"layout", &layout::specs, nullptr, &layout::install},
        {"exchange", &exchange::specs, nullptr, nullptr},
        {"props", &props::specs, nullptr, nullptr},
        {"inquiry", &inquiry::specs, nullptr, nullptr},
        {"settings", &settings::specs, nullptr, nullptr},
        {"options", &options::specs, nullptr, nullptr},
        {"utility", &utility::specs, nullptr, nullptr},
        {"table", &tables::specs, nullptr, &tables::install},
        {"tolerance", &tolerance::specs, nullptr, &tolerance::install},
        {"constraints", &constraints::specs, nullptr, &constraints::install},
    };
    return list;
}

}  // namespace brivok_engine::cmd
