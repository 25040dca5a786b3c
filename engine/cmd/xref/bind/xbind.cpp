// XBIND: single dependent symbols copied as ordinary ones named XREF$0$NAME, with the symbols
// they need bound first.
#include <map>
#include <set>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "base/json_sink.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/kit/wildcard.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

namespace ascii = brivok_base::ascii;
using brivok_doc::Drawing;
using brivok_doc::tables::find_named;
using load::Sym;

namespace bind {

namespace {

// The symbol asked for is at depth 0 and each symbol it needs is one deeper, so depths 0 to 16 are
// bound and 17 is refused. This also ends a circle of blocks: a block's copy enters the drawing
// only after its needs are bound, so a circle never meets its own copy and would otherwise recurse
// without end.
constexpr int kMaxDepth = 16;

using BoundNames = std::map<std::pair<Sym, std::string>, std::string>;

// Declared ahead because bind_row and bind_block call back into it for the symbols they need,
// while it in turn calls both of them.
std::expected<std::string, std::string> xbind_in(Drawing& d, Sym kind, std::string_view name, int depth);

// Appends the copy under the first name X$n$R that is free, or gives the name of an existing row
// that is this very copy (bound before). Never adopts an unrelated row of that name.
template <class Row>
std::expected<std::string, std::string> place_row(std::vector<Row>& rows, Row copy, std::string_view xref,
                                                  std::string_view rest, std::string_view name) {
    for (int i = 0; i < kMaxNumber; ++i) {
        std::string b = bound_name(xref, i, rest);
        if (b.size() > kMaxBoundBytes) return std::unexpected(msg::bound_too_long(name));
        // Named before the comparison, so that the row is weighed exactly as it would be stored.
        copy.name = b;
        const Row* have = find_named(rows, b);
        if (have == nullptr) {
            rows.push_back(std::move(copy));
            return b;
        }
        // With X$0$R held by a different row, the loop goes on to X$1$R; if that one equals the
        // copy, its name is given back and nothing is added. Binding the same symbol twice
        // therefore gives one row.
        if (*have == copy) return have->name;
    }
    return std::unexpected(msg::names_exhausted(name));
}

// Binds one table row: copies it, binds the one symbol a layer or dimension style may depend on,
// then lets place_row choose the name. The dependent row itself stays in the table unchanged.
template <class Row>
std::expected<std::string, std::string> bind_row(std::vector<Row>& rows, std::string_view name, std::string_view xref,
                                                 std::string_view rest, int depth, Drawing& d) {
    const Row* row = find_named(rows, name);
    if (row == nullptr) return std::unexpected(msg::no_symbol(name));
    // A copy by value, since place_row appends to this same vector and the append may move the
    // rows that `row` points into.
    Row copy = *row;
    if constexpr (std::is_same_v<Row, brivok_doc::tables::Layer>) {
        // The linetype is bound before the layer is placed. On a second binding it resolves to the
        // same bound name, so the layer's copy again equals the row stored the first time and
        // place_row recognises it. With the dependent name still in the copy, the two would
        // differ.
        if (brivok_doc::tables::xref_dependent(copy.linetype)) {
            auto lt = xbind_in(d, Sym::Linetype, copy.linetype, depth + 1);
            if (!lt) return lt;
            copy.linetype = *lt;
        }
    }
    if constexpr (std::is_same_v<Row, brivok_doc::tables::DimStyle>) {
        if (brivok_doc::tables::xref_dependent(copy.textStyle)) {
            auto ts = xbind_in(d, Sym::TextStyle, copy.textStyle, depth + 1);
            if (!ts) return ts;
            copy.textStyle = *ts;
        }
    }
    return place_row(rows, std::move(copy), xref, rest, name);
}

// Whether the table of that kind holds the name. xbind_in asks this about the dependent name
// itself, to refuse a missing symbol before any work is done.
bool taken(const Drawing& d, Sym kind, std::string_view name) {
    switch (kind) {
        case Sym::Layer: return find_named(d.layers, name) != nullptr;
        case Sym::Linetype: return find_named(d.linetypes, name) != nullptr;
        case Sym::TextStyle: return find_named(d.text_styles, name) != nullptr;
        case Sym::DimStyle: return find_named(d.dim_styles, name) != nullptr;
        case Sym::MLeaderStyle: return find_named(d.mleader_styles, name) != nullptr;
        case Sym::TableStyle: return find_named(d.table_styles, name) != nullptr;
        case Sym::Block: return d.block(name) != nullptr;
    }
    return false;
}

std::expected<std::string, std::string> bind_block(Drawing& d, std::string_view name, std::string_view xref,
                                                   std::string_view rest, int depth) {
    const auto source = d.block(name);
    if (!source) return std::unexpected(msg::no_symbol(name));
    // A block bound before under X$n$R is recognised by its base point and entity count; any
    // other block of that name is left alone and the next number is taken. An anonymous block (a
    // dimension's picture, an array's) stays anonymous: a fresh name of its kind, as binding the
    // whole xref gives it (X$n$R would hold a "*", which no block name may).
    std::string b;
    // A named block settles its name first, so one already bound returns here without its needs
    // being bound again.
    if (!source->anonymous) {
        for (int i = 0;; ++i) {
            if (i == kMaxNumber) return std::unexpected(msg::names_exhausted(name));
            b = bound_name(xref, i, rest);
            if (b.size() > kMaxBoundBytes) return std::unexpected(msg::bound_too_long(name));
            const auto have = d.block(b);
            if (!have) break;
            // A block that is itself an xref is never taken for the earlier copy, even when its
            // base point and entity count agree.
            if (have->base == source->base && have->entities.len() == source->entities.len() && !have->xrefPath) {
                return have->name;
            }
        }
    }
    // The renaming walk serves here only to list names: the callback notes each dependent one and
    // answers nullopt, and the entity it walks is a throwaway copy. The set keeps a symbol used by
    // many entities from being bound once for each of them.
    std::set<std::pair<Sym, std::string>> needs;
    for (const auto& e : source->entities) {
        brivok_doc::entity::Entity probe = *e;
        load::rename_refs(probe, [&](Sym k, std::string_view n) -> std::optional<std::string> {
            if (brivok_doc::tables::xref_dependent(n)) needs.emplace(k, std::string(n));
            return std::nullopt;
        });
    }
    BoundNames map;
    for (const auto& [k, n] : needs) {
        auto bound = xbind_in(d, k, n, depth + 1);
        if (!bound) return bound;
        // Keyed by the upper-cased name, as the lookup in `rename` is, so entities that spell a
        // symbol in different case find the same bound name.
        map[{k, ascii::upper(n)}] = *bound;
    }
    if (source->anonymous) {
        // Taken after the blocks it needs, which may be anonymous too, have their names.
        auto fresh = d.anonymous_block_name(anonymous_prefix(name));
        if (!fresh) return std::unexpected(msg::names_exhausted(name));
        b = std::move(*fresh);
    }
    // Only the fields set below come over from the source. Its xrefPath and xrefStatus are not
    // among them, as the copy is to be an ordinary block.
    auto def = std::make_shared<brivok_doc::tables::Block>(b);
    def->anonymous = source->anonymous;
    def->base = source->base;
    def->description = source->description;
    def->explodable = source->explodable;
    def->uniformScale = source->uniformScale;
    def->units = source->units;
    auto rename = [&](Sym k, std::string_view n) -> std::optional<std::string> {
        if (auto it = map.find({k, ascii::upper(n)}); it != map.end()) return it->second;
        return std::nullopt;
    };
    // The copies wait for every new handle: a hatch then follows the copy of its boundary, a
    // dimension the copies it measures, never the dependent block's objects, which go at reload.
    kit::HandleMap handles;
    std::vector<brivok_doc::entity::Entity> copies;
    for (const auto& e : source->entities) {
        brivok_doc::entity::Entity copy = *e;
        auto h = d.next_handle.take();
        if (!h) return std::unexpected(h.error().message());
        handles.emplace(e->handle, *h);
        copy.handle = *h;
        load::rename_refs(copy, rename);
        copies.push_back(std::move(copy));
    }
    for (brivok_doc::entity::Entity& copy : copies) {
        kit::relink(copy, handles);
        (void)def->entities.push(std::move(copy));
    }
    kit::carry_kept(d, d.kept(), handles, kit::KeptFrom::Target);
    // Stored last: a failure above leaves no half-filled definition under this name. Symbols bound
    // for its needs and handles already taken do remain in the drawing after such a failure.
    d.blocks.insert_or_assign(b, std::move(def));
    return b;
}

// Checks the name and its xref, then hands over to the binder for the kind. The first bar splits
// the name: for A|B|C the xref is A and the rest B|C, which bound_rest turns into B$0$C, giving
// A$0$B$0$C when number 0 is free. Names with nothing before or after the bar, such as |C or A|,
// are refused.
std::expected<std::string, std::string> xbind_in(Drawing& d, Sym kind, std::string_view name, int depth) {
    if (depth > kMaxDepth) return std::unexpected(std::string(msg::kBlocksTooDeep));
    const std::size_t bar = name.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) {
        return std::unexpected(msg::not_dependent(name));
    }
    const std::string_view x = name.substr(0, bar);
    const auto xb = d.block(x);
    // An ordinary block called x, an xref that is not loaded and no such block at all get the same
    // refusal.
    if (!xb || !xb->xrefPath || xb->xrefStatus != Loaded) return std::unexpected(msg::xref_not_loaded(x));
    if (!taken(d, kind, name)) return std::unexpected(msg::no_symbol(name));
    const std::string rest = bound_rest(name.substr(bar + 1));
    switch (kind) {
        case Sym::Layer: return bind_row(d.layers, name, x, rest, depth, d);
        case Sym::Linetype: return bind_row(d.linetypes, name, x, rest, depth, d);
        case Sym::TextStyle: return bind_row(d.text_styles, name, x, rest, depth, d);
        case Sym::DimStyle: return bind_row(d.dim_styles, name, x, rest, depth, d);
        case Sym::Block: return bind_block(d, name, x, rest, depth);
        // These two kinds are not bound singly. The refusal also reaches a block that needs such a
        // style, since bind_block gives up at the first need that fails.
        case Sym::MLeaderStyle:
        case Sym::TableStyle: break;
    }
    return std::unexpected(std::string(msg::kKindRefused));
}

}  // namespace

