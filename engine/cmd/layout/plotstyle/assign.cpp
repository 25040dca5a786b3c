// `plotstyle`: gives objects a named plot style, or makes one current for new objects
// (CPLOTSTYLE); without a name it reports the current style and the style names on offer. Any
// non-empty name is accepted: the tables in use are not consulted when assigning.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/plot_style.hpp"
#include "doc/plot_style_lookup.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/plotstyle/plotstyle.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout::plotstyle {

namespace ascii = brivok_base::ascii;

namespace {

constexpr std::size_t kMaxNameChars = 255;

constexpr kit::Param kPlotstyleParams[] = {kit::text("name").must_be("a plot style name"), kit::handles()};

std::expected<std::string, EngineError> style_name(const kit::Params& p, std::string_view given) {
    const std::string_view trimmed = brivok_base::unicode::trim(given);
    if (trimmed.empty()) return std::unexpected(p.bad(msg::kStyleNameEmpty));
    for (std::string_view fixed : {"ByLayer", "ByBlock"})
        if (ascii::iequals(trimmed, fixed)) return std::string(fixed);
    return std::string(brivok_base::utf8::first_chars(trimmed, kMaxNameChars));
}

kit::Answer report(const brivok_doc::Drawing& drawing) {
    kit::Answer a = kit::Answer::object();
    const std::vector<std::string> styles = named_styles(drawing);
    a.set("current", drawing.header.str("CPLOTSTYLE", "ByLayer")).set("styles", std::span<const std::string>(styles));
    return a;
}

}  // namespace

std::vector<std::string> named_styles(const brivok_doc::Drawing& drawing) {
    std::vector<std::shared_ptr<const ps::PlotStyleTable>> tables;
    auto keep_named = [&](std::string_view name) {
        auto t = ps::plot_style_table(drawing, name);
        if (t && t->kind == ps::PlotStyleKind::Named) tables.push_back(std::move(t));
    };
    for (const auto& l : drawing.layouts) keep_named(l.pageSetup.plotStyleTable);
    if (tables.empty())
        for (const auto& name : ps::plot_style_table_names(drawing)) keep_named(name);

    std::vector<std::string> names;
    for (const auto& t : tables)
        for (const auto& s : t->styles) {
            const bool listed =
                std::ranges::any_of(names, [&](const std::string& n) { return ascii::iequals(n, s.name); });
            if (!listed) names.push_back(s.name);
        }
    return names;
}

namespace {

std::expected<kit::Answer, EngineError> run_plotstyle(Session& session, const kit::Params& p) {
    // A name given as null is no style name: only a missing one asks for the report.
    auto null_name = p.given_null("name");
    if (!null_name) return std::unexpected(null_name.error());
    if (*null_name) return std::unexpected(p.refuse("name"));
    auto given = p.opt_text("name");
    if (!given) return std::unexpected(given.error());
    if (!*given) {
        auto current = session.doc();
        if (!current) return std::unexpected(current.error());
        return report(**current);
    }
    auto name = style_name(p, **given);
    if (!name) return std::unexpected(name.error());
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    if (!session.has_document()) return std::unexpected(EngineError::no_document());

    if (handles->empty()) {
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (*drawing)->header.set_str("CPLOTSTYLE", *name);
        kit::Answer a = kit::Answer::object();
        a.set("current", *name);
        return a;
    }

    // A failure part-way leaves the drawing as it was: the session puts it back.
    std::uint64_t changed = 0;
    for (Handle h : *handles) {
        auto current = session.doc();
        if (!current) return std::unexpected(current.error());
        auto entity = (*current)->entity(h);
        if (!entity) return std::unexpected(p.bad(msg::no_object(h.hex())));
        if ((*current)->on_locked_layer(*entity)) continue;
        // Copied only once something changes, so a call that skips every target records no step.
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        auto edited =
            (*drawing)->modify_entity_changed(h, [&](brivok_doc::entity::Entity& e) { e.common.plotStyle = *name; });
        if (!edited) return std::unexpected(EngineError::from(edited.error()));
        if (*edited) ++changed;
    }
    kit::Answer a = kit::Answer::object();
    a.set("changed", changed).set("plotStyle", *name);
    return a;
}

}  // namespace

const kit::Register assign_commands{
    kit::Command("plotstyle", "Plot Style...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Plot Style..."})
        .params(
            "{name?: \"ByLayer\"|\"ByBlock\"|style name, handles?|handle? (default: the selection; nothing selected "
            "sets the current plot style for new objects, CPLOTSTYLE)} (no name: reports the current style and the "
            "named styles)")
        .schema(kPlotstyleParams)
        .machine(nullptr)
        .run(&run_plotstyle),
};

}  // namespace brivok_engine::cmd::layout::plotstyle
