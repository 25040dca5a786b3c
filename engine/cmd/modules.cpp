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
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw2/draw2.hpp"
#include "engine/cmd/edit/undo.hpp"
#include "engine/cmd/file/compare/compare.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/pgp.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"
#include "engine/cmd/options/options.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/command.hpp"

namespace brivok_engine::cmd {

std::span<const Module> modules() {
    static const Module list[] = {
        {"file", &file::specs, &file::variables, nullptr},
        {"file::pgp", &file::pgp::specs, nullptr, nullptr},
        {"edit", &edit::specs, nullptr, nullptr},
        {"view", &view::specs, nullptr, nullptr},
        {"draw", &draw::specs, nullptr, nullptr},
        {"draw2", &draw2::specs, nullptr, nullptr},
        {"file::compare", &file::compare::specs, nullptr, nullptr},
        {"inquiry", &inquiry::specs, nullptr, nullptr},
        {"options", &options::specs, nullptr, nullptr},
    };
    return list;
}

}  // namespace brivok_engine::cmd
