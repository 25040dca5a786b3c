// SCALELISTEDIT and the operations on the drawing's annotation scale list that the other
// annotation-scale commands share.
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/json_sink.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/foreign.hpp"
#include "engine/cmd/annoscale/annoscale.hpp"
#include "engine/cmd/annoscale/msg.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::annoscale {

namespace {

using msg::kListId;

// Maintains the drawing's list of annotation scales: looking up, adding, deleting, resetting and
// printing entries, and parsing typed ratios. The parameter run and the interactive machine change
// the list through the same helpers, so both obey the same rules for names, units and duplicates.
// Deletion and reset depend on in_use, which gathers the current scale, those carried by entities
// and those named by data kept from a file; deletion refuses these and reset keeps their names
// listed. Names are compared with ASCII case folded throughout, and kMaxScales limits additions.
bool usable(double v) { return std::isfinite(v) && v > 0.0; }

// The caller's command id goes into the error, so the same failed lookup can refuse as either
// command.
EngineError not_listed(std::string_view id, std::string_view name) { return bad(id, msg::not_listed(name)); }

// Scale names compared as the list compares them: ASCII letters folded, other bytes exact.
std::string name_key(std::string_view name) { return brivok_base::ascii::lower(name); }

// `used` is passed in so that several deletions can share one walk of the drawing. It must come
// from in_use on the same drawing.
std::expected<void, EngineError> delete_unused(brivok_doc::Drawing& drawing, std::string_view name,
                                               const std::vector<AnnoScale>& used) {
    auto found = find_scale(drawing, kListId, name);
    if (!found) return std::unexpected(found.error());
    // Refers to the copy that find_scale returned, not to an element of the drawing's list. The
    // erase below moves elements while comparing against this name, so a reference into the list
    // would not do.
    const std::string& listed = found->name;
    // Tested before `used`, because in_use puts the current scale into its result as well. The
    // other way round, the current scale would be reported as used by objects.
    if (brivok_base::ascii::iequals(listed, drawing.current_anno_scale().name)) {
        return std::unexpected(bad(kListId, msg::is_current(listed)));
    }
    for (const AnnoScale& s : used) {
        if (brivok_base::ascii::iequals(listed, s.name)) {
            return std::unexpected(bad(kListId, msg::in_use(listed)));
        }
    }
    std::erase_if(drawing.anno_scales,
                  [&](const AnnoScale& s) { return brivok_base::ascii::iequals(s.name, listed); });
    return {};
}

}  // namespace

// Returns a copy, so the result stays valid when the list is changed afterwards. delete_unused
// relies on this.
std::expected<AnnoScale, EngineError> find_scale(const brivok_doc::Drawing& drawing, std::string_view id,
                                                 std::string_view name) {
    const AnnoScale* s = drawing.anno_scale(name);
    if (s == nullptr) return std::unexpected(not_listed(id, name));
    return *s;
}

// All checks use the trimmed name, and that is also the name stored. The list is touched only by
// the last step, so a refusal leaves it as it was.
std::expected<void, EngineError> add_to_list(brivok_doc::Drawing& drawing, AnnoScale scale) {
    const std::string name(brivok_base::unicode::trim(scale.name));
    // Counts characters, whereas the later check on size() counts bytes. A name of 200 two-byte
    // characters passes the first limit and fails the second with 400 bytes.
    const std::size_t length = brivok_base::utf8::count(name);
    if (length == 0 || length > 255) return std::unexpected(bad(kListId, msg::kNameLength));
    // Files keep a name of 255 bytes: a longer one would read back cut, under another name than
    // the objects and CANNOSCALE give it.
    if (name.size() > 255) return std::unexpected(bad(kListId, msg::kNameBytes));
    // A saved file cannot keep a control character in a name (a line feed breaks the DXF group):
    // the scale would read back under another name than the objects and CANNOSCALE give it.
    if (brivok_base::unicode::has_control(name)) return std::unexpected(bad(kListId, msg::kNameControl));
    // The quotient is checked as well because two usable numbers can still give an unusable
    // factor: 1e300 drawing units over 1e-300 paper units overflows to infinity, and the reverse
    // underflows to 0.
    if (!usable(scale.paperUnits) || !usable(scale.drawingUnits) || !usable(scale.drawingUnits / scale.paperUnits)) {
        return std::unexpected(bad(kListId, msg::kUnitsPositive));
    }
    if (drawing.anno_scale(name) != nullptr) {
        return std::unexpected(bad(kListId, msg::already_exists(name)));
    }
    // Comes after the duplicate check, so adding a name already present in a full list reports the
    // duplicate.
    if (drawing.anno_scales.size() >= kMaxScales) return std::unexpected(bad(kListId, msg::kListFull));
    drawing.anno_scales.push_back({name, scale.paperUnits, scale.drawingUnits});
    return {};
}

