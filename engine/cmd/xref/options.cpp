// -XREF from parameters: one option per call, applied to the xrefs a name pattern selects.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/block_place.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

// The typed -XREF (machine.cpp).
MachineResult dash_xref_machine(Session& session);

namespace {

// The command name put on errors raised here; it is spelled as in the registration at the end of
// the file.
constexpr std::string_view kXrefId = "-xref";

// `names` (a pattern, or a list of patterns joined by commas), else `name`, else "*". A value of
// the wrong type is refused: taken as absent it would reach every xref.
std::expected<std::string, EngineError> pattern_of(const kit::Params& p) {
    auto names = kit::opt_whole_names(p, "names");
    if (!names) return std::unexpected(names.error());
    // A list that is present wins over `name` even when it is empty, and then gives an empty
    // pattern rather than "*". The list ["A", "B*"] becomes "A,B*".
    if (*names) {
        std::string joined;
        for (const std::string& n : **names) {
            if (!joined.empty()) joined += ',';
            joined += n;
        }
        return joined;
    }
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    return name->value_or("*");
}

// -XREF's attach and overlay, read as XATTACH reads its call; the refusals of the values
// XATTACH checks itself are made under `xattach`, as that command makes them.
std::expected<kit::Answer, EngineError> attach_option(Session& session, const kit::Params& p, bool overlay) {
    // Values are read one at a time in the order path, name, type, at, scale, rotation, and the
    // first bad one ends the call. attach_placed() runs only after all of them pass, so a refused
    // value changes nothing.
    constexpr std::string_view kAttaching = "xattach";
    auto path = p.opt_text("path");
    if (!path) return std::unexpected(path.error());
    if (!*path) return std::unexpected(bad(kAttaching, msg::kPathRequired));
    Attachment call;
    call.path = **path;
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    // A blank name counts as absent, and the name is then taken from the file's path.
    if (*name && !brivok_base::unicode::is_blank(**name)) {
        call.name = std::string(brivok_base::unicode::trim(**name));
    } else {
        call.name = kit::insert_file::stem(call.path);
    }
    call.overlay = overlay;
    auto type = p.opt_text("type");
    if (!type) return std::unexpected(type.error());
    // `type` can only switch overlay on. With option "overlay" and type "attach" the result is
    // still an overlay.
    if (*type && brivok_base::ascii::iequals(**type, "overlay")) call.overlay = true;
    auto at = p.opt_point("at");
    if (!at) return std::unexpected(at.error());
    call.at = at->value_or(Vec2{});
    // Whatever reason the reader gives for a bad scale is replaced by the one shape message.
    const auto factors = kit::opt_scale_factors(p, "scale");
    if (!factors) return std::unexpected(bad(kAttaching, msg::kScaleShape));
    std::tie(call.sx, call.sy) = factors->value_or(std::pair(1.0, 1.0));
    // Negative factors pass, so [2, -1] is accepted, while [2, 0] and infinite or NaN factors are
    // refused.
    if (!std::isfinite(call.sx) || !std::isfinite(call.sy) || call.sx == 0 || call.sy == 0) {
        return std::unexpected(bad(kAttaching, msg::kScaleZero));
    }
    auto rotation = p.opt_number("rotation");
    if (!rotation) return std::unexpected(rotation.error());
    // The parameter is in degrees and the attachment holds radians: 90 * 0.01745... is about
    // 1.5708.
    call.rotation = rotation->value_or(0.0) * 0.017453292519943295;
    auto done = attach_placed(session, call);
    if (!done) return std::unexpected(done.error());
    kit::Answer a = kit::Answer::object();
    a.set("handle", done->handle).set("name", done->name).record("xref", done->xref);
    return a;
}

// The outcomes of a reload as the answer lists them: {detail, name, status} each.
struct Reloaded {
    // A reference, not a copy: the vector of outcomes must outlive this object.
    const std::vector<load::Outcome>& outcomes;
};

std::string status_text(std::uint8_t status) { return std::string(brivok_doc::tables::xref_status_name(status)); }

void serialize(brivok_base::json::Sink& sink, const Reloaded& r) {
    sink.begin_array();
    for (const auto& o : r.outcomes) {
        // Outcomes without a name are left out of the answer, although the reload branch passes
        // the full list to echo_all().
        if (o.name.empty()) continue;
        sink.begin_object();
        sink.member("detail", std::string_view(o.detail));
        sink.member("name", std::string_view(o.name));
        // The view points into a temporary string that lives until the end of this statement,
        // which covers the call to member().
        sink.member("status", std::string_view(status_text(o.status)));
        sink.end_object();
    }
    sink.end_array();
}

}  // namespace

