// SELECTSIMILAR: selects the visible objects of the current space that resemble reference
// objects in type and in the properties the SELECTSIMILARMODE bits name.
#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/entity_names.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/select/msg.hpp"
#include "engine/cmd/select/selecttools.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::selecttools {

namespace {

namespace ascii = brivok_base::ascii;
namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

constexpr kit::Param kSelectSimilarParams[] = {kit::handles(), kit::integer("mode", 0, 255).must_be(msg::kModeRule)};

enum Bit : std::uint32_t {
    kColour = 1,
    kLayer = 2,
    kLinetype = 4,
    kLtscale = 8,
    kLineweight = 16,
    kPlotStyle = 32,
    kStyle = 64,
    kName = 128,
};

// The style name of the kinds that have one.
const std::string* style_of(const ent::EntityKind& k) {
    switch (k.type()) {
        case Type::Text: return &k.get_if<Type::Text>()->style;
        case Type::MText: return &k.get_if<Type::MText>()->style;
        case Type::AttDef: return &k.get_if<Type::AttDef>()->text.style;
        case Type::Dimension: return &k.get_if<Type::Dimension>()->style;
        case Type::Leader: return &k.get_if<Type::Leader>()->style;
        case Type::MLeader: return &k.get_if<Type::MLeader>()->style;
        case Type::Table: return &k.get_if<Type::Table>()->style;
        case Type::Hatch: return &k.get_if<Type::Hatch>()->pattern;
        default: return nullptr;
    }
}

// The name of block references and raster images (the path when the name is empty).
std::string_view name_of(const ent::EntityKind& k) {
    if (const auto* i = k.get_if<Type::Insert>()) return i->block;
    if (const auto* i = k.get_if<Type::Image>()) return i->name.empty() ? std::string_view(i->path) : i->name;
    return {};
}

// The entity's type and the exactly comparable properties the mode asks for, as one text: two
// objects are similar when their keys are equal and, with bit 8, their linetype scales are close.
void key_of(const ent::Entity& e, std::uint32_t mode, std::string& key) {
    key.clear();
    ascii::append_lower(key, kit::dxf_name(e.kind));
    const auto field = [&key](std::string_view text) {
        key += '\x1f';
        ascii::append_lower(key, text);
    };
    const ent::Common& c = e.common;
    if (mode & kColour) {
        const auto& col = c.color;
        const auto rgb = col.rgb();
        key += fmt::format("\x1f{}:{}:{}:{}:{}", static_cast<int>(col.kind()), col.aci(), rgb.r, rgb.g, rgb.b);
    }
    if (mode & kLayer) field(c.layer);
    if (mode & kLinetype) field(c.linetype);
    if (mode & kLineweight) {
        key += fmt::format("\x1f{}:{}", static_cast<int>(c.lineweight.kind()), c.lineweight.width());
    }
    if (mode & kPlotStyle) field(c.plotStyle);
    if (mode & kStyle) {
        const std::string* style = style_of(e.kind);
        key += style != nullptr ? "\x1fS" : "\x1fN";
        if (style != nullptr) ascii::append_lower(key, *style);
    }
    if (mode & kName) field(name_of(e.kind));
}

bool close(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)}); }

// Whether a sorted list holds a value close to `a`.
bool has_close(const std::vector<double>& sorted, double a) {
    if (!std::isfinite(a)) return false;
    const double reach = 2e-9 * std::max(1.0, std::abs(a));
    for (auto it = std::ranges::lower_bound(sorted, a - reach); it != sorted.end() && *it <= a + reach; ++it) {
        if (close(a, *it)) return true;
    }
    return false;
}