// Walks the drawing anew on each call, which suits a single deletion. For several names, compute
// in_use once and call delete_unused as run_scalelistedit does.
std::expected<void, EngineError> delete_from_list(brivok_doc::Drawing& drawing, std::string_view name) {
    return delete_unused(drawing, name, in_use(drawing));
}

// Returns copies without repeated names, the current scale first, then in the order met. At most
// kMaxScales are returned, so the walks stop early once that many are found.
std::vector<AnnoScale> in_use(const brivok_doc::Drawing& drawing) {
    std::vector<AnnoScale> out{drawing.current_anno_scale()};
    // Seeded with the current scale so that an entity carrying it does not add it a second time.
    std::unordered_set<std::string> seen{name_key(out.front().name)};
    auto walk = [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            // Ends this walk only; with the result full, a walk of a later layout returns at its
            // first entity.
            if (out.size() >= kMaxScales) return;
            if (!brivok_doc::anno::is_annotative(*e)) continue;
            for (const AnnoScale& s : e->common.annoScales) {
                if (out.size() >= kMaxScales) return;
                // insert() reports whether the key was new, which makes this both the test and the
                // record. If two objects carry the same name with different units, the one met
                // first wins.
                if (seen.insert(name_key(s.name)).second) out.push_back(s);
            }
        }
    };
    // Paper layouts hold entities of their own, so a scale used only on a layout would look unused
    // if the model alone were walked.
    walk(drawing.model);
    for (const auto& layout : drawing.layouts) walk(layout.entities);
    // Scale data kept from the file read (objects annotative there) names its scales in the list:
    // without them it would name no scale once saved.
    if (drawing.foreign) {
        // The references are gathered as names first and then matched against the list, since the
        // units come from the list entries. A reference whose name is not listed adds nothing.
        std::unordered_set<std::string> named;
        for (const auto& [handle, id] : drawing.foreign->refs)
            if (auto listed = brivok_doc::listed_scale_name(id)) named.insert(name_key(*listed));
        for (const AnnoScale& s : drawing.anno_scales) {
            if (out.size() >= kMaxScales) break;
            if (named.contains(name_key(s.name)) && seen.insert(name_key(s.name)).second) out.push_back(s);
        }
    }
    return out;
}

// The defaults come first, followed by the scales in use that the defaults lack. Unused custom
// scales are dropped.
void reset_list(brivok_doc::Drawing& drawing, bool metric) {
    std::vector<AnnoScale> list = metric ? brivok_doc::anno::metric_scales() : brivok_doc::anno::imperial_scales();
    std::unordered_set<std::string> seen;
    for (const AnnoScale& s : list) seen.insert(name_key(s.name));
    // in_use has to run while the old list is still in place, because it looks up the scales named
    // by kept file data there. It returns copies, so moving them out does not disturb the
    // entities.
    for (AnnoScale& s : in_use(drawing)) {
        // A used scale whose name matches a default is not appended, so the list then holds the
        // default's units for that name.
        if (seen.insert(name_key(s.name)).second) list.push_back(std::move(s));
    }
    drawing.anno_scales = std::move(list);
}

// Returns paper units first, then drawing units: "1:50" gives 1 and 50. No separator, an
// unreadable side, or a side that is zero or negative gives nullopt.
std::optional<std::pair<double, double>> parse_ratio(std::string_view text) {
    std::size_t at = text.find(':');
    // "=" is tried only when the text has no colon, which lets 1/4" = 1'-0" be split into its two
    // distances.
    if (at == std::string_view::npos) at = text.find('=');
    if (at == std::string_view::npos) return std::nullopt;
    const auto paper = units::parse_distance(text.substr(0, at));
    const auto drawing = units::parse_distance(text.substr(at + 1));
    if (!paper || !drawing || !usable(*paper) || !usable(*drawing)) return std::nullopt;
    return std::pair{*paper, *drawing};
}

void echo_list(Session& session) {
    auto doc = session.doc();
    if (!doc) return;
    for (const AnnoScale& s : (*doc)->anno_scales) {
        session.echo(msg::scale_line(s.name, fmt_units(s.paperUnits), fmt_units(s.drawingUnits)));
    }
}

