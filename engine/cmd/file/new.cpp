// NEW: a plain drawing, or one made from a template (the QNEWTEMPLATE variable or the
// `template` parameter).
#include <cmath>
#include <mutex>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "doc/drawing.hpp"
#include "engine/bounds.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file {

namespace ascii = brivok_base::ascii;

namespace templates {

namespace {
std::mutex& qnew_lock() {
    static std::mutex m;
    return m;
}
std::string& qnew_value() {
    static std::string v;
    return v;
}
}  // namespace

std::string qnew_template() {
    std::lock_guard lock(qnew_lock());
    return qnew_value();
}

void set_qnew_template(std::string_view text) {
    std::string_view t = ascii::trim(text);
    std::lock_guard lock(qnew_lock());
    qnew_value() = t == "." ? std::string() : std::string(t);
}

}  // namespace templates

namespace {

constexpr kit::Param kNewParams[] = {
    kit::boolean("metric"),
    kit::text("template").must_be("a file path"),
};

// The template decision and branch of NEW: no template (the caller makes a plain drawing), or
// the command's answer. A `metric` asked for is a plain drawing unless a template is named.
std::expected<std::optional<kit::Answer>, EngineError> new_from_template(Session& session, const kit::Params& p,
                                                                          const std::optional<std::string>& given,
                                                                          bool metric_given) {
    std::string path;
    if (given) {
        std::string_view trimmed = ascii::trim(*given);
        if (trimmed.empty() || trimmed == ".") return std::optional<kit::Answer>();
        path = std::string(trimmed);
    } else {
        if (metric_given) return std::optional<kit::Answer>();
        path = templates::qnew_template();
        if (path.empty()) return std::optional<kit::Answer>();
    }
    const IoHooks* hooks = io();
    if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(p.bad(msg::kNoFileFormats));
    auto bytes = brivok_base::read_file(path);
    if (!bytes) return std::unexpected(p.bad(msg::template_error(path, bytes.error().reason)));
    std::vector<std::string> warnings;
    auto drawing = hooks->read(*bytes, path, warnings);
    if (!drawing) return std::unexpected(p.bad(msg::template_error(path, drawing.error())));

    const std::string title = "Drawing" + std::to_string(session.next_drawing_number());
    // The template's relative xref paths name files beside the template; the new drawing, not yet
    // saved, reads them from the working folder.
    DrawingPtr made = std::move(*drawing);
    if (auto moved = kit::xrefs_moved(*made, path, std::nullopt)) made = std::move(moved);
    const std::size_t index = session.open_drawing(std::move(made), title, std::nullopt);
    DocState& doc = session.document(index);
    const brivok_doc::Drawing& d = *doc.current;
    if (bounds::space(d, brivok_doc::Space::model()).is_empty()) {
        auto lo = d.header.point("LIMMIN");
        auto hi = d.header.point("LIMMAX");
        const bool finite = lo && hi && std::isfinite(lo->x) && std::isfinite(lo->y) && std::isfinite(hi->x) &&
                            std::isfinite(hi->y);
        if (finite && lo->x < hi->x && lo->y < hi->y) {
            doc.set_view_quiet(View{Vec2{(lo->x + hi->x) / 2, (lo->y + hi->y) / 2},
                                    std::max(hi->y - lo->y, 1e-6)});
        }
    }
    kit::Answer result = kit::Answer::object();
    result.set("index", index).set("template", path).set("title", title);
    report_read_warnings(session, file_name(path), warnings, result);
    kit::load_opened_xrefs(session, index);
    return std::optional<kit::Answer>(std::move(result));
}

std::expected<kit::Answer, EngineError> run_new(Session& session, const kit::Params& p) {
    // A bad `template` is refused before a bad `metric`.
    auto given = p.opt_text("template");
    if (!given) return std::unexpected(given.error());
    auto metric = p.opt_boolean("metric");
    if (!metric) return std::unexpected(metric.error());
    auto from_template = new_from_template(session, p, *given, metric->has_value());
    if (!from_template) return std::unexpected(from_template.error());
    if (*from_template) return std::move(**from_template);
    const std::size_t index = session.new_drawing(metric->value_or(false));
    kit::Answer a = kit::Answer::object();
    a.set("index", index).set("title", session.document(index).name);
    return a;
}

}  // namespace

const kit::Register new_commands{
    kit::Command("new", "New Drawing...")
        .shortcut("Cmd+N")
        .menu({"File", "New Drawing..."})
        .aliases({"qnew"})
        .params(
            "{metric?: bool, template?: path to a .dwt/.dxf template (\".\" for none; default "
            "QNEWTEMPLATE)}")
        .schema(kNewParams)
        .enabled(&always)
        .run(&run_new),
};

}  // namespace brivok_engine::cmd::file
