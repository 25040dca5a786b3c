// COPY: copies of the objects, once or several times along one displacement. Its typed face is
// the select-then-act machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "doc/drawing.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/internal.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/select_then.hpp"
#include "engine/cmd/modify/transform.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify {

namespace {

// More passes than this are never made, whatever "count" asks.
constexpr double kMaxCopies = 10000;

// "count" is read as a number so that a whole real (2.0) counts as a whole number.
constexpr kit::Param kCopyParams[] = {
    kit::handles(),
    kit::point("delta"),
    kit::point("from"),
    kit::point("to").required(),
    kit::number("count").described("a whole number from 0 to 10000"),
};

// "count": absent, null or 0 is 1; a whole number up to the pass limit is taken as it is; any other
// value (negative, fractional, too large, not a number) is refused rather than read as 1 or cut.
std::expected<std::uint64_t, EngineError> copy_count(const kit::Params& p) {
    auto n = p.opt_number("count");
    if (!n) return std::unexpected(n.error());
    if (!*n) return 1;
    const double c = **n;
    if (c < 0 || c > kMaxCopies || std::floor(c) != c) return std::unexpected(p.refuse("count"));
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(c), 1);
}

// {handles?, delta | from, to, count?} -> {"handles": [...]}: all copies of the first
// displacement in target order, then those of the second, and so on. Each distinct target is
// copied once per displacement, and a call whose copies would number more than MAXARRAY is refused
// before anything is made (a long "handles" list of repeats with a large count would otherwise ask
// for billions of entities).
std::expected<kit::Answer, EngineError> run_copy(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto d = internal::displacement(p, true);
    if (!d) return std::unexpected(d.error());
    const auto counted = copy_count(p);
    if (!counted) return std::unexpected(counted.error());
    const std::uint64_t count = *counted;
    const std::vector<Handle> sources = unique_handles(*targets);

    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    std::uint64_t found = 0;
    for (Handle h : sources) found += (*drawing)->space_of(h) ? 1 : 0;
    // A viewport copied without its boundary brings a copy of the boundary.
    found += kit::boundaries_copied_along(**drawing, sources);
    drawing->reset();
    const std::uint64_t limit = session.settings().maxarray;
    // count is at most 10000 and found at most the length of a JSON array: no overflow.
    if (found * count > limit) return std::unexpected(kit::message(kit::msg::array_limit(found * count, limit)));

    std::vector<Handle> made;
    made.reserve(static_cast<std::size_t>(found * count));
    for (std::uint64_t n = 1; n <= count; ++n) {
        const double k = static_cast<double>(n);
        auto copies = transform_entities(session, sources, brivok_geom::Mat3::translation(*d * k), true);
        if (!copies) return std::unexpected(copies.error());
        made.insert(made.end(), copies->begin(), copies->end());
    }
    return kit::Answer::added(made);
}

MachineResult copy_machine(Session&) { return std::make_unique<SelectThen>(ModifyOp::Copy); }

}  // namespace

const kit::Register copy_commands{
    kit::Command("copy", "Copy", kRowDefaults)
        .menu({"Modify", "Copy"})
        .aliases({"co", "cp"})
        .params("{handles?, delta: [dx,dy] | from,to, count?: n}")
        .schema(kCopyParams)
        .machine(&copy_machine)
        .run(&run_copy),
};

}  // namespace brivok_engine::cmd::modify