// An empty string means Enter or blank text, which callers treat as taking the default or leaving;
// nullopt means input of another kind, which they ignore. Picked keywords and typed words come out
// alike, so the machines compare words just once.
std::optional<std::string> typed_text(const Input& in) {
    if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
        return std::string(brivok_base::unicode::trim(in.str()));
    }
    if (in.is(Input::Kind::Enter)) return std::string();
    return std::nullopt;
}

namespace {

// The list as SCALELISTEDIT answers it: [{drawingUnits, name, paperUnits}, ...].
struct ScaleListView {
    // Borrowed from the drawing, so the view must not outlive it.
    const std::vector<AnnoScale>* scales;
};

void serialize(brivok_base::json::Sink& sink, const ScaleListView& v) {
    sink.begin_array();
    for (const AnnoScale& s : *v.scales) {
        sink.begin_object();
        sink.member("drawingUnits", s.drawingUnits);
        sink.member("name", s.name);
        sink.member("paperUnits", s.paperUnits);
        sink.end_object();
    }
    sink.end_array();
}

// {"scales": [...], "current": name}
kit::Answer list_answer(const brivok_doc::Drawing& drawing) {
    kit::Answer a = kit::Answer::object();
    a.set("current", drawing.current_anno_scale().name).record("scales", ScaleListView{&drawing.anno_scales});
    return a;
}

constexpr kit::Param kScaleListParams[] = {kit::value("add"), kit::value("delete"), kit::value("reset")};

// Reads and checks the form of all three parameters before asking for the mutable drawing. Whether
// names exist, are in use or are already taken depends on the list and is checked while the edits
// are applied.
std::expected<kit::Answer, EngineError> run_scalelistedit(Session& session, const kit::Params& p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto reset_given = p.opt_value("reset");
    if (!reset_given) return std::unexpected(reset_given.error());
    auto reset = reset_value(*reset_given, (*doc)->header.is_metric());
    if (!reset) return std::unexpected(reset.error());
    auto delete_given = p.opt_value("delete");
    if (!delete_given) return std::unexpected(delete_given.error());
    auto deletions = names(kListId, *delete_given);
    if (!deletions) return std::unexpected(deletions.error());
    auto add_given = p.opt_value("add");
    if (!add_given) return std::unexpected(add_given.error());
    auto addition = addition_value(*add_given);
    if (!addition) return std::unexpected(addition.error());
    // Nothing to change means a plain query, answered from the read-only drawing.
    if (*reset == Reset::None && deletions->empty() && !*addition) return list_answer(**doc);

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    // The order is reset, delete, add. Deletions therefore apply to the list after the reset, and
    // an unused "1:50" can be deleted and added again with other units in one call.
    if (*reset != Reset::None) reset_list(drawing, *reset == Reset::Metric);
    if (!deletions->empty()) {
        // One walk of the drawing for all deletions: deleting list entries changes neither the
        // current scale nor what the objects carry.
        const std::vector<AnnoScale> used = in_use(drawing);
        for (const std::string& name : *deletions) {
            if (auto r = delete_unused(drawing, name, used); !r) return std::unexpected(r.error());
        }
    }
    if (*addition) {
        // By now a reset and the deletions have freed their places, so the duplicate and capacity
        // checks see the list that will be kept.
        if (auto r = add_to_list(drawing, std::move(**addition)); !r) return std::unexpected(r.error());
    }
    return list_answer(drawing);
}

}  // namespace

namespace {

enum class ListStage : std::uint8_t { Menu, Name, Ratio, Delete, Reset };

// Menu is the hub: Delete and Reset return to it after one answer, and Name leads on to Ratio
// before returning. It ends on Escape, or at the menu on Enter or Exit.
class ScaleListM final : public Interactive {
public:
    std::string name() const override { return "SCALELISTEDIT"; }

