#include "engine/cmd/kit/layer_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "engine/block_names.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/foreign.hpp"
#include "doc/json.hpp"
#include "doc/tables/layer_json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/entity_layers.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/kit/wildcard.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit::layers {

namespace ascii = brivok_base::ascii;
using brivok_doc::entity::Lineweight;

namespace {

// The purge command and the layer listing share this bound.
constexpr std::uint64_t kMaxLayerScan = 5'000'000;
constexpr long kMaxLineweightMm100 = 211;

// A decimal number after trimming: an optional sign, digits with an optional point and fraction,
// an optional exponent, or inf, infinity and nan in any case. The header's reader of real
// variables reads exactly this.
std::optional<double> decimal_text(std::string_view text) {
    return brivok_doc::header::HVal::text(std::string(text)).as_f64();
}

Lineweight lineweight_mm(double mm) { return Lineweight::mm100(standard_lineweight(mm * 100.0)); }

}  // namespace

bool valid_name(std::string_view name) { return kit::plain_name(name); }

std::vector<std::string_view> name_pieces(std::string_view text, std::size_t max) {
    std::vector<std::string_view> out;
    while (out.size() < max) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = brivok_base::unicode::trim(text.substr(0, comma));
        if (!piece.empty()) out.push_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

namespace {

constexpr std::string_view kRecordVars[] = {kPreviousVar, kIsolationVar};

}  // namespace

std::optional<std::vector<brivok_doc::tables::Layer>> read_record(const brivok_doc::Drawing& drawing,
                                                                  std::string_view var) {
    const auto* value = drawing.header.get(var);
    const std::string* text = value != nullptr ? value->if_text() : nullptr;
    if (text == nullptr) return std::nullopt;
    auto rows = brivok_doc::tables::layers_from_json(*text);
    if (!rows) return std::nullopt;
    return std::move(*rows);
}

void each_kept_row(const brivok_doc::Drawing& drawing,
                   brivok_base::FunctionRef<void(const brivok_doc::tables::Layer&)> visit) {
    for (const auto& state : drawing.layer_states) {
        for (const auto& l : state.layers) visit(l);
    }
    for (std::string_view var : kRecordVars) {
        if (const auto rows = read_record(drawing, var)) {
            for (const auto& l : *rows) visit(l);
        }
    }
}

void edit_kept_rows(brivok_doc::Drawing& drawing, brivok_base::FunctionRef<bool(brivok_doc::tables::Layer&)> edit) {
    for (auto& state : drawing.layer_states) {
        for (auto& l : state.layers) edit(l);
    }
    for (std::string_view var : kRecordVars) {
        auto rows = read_record(drawing, var);
        if (!rows) continue;
        bool changed = false;
        for (auto& l : *rows) changed = edit(l) || changed;
        if (changed) drawing.header.set_str(var, brivok_doc::tables::layers_to_json(*rows));
    }
}

void rename_kept_rows(brivok_doc::Drawing& drawing, std::string_view from, std::string_view to) {
    const auto follow = [&](std::vector<brivok_doc::tables::Layer>& rows) {
        const auto of = [&](std::string_view name) {
            return [name](const brivok_doc::tables::Layer& l) { return ascii::iequals(l.name, name); };
        };
        if (std::ranges::none_of(rows, of(from))) return false;
        if (!ascii::iequals(from, to)) std::erase_if(rows, of(to));
        for (auto& l : rows) {
            if (ascii::iequals(l.name, from)) l.name = to;
        }
        return true;
    };
    for (auto& state : drawing.layer_states) follow(state.layers);
    for (std::string_view var : kRecordVars) {
        auto rows = read_record(drawing, var);
        if (rows && follow(*rows)) drawing.header.set_str(var, brivok_doc::tables::layers_to_json(*rows));
    }
}

std::string current_layer(const brivok_doc::Drawing& drawing) { return drawing.header.str("CLAYER", "0"); }

void keep_current_thawed(brivok_doc::tables::Layer& layer, bool was_frozen, std::string_view current) {
    if (!was_frozen && layer.frozen && ascii::iequals(layer.name, current)) layer.frozen = false;
}

void take_kept_row(const brivok_doc::Drawing& drawing, brivok_doc::tables::Layer& layer,
                   const brivok_doc::tables::Layer& row) {
    std::string linetype = std::move(layer.linetype);
    layer = row;
    // The row came from a file as the drawing's own text: its table may have lost that linetype
    // since, and a layer naming none makes a file other programs refuse.
    if (brivok_doc::tables::find_named(drawing.linetypes, layer.linetype) == nullptr) {
        layer.linetype = std::move(linetype);
    }
    layer.transparency = std::min<std::uint8_t>(layer.transparency, kMaxLayerTransparency);
}

void restore_state(brivok_doc::Drawing& drawing, const std::vector<brivok_doc::tables::Layer>& saved) {
    const std::string current = current_layer(drawing);
    for (const auto& row : saved) {
        if (auto* layer = drawing.layer(row.name)) {
            const bool frozen = layer->frozen;
            take_kept_row(drawing, *layer, row);
            keep_current_thawed(*layer, frozen, current);
        }
    }
}

bool is_picture(const brivok_doc::Drawing& drawing, const brivok_doc::tables::Block& block) {
    const std::string& name = block.name;
    if (name.size() >= 2 && name[0] == '*' && (name[1] == 'D' || name[1] == 'd')) return true;
    if (!drawing.foreign) return false;
    for (const auto& [table, kept] : drawing.foreign->table_blocks) {
        if (ascii::iequals(kept, name)) return true;
    }
    return false;
}

NameSet idle_pictures(const brivok_doc::Drawing& drawing) {
    NameSet idle;
    for (const auto& [key, block] : drawing.blocks) {
        if (is_picture(drawing, *block)) idle.insert(ascii::lower(block->name));
    }
    if (idle.empty()) return idle;
    const auto drawn = [&](const std::string& name) {
        if (!idle.empty()) idle.erase(ascii::lower(name));
    };
    std::uint64_t seen = 0;
    const auto visit = [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            if (++seen > kMaxLayerScan) return false;
            brivok_engine::each_drawn_block(*e, drawn);
            kept_entity_names(drawing, *e, "BLOCK_RECORD", drawn);
            using Type = brivok_doc::entity::EntityKind::Type;
            if (e->kind.type() == Type::Table) {
                if (const auto kept = drawing.kept_table_block(*e)) drawn(*kept);
            } else if (const auto* raw = e->kind.get_if<Type::Unknown>()) {
                // An object kept as read names its block by name (group 2) before its extended data.
                for (const auto& t : raw->tags) {
                    if (t.code >= 1000) break;
                    if (t.code == 2) drawn(t.value);
                }
            }
        }
        return true;
    };
    // Past the bound some owner may go unseen: then none counts as idle.
    if (!visit(drawing.model)) return {};
    for (const auto& layout : drawing.layouts) {
        if (!visit(layout.entities)) return {};
    }
    for (const auto& [name, block] : drawing.blocks) {
        if (!visit(block->entities)) return {};
    }
    if (drawing.foreign) {
        for (const std::string& name : drawing.foreign->named_in_kept_data("BLOCK_RECORD")) drawn(name);
    }
    return idle;
}