// Gives the name the symbol now has, which may be that of a copy bound earlier. On failure the
// drawing can keep symbols bound along the way, so a caller that wants all or nothing must work on
// a copy, as bind_dependents does.
std::expected<std::string, std::string> xbind(Drawing& d, Sym kind, std::string_view name) {
    return xbind_in(d, kind, name, 0);
}

// Binds every dependent name the entity carries and renames it in place. Nothing is reported: a
// name that cannot be bound gets the same nullopt as one that needs no binding.
void bind_names(Drawing& d, brivok_doc::entity::Entity& entity) {
    // A dimension's picture is drawn anew for the copy rather than bound as a block of its own.
    using Type = brivok_doc::entity::EntityKind::Type;
    auto* dim = entity.kind.get_if<Type::Dimension>();
    // Cleared before the walk below, which would otherwise offer the picture's name and have it
    // bound.
    if (dim != nullptr && dim->block && brivok_doc::tables::xref_dependent(*dim->block)) dim->block.reset();
    load::rename_refs(entity, [&](Sym k, std::string_view n) -> std::optional<std::string> {
        if (!brivok_doc::tables::xref_dependent(n)) return std::nullopt;
        auto bound = xbind_in(d, k, n, 0);
        if (!bound) return std::nullopt;
        return std::move(*bound);
    });
}

}  // namespace bind