namespace {

// Turns a pattern into names and treats no match as an error, so callers always loop over at least
// one name. The names are copies, which lets detach and bind change the block table while going
// through them.
std::expected<std::vector<std::string>, EngineError> named(const Session& session, const std::string& pattern) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    auto names = matching(**d, pattern);
    if (names.empty()) return std::unexpected(bad(kXrefId, msg::no_match(pattern)));
    return names;
}

}  // namespace

// Expects the option trimmed and in lower case, since it compares exact spellings. run_dash_xref()
// normalises it and the typed machine passes lower-case literals. Attach and overlay are not
// handled here.
std::expected<kit::Answer, EngineError> dash_xref_apply(Session& session, const XrefCall& call) {
    const std::string& option = call.option;
    auto state = session.state();
    // Read before any change is made; it is the host drawing's path that load_each() gets further
    // down, and it stays empty when there is no state.
    const std::optional<std::string> doc_path = state ? (*state)->path : std::nullopt;

    if (option == "?" || option == "list") {
        return listing(session, call.pattern);
    }
    if (option == "b" || option == "bind") {
        auto names = named(session, call.pattern);
        if (!names) return std::unexpected(names.error());
        const bool insert = call.insert;
        // Binding works on a copy and the drawing is replaced only after every name succeeds. If A
        // binds and B fails, the function returns before doc_mut(), so A is not bound either and
        // no "bound" line is shown.
        brivok_doc::Drawing copy = *(*state)->current;
        for (const std::string& n : *names) {
            if (auto r = bind::bind(copy, n, insert); !r) return std::unexpected(bad(kXrefId, r.error()));
        }
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        **d = std::move(copy);
        for (const std::string& n : *names) session.echo(msg::bound(n));
        kit::Answer a = kit::Answer::object();
        a.set("bound", std::span<const std::string>(*names));
        return a;
    }
    if (option == "d" || option == "detach") {
        auto names = named(session, call.pattern);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        std::size_t erased = 0;
        for (const std::string& n : *names) {
            // Sums what detach() returns for each name; the total goes into the answer as
            // `erased`.
            erased += load::detach(**d, n);
            session.echo(msg::detached(n));
        }
        // The selection could still hold objects that detaching has just erased, so it is emptied.
        session.set_selection({});
        kit::Answer a = kit::Answer::object();
        a.set("detached", std::span<const std::string>(*names)).set("erased", erased);
        return a;
    }
    if (option == "p" || option == "path") {
        // Checked here as well as in run_dash_xref(), because the typed machine calls this
        // function directly. It comes before the pattern, so a missing path is reported even when
        // no xref matches.
        if (!call.path || brivok_base::unicode::is_blank(*call.path)) {
            return std::unexpected(bad(kXrefId, msg::kPathRequired));
        }
        const std::string path(brivok_base::unicode::trim(*call.path));
        auto names = named(session, call.pattern);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (const std::string& n : *names) {
            // Every matched xref gets the same path: pattern "A,B" points both at one file. The
            // write goes through cow::make_mut because the table holds its blocks by shared
            // pointer.
            if (auto it = (*d)->blocks.find(n); it != (*d)->blocks.end()) {
                brivok_doc::cow::make_mut(it->second)->xrefPath = path;
            }
        }
        // Loading starts once all the paths are set. A file that fails to load is not an error of
        // the command: its outcome is echoed, the new path stays and the answer is still returned.
        const std::vector<load::Outcome> outcomes = load::load_each(**d, *names, doc_path);
        echo_all(session, outcomes);
        kit::Answer a = kit::Answer::object();
        a.set("path", path).set("xrefs", std::span<const std::string>(*names));
        return a;
    }
    if (option == "r" || option == "reload") {
        auto names = named(session, call.pattern);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        // Takes every matched xref whatever its status, so this also brings back unloaded ones,
        // which the load on opening a drawing skips.
        const std::vector<load::Outcome> outcomes = load::load_each(**d, *names, doc_path);
        echo_all(session, outcomes);
        kit::Answer a = kit::Answer::object();
        a.record("xrefs", Reloaded{outcomes});
        return a;
    }
    if (option == "u" || option == "unload") {
        auto names = named(session, call.pattern);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (const std::string& n : *names) {
            load::unload(**d, n);
            session.echo(msg::unloaded(n));
        }
        kit::Answer a = kit::Answer::object();
        a.set("unloaded", std::span<const std::string>(*names));
        return a;
    }
    if (option == "type") {
        const bool overlay = call.overlay;
        auto names = named(session, call.pattern);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (const std::string& n : *names) {
            // Blocks that already have the wanted type are left alone, so no mutable copy is
            // requested for them. The answer still lists them, as it reports the names matched and
            // not the names changed.
            if (auto it = (*d)->blocks.find(n); it != (*d)->blocks.end() && it->second->overlay != overlay) {
                brivok_doc::cow::make_mut(it->second)->overlay = overlay;
            }
        }
        kit::Answer a = kit::Answer::object();
        a.set("type", overlay ? "Overlay" : "Attach").set("xrefs", std::span<const std::string>(*names));
        return a;
    }
    // Reached by callers that skip the list in run_dash_xref(), and also by "attach" or "overlay",
    // which have no branch above.
    return std::unexpected(bad(kXrefId, msg::unknown_option(option)));
}