NameSet used_layers(const brivok_doc::Drawing& drawing) {
    const NameSet idle = idle_pictures(drawing);
    NameSet used;
    std::uint64_t seen = 0;
    std::string key;  // reused, so that a name already in the set costs no allocation
    const auto visit = [&](const brivok_doc::store::EntityStore& store) {
        for (const auto& e : store) {
            if (seen == kMaxLayerScan) return false;
            ++seen;
            for_each_layer(*e, [&](std::string_view name) {
                key.clear();
                ascii::append_lower(key, name);
                if (!used.contains(key)) used.insert(key);
            });
            // An object kept as read may name layers by handle, as another application's does.
            kept_entity_names(drawing, *e, "LAYER", [&](const std::string& name) { used.insert(ascii::lower(name)); });
        }
        return seen < kMaxLayerScan;
    };
    // Model space, each layout's paper space, then each block definition in name order.
    if (!visit(drawing.model)) return used;
    for (const auto& layout : drawing.layouts) {
        if (!visit(layout.entities)) return used;
    }
    for (const auto& [name, block] : drawing.blocks) {
        if (idle.contains(ascii::lower(block->name))) continue;
        if (!visit(block->entities)) return used;
    }
    return used;
}

std::uint16_t standard_lineweight(double mm100) {
    if (!(mm100 > 0.0)) return 0;
    if (mm100 >= static_cast<double>(kMaxLineweightMm100)) return static_cast<std::uint16_t>(kMaxLineweightMm100);
    // Typed millimetres times 100 carry binary noise (0.07 x 100 is 7.000000000000001); rounded
    // to a millionth, a value halfway between two standard weights is a tie, kept by the thinner.
    const double x = std::round(mm100 * 1e6) / 1e6;
    std::uint16_t best = 0;
    for (std::uint16_t w : brivok_doc::entity::kStandardLineweights) {
        if (std::abs(w - x) < std::abs(best - x)) best = w;
    }
    return best;
}

std::optional<Lineweight> parse_lw(const Json& value) {
    if (value.is_number()) return lineweight_mm(value.get<double>());
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (ascii::iequals(text, "ByLayer")) return Lineweight::by_layer();
    if (ascii::iequals(text, "ByBlock")) return Lineweight::by_block();
    if (ascii::iequals(text, "Default")) return Lineweight::default_weight();
    std::string lower = ascii::lower(text);
    std::string_view rest = lower;
    while (rest.ends_with("mm")) rest.remove_suffix(2);
    const auto mm = decimal_text(rest);
    if (!mm) return std::nullopt;
    return lineweight_mm(*mm);
}

std::string msg::cannot_find(std::string_view name) {
    return fmt::format("Cannot find layer \"{}\".", brivok_base::quote::text(name));
}

std::vector<std::string> matching(Session& session, std::string_view text) {
    std::vector<std::string> out;
    auto doc = session.doc();
    if (!doc) return out;
    const brivok_doc::Drawing& d = **doc;
    NameSet taken;
    std::vector<std::string> missing;
    for (const std::string_view piece : name_pieces(text, kMaxNamePieces)) {
        // A layer's own name names that layer alone, though "#" in it would match digits and
        // not itself: A#1 is the layer A#1, not A01.
        if (const auto* exact = d.layer(piece)) {
            if (taken.insert(ascii::lower(exact->name)).second) out.push_back(exact->name);
            continue;
        }
        const kit::Wildcard pattern(piece);
        bool any = false;
        for (const auto& l : d.layers) {
            if (!pattern.matches(l.name)) continue;
            any = true;
            if (taken.insert(ascii::lower(l.name)).second) out.push_back(l.name);
        }
        if (!any) missing.emplace_back(piece);
    }
    for (const auto& m : missing) session.echo(msg::cannot_find(m));
    return out;
}

std::expected<Json, EngineError> call(Session& session, std::string_view id, const Json& params) {
    const CommandSpec* spec = session.commands().find(id);
    if (spec == nullptr || spec->run == nullptr) return std::unexpected(EngineError::unknown_command(std::string(id)));
    return spec->run(session, params);
}

std::string message(const EngineError& error) {
    return error.kind() == EngineError::Kind::BadParams ? error.detail() : error.text();
}

}  // namespace brivok_engine::cmd::kit::layers