namespace {

constexpr std::string_view kId = "xbind";

// Case and surrounding blanks do not matter: " LA " gives Layer. Multileader and table styles have
// no word here, so the command refuses them as an unknown type.
std::optional<Sym> kind_of(std::string_view text) {
    const std::string t = ascii::lower(brivok_base::unicode::trim(text));
    if (t == "b" || t == "block") return Sym::Block;
    if (t == "d" || t == "dimstyle") return Sym::DimStyle;
    if (t == "s" || t == "style") return Sym::TextStyle;
    if (t == "la" || t == "layer") return Sym::Layer;
    if (t == "lt" || t == "ltype" || t == "linetype") return Sym::Linetype;
    return std::nullopt;
}

template <class Row>
void names_of(const std::vector<Row>& rows, std::vector<std::string>& out) {
    for (const Row& r : rows) out.push_back(r.name);
}

// The names of one kind that are both dependent and matched by a pattern. Since both tests must
// hold, a wide wildcard does not pick up the host's own symbols.
std::vector<std::string> dependents(const Drawing& d, Sym kind, std::string_view names) {
    const auto pieces = patterns(names);
    std::vector<std::string> all;
    switch (kind) {
        case Sym::Layer: names_of(d.layers, all); break;
        case Sym::Linetype: names_of(d.linetypes, all); break;
        case Sym::TextStyle: names_of(d.text_styles, all); break;
        case Sym::DimStyle: names_of(d.dim_styles, all); break;
        case Sym::Block:
            for (const auto& [key, block] : d.blocks) all.push_back(key);
            break;
        default: break;
    }
    std::vector<std::string> out;
    for (std::string& n : all) {
        if (brivok_doc::tables::xref_dependent(n) && matches_any(pieces, n)) out.push_back(std::move(n));
    }
    return out;
}

}  // namespace