class SelectSimilarM final : public Interactive {
public:
    std::string name() const override { return "SELECTSIMILAR"; }
    Prompt prompt(const Session& session) const override {
        if (settings_) {
            return Prompt("Enter properties to match (SELECTSIMILARMODE bit code)",
                          Accept{.number = true, .text = true, .enter = true})
                .with_default(std::to_string(session.settings().selectsimilarmode));
        }
        return phase_.prompt().kw({"SEttings"});
    }
    StepResult input(Session& session, const Input& in) override {
        if (settings_) {
            if (in.is(Input::Kind::Enter)) {
                settings_ = false;
            } else if (in.is(Input::Kind::Text)) {
                auto set = kit::set_variable(session, "SELECTSIMILARMODE", brivok_base::unicode::trim(in.str()));
                if (!set) return std::unexpected(set.error());
                settings_ = false;
            }
            return Step::Continue;
        }
        if (in.is_keyword("SEttings") ||
            (in.is(Input::Kind::Text) && ascii::iequals(brivok_base::unicode::trim(in.str()), "settings"))) {
            settings_ = true;
            return Step::Continue;
        }
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            case kit::SelectPhase::Outcome::Nothing: return Step::Done;
            case kit::SelectPhase::Outcome::Finished: break;
        }
        return finish(session, fed->handles);
    }
    StepResult begin(Session& session) override {
        const auto selection = session.pickfirst_selection();
        if (selection.empty()) return Step::Continue;
        session.remember_selection(selection);
        return finish(session, selection);
    }

private:
    static StepResult finish(Session& session, const std::vector<Handle>& handles) {
        return kit::SelectRun::run("selectsimilar", session, handles);
    }

    kit::SelectPhase phase_;
    bool settings_ = false;
};

}  // namespace

std::vector<Handle> similar_objects(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                    const std::vector<Handle>& references, std::uint32_t mode) {
    mode &= 0xFF;
    // Each distinct key once, with the linetype scales its references have (bit 8 only).
    std::unordered_map<std::string, std::vector<double>> buckets;
    std::string key;
    for (Handle h : references) {
        const auto e = drawing.entity(h);
        if (!e) continue;
        key_of(*e, mode, key);
        auto& scales = buckets[key];
        if (mode & kLtscale) scales.push_back(e->common.ltscale);
    }
    std::vector<Handle> out;
    const auto* store = drawing.space(space);
    if (buckets.empty() || store == nullptr) return out;
    for (auto& [k, scales] : buckets) {
        std::ranges::sort(scales);
        scales.erase(std::unique(scales.begin(), scales.end()), scales.end());
    }
    for (const auto& e : *store) {
        if (!drawing.is_visible(*e)) continue;
        key_of(*e, mode, key);
        const auto found = buckets.find(key);
        if (found == buckets.end()) continue;
        if ((mode & kLtscale) && !has_close(found->second, e->common.ltscale)) continue;
        out.push_back(e->handle);
    }
    return out;
}

namespace {

std::expected<kit::Answer, EngineError> run_selectsimilar(Session& session, const kit::Params& p) {
    auto references = p.handles();
    if (!references) return std::unexpected(references.error());
    auto given = p.opt_integer("mode");
    if (!given) return std::unexpected(given.error());
    const std::uint32_t mode =
        *given ? static_cast<std::uint32_t>(**given) : static_cast<std::uint32_t>(session.settings().selectsimilarmode);
    if (references->empty()) return std::unexpected(p.bad(msg::kMatchNone));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    auto similar = similar_objects(**doc, session.space(), *references, mode);
    if (similar.empty()) return std::unexpected(p.bad(msg::kNoneInSpace));
    session.set_selection(similar);
    const auto selected = session.selection();
    kit::Answer a = kit::Answer::object();
    a.set("selected", selected.size()).set("handles", std::span<const Handle>(selected)).set("message", msg::found(selected.size()));
    return a;
}

MachineResult selectsimilar_machine(Session&) { return std::make_unique<SelectSimilarM>(); }

}  // namespace

const kit::Register similar_commands{
    kit::Command("selectsimilar", "Select Similar", kRowDefaults)
        .params(
            "{handles? (default the selection), mode?: SELECTSIMILARMODE bits (1 colour, 2 layer, 4 linetype, 8 "
            "linetype scale, 16 lineweight, 32 plot style, 64 object style, 128 name; default the variable, 130)} "
            "\u2192 selects every visible object in the current space of the same type with those properties: "
            "{selected, handles}")
        .undo(false)
        .schema(kSelectSimilarParams)
        .machine(&selectsimilar_machine)
        .run(&run_selectsimilar),
};

}  // namespace brivok_engine::cmd::selecttools
