// OSNAP: the running object snap modes, by name or as the OSMODE bits, and their off bit.
#include <vector>

#include "base/ascii.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/text_list.hpp"
#include "engine/cmd/settings/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::settings {

namespace {

// The running object snap modes in table order: display name, bit, three-letter key.
struct SnapMode {
    std::string_view name;
    std::uint32_t bit;
    std::string_view key;
};
inline constexpr std::uint32_t kSnapsOff = 16384;
inline constexpr SnapMode kSnapModes[] = {
    {"Endpoint", 1, "end"},       {"Midpoint", 2, "mid"},         {"Center", 4, "cen"},
    {"Geometric Center", 1024, "gce"}, {"Node", 8, "nod"},        {"Quadrant", 16, "qua"},
    {"Intersection", 32, "int"},  {"Extension", 4096, "ext"},     {"Insertion", 64, "ins"},
    {"Perpendicular", 128, "per"}, {"Tangent", 256, "tan"},       {"Nearest", 512, "nea"},
    {"Apparent Intersection", 2048, "app"}, {"Parallel", 8192, "par"},
};

constexpr kit::Param kOsnapParams[] = {
    kit::boolean("on"),
    kit::value("modes").described("[\"end\",\"mid\",...]"),
    kit::integer("osmode", 0),
};

// {on?: bool, modes?: [...] | osmode?: n} -> {"on", "osmode", "modes", "message"}. The modes
// are matched by their first three letters; OSMODE keeps its 15 bits. Given neither, `on` sets
// the off bit, and without it the off bit flips.
std::expected<kit::Answer, EngineError> run_osnap(Session& session, const kit::Params& p) {
    auto given = p.opt_integer("osmode");
    if (!given) return std::unexpected(given.error());
    auto modes = kit::opt_text_list(p, "modes");
    if (!modes) return std::unexpected(modes.error());
    auto on = p.opt_boolean("on");
    if (!on) return std::unexpected(on.error());
    std::uint32_t& osmode = session.settings().osmode;
    if (*given) osmode = static_cast<std::uint32_t>(static_cast<std::uint64_t>(**given) & 32767u);
    if (*modes) {
        std::uint32_t bits = 0;
        for (const std::string& m : **modes) {
            const std::string word = brivok_base::ascii::lower(m);
            if (word.size() < 3) continue;
            for (const SnapMode& row : kSnapModes) {
                if (word.compare(0, 3, row.key) == 0) bits |= row.bit;
            }
        }
        osmode = bits;
    }
    if (!*given && !*modes) {
        if (*on) {
            osmode = **on ? osmode & ~kSnapsOff : osmode | kSnapsOff;
        } else {
            osmode ^= kSnapsOff;
        }
    }
    session.touch();
    const bool now_on = (osmode & kSnapsOff) == 0;
    std::vector<std::string> names;
    for (const SnapMode& row : kSnapModes) {
        if ((osmode & row.bit) != 0) names.emplace_back(row.name);
    }
    kit::Answer a = kit::Answer::object();
    a.set("on", now_on).set("osmode", osmode).set("modes", std::span<const std::string>(names));
    a.set("message", msg::toggled("Osnap", now_on));
    return a;
}

}  // namespace

const kit::Register osnap_commands{
    kit::Command("osnap", "Object Snap", {.transparent = true})
        .shortcut("F3")
        .aliases({"os", "ddosnap"})
        .params("{on?: bool, modes?: [\"end\",\"mid\",...] | osmode?: n}")
        .schema(kOsnapParams)
        .run(&run_osnap),
};

}  // namespace brivok_engine::cmd::settings
