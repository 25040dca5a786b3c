// COMPARE and COMPARECLOSE: obtaining the other drawing, running the comparison, building its
// result and keeping it in the session; the machine that asks for the other drawing; ending the
// comparison.
#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "base/file.hpp"
#include "base/json_sink.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/file/compare/compare.hpp"
#include "engine/cmd/file/compare/comparison.hpp"
#include "engine/cmd/file/compare/diff.hpp"
#include "engine/cmd/file/compare/msg.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file::compare {

namespace ascii = brivok_base::ascii;

namespace {

constexpr std::string_view kCompareId = "compare";

// The drawing the read hook makes of file bytes; `name` is what its failure names.
std::expected<Other, EngineError> read_drawing(const IoHooks& hooks, std::span<const std::uint8_t> bytes,
                                               std::string_view given, std::string name) {
    std::vector<std::string> warnings;
    auto drawing = hooks.read(bytes, given, warnings);
    if (!drawing) return std::unexpected(bad(kCompareId, brivok_engine::msg::path_error(name, drawing.error())));
    return Other{std::move(*drawing), std::move(name), std::move(warnings)};
}

// The drawing in the file at `path`.
std::expected<Other, EngineError> file_drawing(const std::string& path) {
    const IoHooks* hooks = io();
    if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(bad(kCompareId, file::msg::kNoFileFormats));
    auto bytes = brivok_base::read_file(path);
    if (!bytes) return std::unexpected(bad(kCompareId, brivok_engine::msg::path_error(path, bytes.error().reason)));
    return read_drawing(*hooks, *bytes, path, file_name(path));
}

std::string_view what(const Changed& c) {
    if (c.geometry && c.properties) return "geometry and properties";
    if (c.geometry) return "geometry";
    return "properties";
}

constexpr kit::Param kCompareParams[] = {
    kit::text("path"),
    kit::text("data"),
    kit::text("name"),
    kit::value("document"),
};

std::expected<Other, EngineError> other_drawing(Session& session, const kit::Params& p) {
    auto path = p.opt_text("path");
    if (!path) return std::unexpected(path.error());
    auto data = p.opt_text("data");
    if (!data) return std::unexpected(data.error());
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    auto document = given_document(session, p);
    if (!document) return std::unexpected(document.error());
    if (*document) return std::move(**document);
    if (*path) return file_drawing(**path);
    const IoHooks* hooks = io();
    if (*data) {
        if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(p.bad(file::msg::kNoFileFormats));
        auto bytes = brivok_base::base64_decode(**data);
        if (!bytes) return std::unexpected(p.bad(file::msg::kInvalidBase64));
        std::string named = name->value_or("Drawing.dxf");
        return read_drawing(*hooks, *bytes, named, named);
    }
    if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(p.bad(file::msg::kNoFileFormats));
    return std::unexpected(p.bad(msg::kRequired));
}

// The first `limit` entries of a result list, {"handle", "type"} each, for the handles the
// drawing holds in model space or a layout; a handle not found counts toward the limit but gives
// no entry.
struct Listed {
    const brivok_doc::Drawing* drawing;
    std::span<const Handle> handles;
};

void serialize(brivok_base::json::Sink& sink, const Listed& l) {
    sink.begin_array();
    for (Handle h : l.handles.first(std::min(kMaxListed, l.handles.size()))) {
        if (auto e = l.drawing->entity(h)) {
            sink.begin_object();
            sink.member("handle", std::string_view(h.hex()));
            sink.member("type", std::string_view(e->kind.type_name()));
            sink.end_object();
        }
    }
    sink.end_array();
}

// The changed objects listed: {"handle", "other", "type", "what"} each.
struct ChangedList {
    const brivok_doc::Drawing* here;
    std::span<const Changed> changed;
};

void serialize(brivok_base::json::Sink& sink, const ChangedList& l) {
    sink.begin_array();
    for (const Changed& c : l.changed.first(std::min(kMaxListed, l.changed.size()))) {
        auto e = l.here->entity(c.here);
        if (!e) continue;
        sink.begin_object();
        sink.member("handle", std::string_view(c.here.hex()));
        sink.member("other", std::string_view(c.there.hex()));
        sink.member("type", std::string_view(e->kind.type_name()));
        sink.member("what", what(c));
        sink.end_object();
    }
    sink.end_array();
}

// The regions with changes: [[[x, y], [x, y]], ...], each as its lower and upper corner.
struct RegionList {
    std::span<const Bounds2> regions;
};

void serialize(brivok_base::json::Sink& sink, const RegionList& l) {
    const auto corner = [&sink](double x, double y) {
        sink.begin_array();
        sink.number(x);
        sink.number(y);
        sink.end_array();
    };
    sink.begin_array();
    for (const Bounds2& r : l.regions) {
        sink.begin_array();
        corner(r.min.x, r.min.y);
        corner(r.max.x, r.max.y);
        sink.end_array();
    }
    sink.end_array();
}

struct Counts {
    const Outcome* outcome;
};

void serialize(brivok_base::json::Sink& sink, const Counts& c) {
    sink.begin_object();
    sink.member_uint("added", c.outcome->added.size());
    sink.member_uint("changed", c.outcome->changed.size());
    sink.member_uint("common", c.outcome->common);
    sink.member_uint("removed", c.outcome->removed.size());
    sink.end_object();
}

// Compares the active drawing's current layout with the other drawing and keeps the comparison
// in the session. The answer is {"added", "changed", "counts", "message", "other", "regions",
// "removed", "truncated"}; `message` is its message too.
std::expected<kit::Answer, EngineError> compare_with(Session& session, Other other, std::string& message) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const DocState& doc = **state;
    const DrawingPtr here = doc.current;
    if (other.drawing == here) return std::unexpected(bad(kCompareId, msg::kItself));
    const brivok_doc::Space space = session.layout_space();

