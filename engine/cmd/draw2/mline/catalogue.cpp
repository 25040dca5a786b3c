// The catalogue rows of the multiline commands.
#include "engine/cmd/draw/pending.hpp"
#include "engine/cmd/draw2/mline/mline.hpp"

namespace brivok_engine::cmd::draw2::mline {

std::vector<CommandSpec> specs() {
    using draw::pending::row;
    std::vector<CommandSpec> out;
    out.reserve(3);
    out.push_back(row<"mline">("Multiline", {"Draw", "Multiline"}, {"ml"},
                               "{points, scale?, justification?: top|zero|bottom, style?, closed?} → {handle}"));
    out.push_back(row<"mlstyle">(
        "Multiline Style...", {"Format", "Multiline Style..."}, {},
        "{} → styles | {name, description?, elements?: [{offset, color?, linetype?}], fill?: color|false, "
        "joints?, startCaps?/endCaps?: {line?, outerArc?, innerArcs?, angle? (degrees)}, copyFrom?, current? "
        "(default true)} | {delete: name} | {name, rename: newName}",
        false));
    out.push_back(row<"mledit">("Multiline...", {"Modify", "Object", "Multiline..."}, {"-mledit"},
                                "{tool: cc|oc|mc|ct|ot|cj, first, p1, second, p2} | {tool: av|dv, handle, point} | "
                                "{tool: cs|ca|wa, handle, p1, p2} (handles of multilines; points pick segments and "
                                "sides)"));
    return out;
}

EngineError other(std::string_view text) { return EngineError::message(std::string(text)); }

}  // namespace brivok_engine::cmd::draw2::mline
