// CONSTRAINTSETTINGS: the drawing's parametric settings, each given one clamped to its range;
// answered whole.
#include <algorithm>
#include <cmath>
#include <memory>

#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/fields.hpp"
#include "engine/cmd/constraint/refs.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

using brivok_doc::constraint::Parametric;
using brivok_doc::constraint::ParametricSettings;

constexpr double kMaxDistanceTolerance = 1e6;
constexpr double kMaxAngleTolerance = 45.0;
// Must stay within 255, because the clamped value is narrowed to an 8-bit integer below.
constexpr double kMaxTransparency = 90.0;
constexpr std::size_t kMaxAutoTypes = 32;

// `autoTypes` keeps its reading of the known kind names an array holds (fields.cpp).
constexpr kit::Param kSettingsParams[] = {
    kit::boolean("infer"),
    kit::number("distanceTolerance"),
    kit::number("angleTolerance"),
    kit::value("autoTypes").described("names"),
    kit::boolean("barsVisible"),
    kit::number("barTransparency"),
    kit::boolean("dimsVisible"),
};

// Collects the changes in next and returns on the first bad value, so a call with one wrong
// setting changes none of them. The drawing is replaced at the end, in one step.
std::expected<kit::Answer, EngineError> run_constraintsettings(Session& session, const kit::Params& p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    // A drawing without parametric data reads as the default settings. Just asking does not create
    // the data unless clamping changes a value.
    const ParametricSettings current = drawing.parametric ? drawing.parametric->settings : ParametricSettings{};
    ParametricSettings next = current;
    // Stored tolerances are clamped even when not given, while current keeps the raw ones. A
    // stored angle tolerance of 60 therefore becomes 45, differs from current, and is written back
    // by a call with no parameters.
    next.distanceTolerance = std::clamp(next.distanceTolerance, 0.0, kMaxDistanceTolerance);
    next.angleTolerance = std::clamp(next.angleTolerance, 0.0, kMaxAngleTolerance);
    // Separates a wrong type, which is an error, from a key left out, which leaves the field as it
    // was.
    const auto flag = [&](std::string_view key, bool& field) -> std::expected<void, EngineError> {
        auto v = p.opt_boolean(key);
        if (!v) return std::unexpected(v.error());
        if (*v) field = **v;
        return {};
    };
    const auto number = [&](std::string_view key) { return p.opt_number(key); };
    if (auto done = flag("infer", next.infer); !done) return std::unexpected(done.error());
    auto distance = number("distanceTolerance");
    if (!distance) return std::unexpected(distance.error());
    if (*distance) next.distanceTolerance = std::clamp(**distance, 0.0, kMaxDistanceTolerance);
    auto angle = number("angleTolerance");
    if (!angle) return std::unexpected(angle.error());
    if (*angle) next.angleTolerance = std::clamp(**angle, 0.0, kMaxAngleTolerance);
    if (auto done = flag("barsVisible", next.barsVisible); !done) return std::unexpected(done.error());
    if (auto done = flag("dimsVisible", next.dimsVisible); !done) return std::unexpected(done.error());
    auto transparency = number("barTransparency");
    if (!transparency) return std::unexpected(transparency.error());
    if (*transparency) {
        // Clamped before the cast, since converting a double outside the target's range is
        // undefined. The fraction is dropped: 72.9 gives 72, 120 gives 90 and -5 gives 0.
        next.barTransparency = static_cast<std::uint8_t>(std::trunc(std::clamp(**transparency, 0.0, kMaxTransparency)));
    }
    auto types = p.opt_value("autoTypes");
    if (!types) return std::unexpected(types.error());
    if (*types != nullptr) {
        auto names = known_type_names(**types, kMaxAutoTypes);
        if (!names) return std::unexpected(p.refuse("autoTypes"));
        // The given names replace the stored list and are not added to it.
        next.autoTypes = std::move(*names);
    }
    // With nothing changed, the current drawing is kept and no copy is made, so a plain query has
    // no effect on the document.
    if (!(next == current)) {
        auto copy = std::make_shared<brivok_doc::Drawing>(drawing);
        // The existing data is copied whole so that the parameters stored beside the settings
        // survive, and so that the current drawing's data is not edited through the shared
        // pointer.
        auto parametric = drawing.parametric ? std::make_shared<Parametric>(*drawing.parametric)
                                             : std::make_shared<Parametric>();
        parametric->settings = next;
        copy->parametric = std::move(parametric);
        if (auto done = adopt(session, std::move(copy)); !done) return std::unexpected(done.error());
    }
    // Returns the values after clamping, so a caller sees what was kept and not what it sent.
    return kit::Answer::whole(next);
}

}  // namespace

const kit::Register settings_commands{
    kit::Command("constraintsettings", "Constraint Settings", kRowDefaults)
        .menu({"Tools", "Parametric", "Constraint Settings"})
        .aliases({"csettings"})
        .params(
            "{infer?, distanceTolerance?, angleTolerance?, autoTypes?: [names], barsVisible?, barTransparency?, "
            "dimsVisible?}")
        .machine(nullptr)
        .schema(kSettingsParams)
        .run(&run_constraintsettings),
};

}  // namespace brivok_engine::cmd::constraints
