// -XREF in its JSON form: one option per call, applied to the xrefs a name pattern selects.
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

namespace {

constexpr std::string_view kXrefId = "-xref";

// `names` (a pattern, or a list of patterns joined by commas), else `name`, else "*". A value of
// the wrong type is refused: taken as absent it would reach every xref.
std::expected<std::string, EngineError> pattern_of(const Json& params) {
    auto names = opt_names(kXrefId, params, "names");
    if (!names) return std::unexpected(names.error());
    if (*names) {
        std::string joined;
        for (const std::string& n : **names) {
            if (!joined.empty()) joined += ',';
            joined += n;
        }
        return joined;
    }
    auto name = opt_str(kXrefId, params, "name");
    if (!name) return std::unexpected(name.error());
    return name->value_or("*");
}

// -XREF's attach and overlay, read as XATTACH read its call before it was typed; refusals under
// `xattach`, as that command makes them.
std::expected<Json, EngineError> attach_option(Session& session, const Json& params, bool overlay) {
    constexpr std::string_view kAttaching = "xattach";
    auto path = str_param(params, "path");
    if (!path) return std::unexpected(bad(kAttaching, msg::kPathRequired));
    Attachment call;
    call.path = *path;
    if (auto n = str_param(params, "name"); n && !brivok_base::unicode::is_blank(*n)) {
        call.name = std::string(brivok_base::unicode::trim(*n));
    } else {
        call.name = kit::insert_file::stem(*path);
    }
    call.overlay = overlay;
    if (auto t = str_param(params, "type"); t && brivok_base::ascii::iequals(*t, "overlay")) call.overlay = true;
    call.at = member(params, "at") != nullptr ? point_value(*member(params, "at")).value_or(Vec2{}) : Vec2{};
    const auto factors = kit::scale_factors(params);
    if (!factors) return std::unexpected(bad(kAttaching, msg::kScaleShape));
    std::tie(call.sx, call.sy) = *factors;
    if (!std::isfinite(call.sx) || !std::isfinite(call.sy) || call.sx == 0 || call.sy == 0) {
        return std::unexpected(bad(kAttaching, msg::kScaleZero));
    }
    call.rotation = f64_or(params, "rotation", 0.0) * 0.017453292519943295;
    auto done = attach_placed(session, call);
    if (!done) return std::unexpected(done.error());
    return Json{{"handle", done->handle.hex()}, {"name", done->name}, {"xref", brivok_doc::json::to_value(done->xref)}};
}

void append(std::vector<load::Outcome>& to, std::vector<load::Outcome> more) {
    std::move(more.begin(), more.end(), std::back_inserter(to));
}

std::string status_text(std::uint8_t status) { return std::string(brivok_doc::tables::xref_status_name(status)); }

}  // namespace

std::expected<std::vector<std::string>, EngineError> named(const Session& session, const Json& params) {
    const auto given = pattern_of(params);
    if (!given) return std::unexpected(given.error());
    const std::string& pattern = *given;
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    auto names = matching(**d, pattern);
    if (names.empty()) return std::unexpected(bad(kXrefId, msg::no_match(pattern)));
    return names;
}

std::expected<Json, EngineError> run_dash_xref(Session& session, const Json& params) {
    std::string option = "?";
    if (auto o = str_param(params, "option")) option = brivok_base::ascii::lower(brivok_base::unicode::trim(*o));
    auto state = session.state();
    const std::optional<std::string> doc_path = state ? (*state)->path : std::nullopt;

    if (option == "?" || option == "list") {
        auto n = member(params, "names");
        return listing(session, n != nullptr && n->is_string() ? n->get<std::string>() : std::string("*"));
    }
    if (option == "b" || option == "bind") {
        auto names = named(session, params);
        if (!names) return std::unexpected(names.error());
        const bool insert = bool_or(params, "insert", false);
        brivok_doc::Drawing copy = *(*state)->current;
        for (const std::string& n : *names) {
            if (auto r = bind::bind(copy, n, insert); !r) return std::unexpected(bad(kXrefId, r.error()));
        }
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        **d = std::move(copy);
        for (const std::string& n : *names) session.echo(msg::bound(n));
        return Json{{"bound", *names}};
    }
    if (option == "d" || option == "detach") {
        auto names = named(session, params);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        std::size_t erased = 0;
        for (const std::string& n : *names) {
            erased += load::detach(**d, n);
            session.echo(msg::detached(n));
        }
        session.set_selection({});
        return Json{{"detached", *names}, {"erased", erased}};
    }
    if (option == "p" || option == "path") {
        auto p = str_param(params, "path");
        if (!p || brivok_base::unicode::is_blank(*p)) return std::unexpected(bad(kXrefId, msg::kPathRequired));
        const std::string path(brivok_base::unicode::trim(*p));
        auto names = named(session, params);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        std::vector<load::Outcome> outcomes;
        for (const std::string& n : *names) {
            if (auto it = (*d)->blocks.find(n); it != (*d)->blocks.end()) {
                brivok_doc::cow::make_mut(it->second)->xrefPath = path;
            }
            append(outcomes, load::load(**d, n, doc_path));
        }
        echo_all(session, outcomes);
        return Json{{"path", path}, {"xrefs", *names}};
    }
    if (option == "r" || option == "reload") {
        auto names = named(session, params);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        std::vector<load::Outcome> outcomes;
        for (const std::string& n : *names) append(outcomes, load::load(**d, n, doc_path));
        echo_all(session, outcomes);
        Json list = Json::array();
        for (const auto& o : outcomes) {
            if (!o.name.empty()) list.push_back(Json{{"detail", o.detail}, {"name", o.name}, {"status", status_text(o.status)}});
        }
        return Json{{"xrefs", std::move(list)}};
    }
    if (option == "u" || option == "unload") {
        auto names = named(session, params);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (const std::string& n : *names) {
            load::unload(**d, n);
            session.echo(msg::unloaded(n));
        }
        return Json{{"unloaded", *names}};
    }
    if (option == "type") {
        const bool overlay = bool_or(params, "overlay", false);
        auto names = named(session, params);
        if (!names) return std::unexpected(names.error());
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (const std::string& n : *names) {
            if (auto it = (*d)->blocks.find(n); it != (*d)->blocks.end() && it->second->overlay != overlay) {
                brivok_doc::cow::make_mut(it->second)->overlay = overlay;
            }
        }
        return Json{{"type", overlay ? "Overlay" : "Attach"}, {"xrefs", *names}};
    }
    if (option == "a" || option == "attach" || option == "o" || option == "overlay") {
        return attach_option(session, params, option.starts_with('o'));
    }
    return std::unexpected(bad(kXrefId, msg::unknown_option(option)));
}

}  // namespace brivok_engine::cmd::xref