    // The object lists hold every entity of both spaces: drop them before the result is built.
    Cut cut;
    Outcome outcome;
    {
        const std::vector<Obj> a = objects(*here, space, cut);
        const std::vector<Obj> b = objects(*other.drawing, space, cut);
        outcome = diff(a, b);
    }
    const std::vector<Bounds2> boxes = change_boxes(*here, *other.drawing, outcome);
    std::vector<Bounds2> found = regions(boxes);

    message = msg::compared(other.name, outcome.added.size(), outcome.removed.size(), outcome.changed.size(),
                            outcome.common, cut.objects);
    kit::Answer result = kit::Answer::object();
    result.record("added", Listed{here.get(), outcome.added});
    result.record("changed", ChangedList{here.get(), outcome.changed});
    result.record("counts", Counts{&outcome});
    result.set("message", message);
    result.set("other", other.name);
    result.record("regions", RegionList{found});
    result.record("removed", Listed{other.drawing.get(), outcome.removed});
    result.set("truncated", cut.any());
    report_read_warnings(session, other.name, other.warnings, result);

    auto kept = std::make_shared<Comparison>();
    kept->name = std::move(other.name);
    kept->added = std::move(outcome.added);
    kept->removed = std::move(outcome.removed);
    kept->changed.reserve(outcome.changed.size());
    for (const Changed& c : outcome.changed) kept->changed.emplace_back(c.here, c.there);
    kept->regions = std::move(found);
    kept->space = space;
    kept->other = std::move(other.drawing);
    kept->doc = doc.uid();
    kept->common = outcome.common;
    kept->truncated = cut.any();
    session.module_state<CompareState>().comparison = std::move(kept);
    session.touch();
    return result;
}

std::expected<kit::Answer, EngineError> run_compare(Session& session, const kit::Params& p) {
    auto other = other_drawing(session, p);
    if (!other) return std::unexpected(other.error());
    std::string message;
    return compare_with(session, std::move(*other), message);
}

}  // namespace

std::string CompareM::name() const { return "COMPARE"; }

Prompt CompareM::prompt(const Session&) const {
    return Prompt(std::string(msg::kPrompt), Accept{.text = true, .enter = true}).whole_line();
}

StepResult CompareM::input(Session& session, const Input& in) {
    // Anything but typed text ends the command without comparing.
    if (!in.is(Input::Kind::Text)) return Step::Done;
    std::string_view text = ascii::trim(in.str());
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    if (text.empty()) return Step::Done;

    // The name of an open document other than the active one compares with that document, by
    // its index, so that an active document of the same name is never the one found.
    std::optional<std::size_t> open;
    for (std::size_t i = 0; i < session.document_count(); ++i) {
        if (i != session.active_index() && ascii::iequals(session.document(i).name, text)) {
            open = i;
            break;
        }
    }
    auto other = open ? std::expected<Other, EngineError>(document_at(session, *open)) : file_drawing(std::string(text));
    if (!other) return std::unexpected(other.error());
    std::string message;
    // The command ends either way (`ends_on_refusal`); a failure is the input's outcome.
    if (auto result = compare_with(session, std::move(*other), message); !result) return std::unexpected(result.error());
    session.echo(message);
    return Step::Done;
}

namespace {

std::expected<kit::Answer, EngineError> run_compareclose(Session& session, const kit::Params&) {
    auto& kept = session.module_state<CompareState>().comparison;
    const bool was_open = kept != nullptr;
    kept.reset();
    session.touch();
    kit::Answer a = kit::Answer::object();
    a.set("closed", was_open);
    return a;
}

MachineResult compare_machine(Session&) { return std::make_unique<CompareM>(); }

}  // namespace

const kit::Register compare_commands{
    kit::Command("compare", "Compare Drawings...", {.enabled = &has_doc})
        .menu({"Tools", "Compare Drawings..."})
        .params(
            "{path} | {data: base64, name} | {document: index or title} → {other, added: [{handle, type}], "
            "removed, changed: [{handle, other, type, what}], counts: {added, removed, changed, common}, regions, "
            "truncated, message}")
        .schema(kCompareParams)
        .machine(&compare_machine)
        .run(&run_compare),
    kit::Command("compareclose", "Close Comparison", {.enabled = &has_doc})
        .params("{}: end the comparison and its overlay")
        .run(&run_compareclose),
};

}  // namespace brivok_engine::cmd::file::compare