// Binds every match on a copy of the drawing and puts the copy in place only when all have
// succeeded, so one refusal leaves the session's drawing as it was. No match at all is an error
// too.
std::expected<std::vector<std::string>, EngineError> bind_dependents(Session& session, std::string_view type,
                                                                   std::string_view names) {
    const auto kind = kind_of(type);
    if (!kind) return std::unexpected(bad(kId, msg::kTypeRequired));
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    // Listed in full before the first binding, so the copies added by the loop are not visited.
    const auto matches = dependents(*(*state)->current, *kind, names);
    if (matches.empty()) return std::unexpected(bad(kId, msg::no_dependent(names)));
    Drawing copy = *(*state)->current;
    std::vector<std::string> bound;
    for (const std::string& m : matches) {
        auto r = bind::xbind(copy, *kind, m);
        if (!r) return std::unexpected(bad(kId, r.error()));
        // One entry for each match, in order. Symbols bound only because a match needed them are
        // neither listed nor counted in the echo.
        bound.push_back(std::move(*r));
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    **d = std::move(copy);
    session.echo(msg::symbols_bound(bound.size()));
    return bound;
}

namespace {

constexpr kit::Param kXbindParams[] = {
    kit::text("type").required().must_be("block, dimstyle, layer, linetype or style"),
    kit::value("names").required().bare_refusal(),
};

// The names bound, as an array of texts.
struct BoundNames {
    // Borrowed, not owned: the list must still be alive when serialize reads it.
    const std::vector<std::string>* names;
};
void serialize(brivok_base::json::Sink& sink, const BoundNames& b) {
    sink.begin_array();
    for (const std::string& n : *b.names) sink.string(n);
    sink.end_array();
}

std::expected<kit::Answer, EngineError> run_xbind(Session& session, const kit::Params& p) {
    auto type = p.text("type");
    if (!type) return std::unexpected(type.error());
    // Tested here although bind_dependents reads the type again, so that a wrong word is refused
    // against the parameter "type" and before the names are looked at.
    if (!kind_of(*type)) return std::unexpected(p.refuse("type"));
    auto given = p.given_value("names");
    if (!given) return std::unexpected(given.error());
    const auto text = names_text(*given);
    if (!text) return std::unexpected(p.refuse("names"));
    auto bound = bind_dependents(session, *type, *text);
    if (!bound) return std::unexpected(bound.error());
    kit::Answer a = kit::Answer::object();
    a.record("bound", BoundNames{&*bound});
    return a;
}

}  // namespace

const kit::Register xbind_commands{
    kit::Command("xbind", "Bind...", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Object", "External Reference", "Bind..."})
        .aliases({"-xbind", "xb", "-xb"})
        .params("{type: block|dimstyle|layer|linetype|style, names: \"XREF|NAME,\u2026\" (wildcards) | [names]} \u2192 {bound: [names]}")
        .schema(kXbindParams)
        .machine(&xbind_machine)
        .run(&run_xbind),
};

}  // namespace brivok_engine::cmd::xref