    Prompt prompt(const Session&) const override {
        const Accept accept{.text = true, .enter = true};
        switch (stage_) {
        case ListStage::Menu:
            return Prompt("Enter option", accept).kw({"?", "Add", "Delete", "Reset", "Exit"}).with_default("Exit");
        // Scale names and ratios hold spaces and quotes (1/4" = 1'-0"): the whole line is one answer.
        case ListStage::Name: return Prompt("Enter name for new scale", accept).whole_line();
        case ListStage::Ratio:
            // The default shown must match the "1:1" that input() substitutes for an empty answer.
            return Prompt("Enter scale ratio (paper units:drawing units)", accept).with_default("1:1").whole_line();
        case ListStage::Delete: return Prompt("Enter name of scale to delete", accept).kw({"?"}).whole_line();
        case ListStage::Reset:
            return Prompt("Reset the scale list to the defaults?", accept).kw({"Yes", "No"}).with_default("No");
        }
        return Prompt("Enter option", accept);
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        auto typed = typed_text(in);
        if (!typed) return Step::Continue;
        std::string text = std::move(*typed);
        const ListStage stage = stage_;
        // Goes back to the menu in advance, so a branch that finishes, gives up or echoes a
        // refusal needs no reset of its own. Branches that ask again or move on must set the stage
        // themselves, which is why the switch uses the saved copy.
        stage_ = ListStage::Menu;
        const std::string word = brivok_base::ascii::lower(text);
        switch (stage) {
        case ListStage::Menu:
            if (word.empty() || word == "e" || word == "exit") return Step::Done;
            if (word == "a" || word == "add") {
                stage_ = ListStage::Name;
            } else if (word == "d" || word == "delete") {
                stage_ = ListStage::Delete;
            } else if (word == "r" || word == "reset") {
                stage_ = ListStage::Reset;
            } else if (word == "?") {
                echo_list(session);
            } else {
                session.echo(std::string(msg::kInvalidKeyword));
            }
            return Step::Continue;
        case ListStage::Name: {
            // Enter without a name abandons the addition and shows the menu again.
            if (text.empty()) return Step::Continue;
            auto doc = session.doc();
            if (!doc) return std::unexpected(doc.error());
            // Checked here so that a taken name is refused before the ratio is asked for. The
            // other name rules, such as length and control characters, are applied by add_to_list
            // after the ratio.
            if ((*doc)->anno_scale(text) != nullptr) {
                session.echo(msg::name_taken(text));
                return Step::Continue;
            }
            new_name_ = text;
            stage_ = ListStage::Ratio;
            return Step::Continue;
        }
        case ListStage::Ratio: {
            auto ratio = parse_ratio(text.empty() ? std::string_view("1:1") : std::string_view(text));
            if (!ratio) {
                session.echo(std::string(msg::kRatioHint));
                // Stays at this prompt with new_name_ intact, so only the ratio has to be typed
                // again.
                stage_ = ListStage::Ratio;
                return Step::Continue;
            }
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            // The pair holds paper units first, the same order as the fields of the scale. A
            // refusal is echoed and the menu follows, as the stage was already reset.
            if (auto r = add_to_list(**d, {new_name_, ratio->first, ratio->second}); !r) {
                session.echo(r.error().text());
            }
            return Step::Continue;
        }
        case ListStage::Delete: {
            if (text.empty()) return Step::Continue;
            if (text == "?") {
                echo_list(session);
                // Unlike an empty answer, "?" keeps the deletion going: the list is shown and the
                // name is asked for again.
                stage_ = ListStage::Delete;
                return Step::Continue;
            }
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            if (auto r = delete_from_list(**d, text); !r) session.echo(r.error().text());
            return Step::Continue;
        }
        case ListStage::Reset: {
            // Anything other than y or yes counts as no, including Enter, in line with the default
            // shown.
            if (word != "y" && word != "yes") return Step::Continue;
            auto doc = session.doc();
            if (!doc) return std::unexpected(doc.error());
            // Copied out as a plain bool before the mutable drawing is requested, so the choice of
            // defaults does not depend on the read-only access obtained above.
            const bool metric = (*doc)->header.is_metric();
            auto d = session.doc_mut();
            if (!d) return std::unexpected(d.error());
            reset_list(**d, metric);
            return Step::Continue;
        }
        }
        return Step::Continue;
    }

private:
    ListStage stage_ = ListStage::Menu;
    std::string new_name_;  // carried from the name prompt to the ratio prompt
};

MachineResult scalelist_machine(Session&) { return std::make_unique<ScaleListM>(); }

}  // namespace

// The machine serves interactive use and the run function serves calls with parameters. The
// parameter names in the text, in kScaleListParams and in run_scalelistedit have to agree.
const kit::Register scale_list_commands{
    kit::Command("scalelistedit", "Scale List...", kRowDefaults)
        .menu({"Format", "Scale List..."})
        .aliases({"-scalelistedit"})
        .params("{add?: {name, ratio: \"paper:drawing\" (e.g. \"1:50\") | paperUnits + drawingUnits}, delete?: name | "
                "[names], reset?: true | \"metric\" | \"imperial\"} → scales, current (no parameters: list only)")
        .schema(kScaleListParams)
        .machine(&scalelist_machine)
        .run(&run_scalelistedit),
};

}  // namespace brivok_engine::cmd::annoscale