namespace {

// Which rows count depends on the option: `insert` is read for bind, `overlay` for type, and `at`,
// `scale` and `rotation` for attach and overlay. The boolean `overlay` has no effect on the attach
// option.
constexpr kit::Param kDashXrefParams[] = {
    // The row shows the option as required; without one the call lists, as "?" does.
    kit::text("option").defaulted(),
    kit::value("names").described("a name or an array of names"),
    kit::text("path"),
    kit::boolean("insert"),
    kit::boolean("overlay"),
    kit::point("at"),
    kit::value("scale"),
    kit::number("rotation"),
    // Callers of the older form give one `name` in place of `names`, and attach's `type`.
    kit::text("name").unlisted(),
    kit::text("type").unlisted(),
};

std::expected<kit::Answer, EngineError> run_dash_xref(Session& session, const kit::Params& p) {
    auto given = p.opt_text("option");
    if (!given) return std::unexpected(given.error());
    XrefCall call;
    // " Bind " becomes "bind" here, which the exact comparisons below depend on. Without an
    // option, the default in XrefCall stays.
    if (*given) call.option = brivok_base::ascii::lower(brivok_base::unicode::trim(**given));
    const std::string& option = call.option;
    if (option == "a" || option == "attach" || option == "o" || option == "overlay") {
        // Only four spellings get this far, so the first letter is enough to tell overlay from
        // attach.
        return attach_option(session, p, option.starts_with('o'));
    }
    // Must be kept in step with the branches of dash_xref_apply(): an option added only there is
    // refused here. Checking first means an unknown option is reported before any bad value.
    constexpr std::string_view kOptions[] = {"?", "list", "b", "bind", "d", "detach", "p", "path",
                                             "r", "reload", "u", "unload", "type"};
    if (std::ranges::find(kOptions, option) == std::end(kOptions)) {
        return std::unexpected(bad(kXrefId, msg::unknown_option(option)));
    }
    // Each option reads its values in the order it checks them.
    if (option == "p" || option == "path") {
        auto path = p.opt_text("path");
        if (!path) return std::unexpected(path.error());
        call.path = std::move(*path);
        if (!call.path || brivok_base::unicode::is_blank(*call.path)) {
            return std::unexpected(bad(kXrefId, msg::kPathRequired));
        }
    }
    if (option == "type") {
        auto overlay = p.opt_boolean("overlay");
        if (!overlay) return std::unexpected(overlay.error());
        // Option "type" without `overlay` therefore sets the matched xrefs to Attach.
        call.overlay = overlay->value_or(false);
    }
    // Read after path and overlay but before insert, so when several values are bad this order
    // decides which error is returned.
    auto pattern = pattern_of(p);
    if (!pattern) return std::unexpected(pattern.error());
    call.pattern = std::move(*pattern);
    if (option == "b" || option == "bind") {
        auto insert = p.opt_boolean("insert");
        if (!insert) return std::unexpected(insert.error());
        call.insert = insert->value_or(false);
    }
    return dash_xref_apply(session, call);
}

}  // namespace

// The typed form runs the machine and a call with parameters runs run_dash_xref(). Both use
// dash_xref_apply() for bind, detach, path, reload and unload, but attaching goes through attach()
// in the machine and attach_placed() here, so a change to attaching has to consider both.
const kit::Register options_commands{
    kit::Command("-xref", "External References", {.enabled = &has_doc, .undo = true})
        .aliases({"-xr"})
        .params(
            "{option: \"?\"|bind|detach|path|unload|reload|overlay|attach|type, names?: \"A,B*\" (default *), path? "
            "(path, attach, overlay), insert?: bool (bind: Insert type), overlay?: bool (type), at?, scale?, "
            "rotation? (attach)}")
        .schema(kDashXrefParams)
        .machine(&dash_xref_machine)
        .run(&run_dash_xref),
};

}  // namespace brivok_engine::cmd::xref
