// Reading the linetypes a load selects from a .lin text and putting them into a drawing.
#include "engine/cmd/props/linfile/linfile.hpp"

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/files/lin.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/props/linfile/choice.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/styles.hpp"
#include "engine/command.hpp"
#include "engine/helpers.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props::linfile {

namespace {

using brivok_doc::tables::Linetype;
using brivok_doc::tables::same_name;

constexpr std::string_view kId = "linetype";

bool reserved(std::string_view name) {
    return same_name(name, "Continuous") || same_name(name, "ByLayer") || same_name(name, "ByBlock");
}

}  // namespace

bool has_file(const Json& params) {
    const Json* file = member(params, "file");
    const Json* text = member(params, "text");
    return (file != nullptr && !file->is_null()) || (text != nullptr && !text->is_null());
}

std::vector<Linetype> read(std::string_view text, std::string_view load, Loaded& report) {
    auto parsed = brivok_doc::files::parse_lin(text);
    report.warnings.insert(report.warnings.end(), parsed.warnings.begin(), parsed.warnings.end());
    std::vector<Linetype> out;
    for (Linetype& l : parsed.items) {
        if (!chosen(load, l.name)) continue;
        if (reserved(l.name)) {
            report.warnings.push_back(msg::reserved_linetype(l.name));
        } else if (!valid_symbol_name(l.name)) {
            // Such a name would be dropped again when the drawing is saved.
            report.warnings.push_back(msg::invalid_linetype_name(l.name));
        } else {
            out.push_back(std::move(l));
        }
    }
    return out;
}

void put(brivok_doc::Drawing& drawing, const Linetype& linetype, bool reload, Loaded& report) {
    for (const auto& e : linetype.elements) {
        if (e.style && drawing.text_style(*e.style) == nullptr) {
            report.warnings.push_back(msg::missing_text_style(linetype.name, *e.style));
            break;
        }
    }
    Linetype* stored = brivok_doc::tables::find_named(drawing.linetypes, linetype.name);
    if (stored == nullptr) {
        report.added.push_back(linetype.name);
        drawing.linetypes.push_back(linetype);
    } else if (reload) {
        report.reloaded.push_back(stored->name);
        stored->description = linetype.description;
        stored->elements = linetype.elements;
    } else {
        report.alreadyLoaded.push_back(stored->name);
    }
}

std::expected<Json, EngineError> run(Session& session, const Json& params) {
    auto source = helpers::support_text(kId, params, "file", "text");
    if (!source) return std::unexpected(source.error());
    if (!*source) return std::unexpected(bad(kId, msg::kFileOrText));
    const auto& [text, label] = **source;
    const std::string load = str_param(params, "load").value_or("*");
    Loaded report;
    const std::vector<Linetype> list = read(text, load, report);
    if (list.empty()) return std::unexpected(bad(kId, msg::no_linetype_matching(load, label)));
    const auto reload_given = opt_bool(kId, params, "reload");
    if (!reload_given) return std::unexpected(reload_given.error());
    const bool reload = reload_given->value_or(false);

    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    // Kept so that a refused "current" takes the loaded linetypes back out.
    const DrawingPtr before = (*state)->current;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    for (const Linetype& l : list) put(**d, l, reload, report);

    Json rest = Json::object();
    for (const auto& [key, value] : params.items()) {
        if (key != "file" && key != "text" && key != "load" && key != "reload") rest[key] = value;
    }
    auto answer = linetype_call(session, rest);
    if (!answer) {
        (*state)->current = before;
        return answer;
    }
    if (answer->is_object()) {
        (*answer)["added"] = report.added;
        (*answer)["reloaded"] = report.reloaded;
        (*answer)["alreadyLoaded"] = report.alreadyLoaded;
        (*answer)["warnings"] = report.warnings;
    }
    return answer;
}

}  // namespace brivok_engine::cmd::props::linfile
