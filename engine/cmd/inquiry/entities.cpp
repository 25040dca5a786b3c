// The entity query: filters by kind, layer and window, one page of summaries and the number of
// all matches.
#include <array>
#include <optional>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/inquiry/msg.hpp"
#include "engine/params.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::inquiry {

namespace ascii = brivok_base::ascii;

namespace {

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;
using brivok_geom::Bounds2;
using brivok_geom::Vec2;

constexpr std::string_view kId = "entities";
constexpr std::uint64_t kDefaultLimit = 500;

struct Query {
    std::optional<std::string> type;   // lower-cased
    std::optional<std::string> layer;  // lower-cased
    std::optional<Bounds2> window;
    bool crossing = true;
    std::uint64_t limit = kDefaultLimit;
    std::uint64_t offset = 0;
};

std::expected<std::optional<std::string>, EngineError> text_param(const Json& params, std::string_view key) {
    const Json* v = internal::member(params, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) return std::unexpected(bad(kId, msg::must_be_string(key)));
    return ascii::lower(v->get_ref<const std::string&>());
}

// The page's bounds; the kit takes a count past every integer for the largest, no bound at all.
constexpr kit::Param kPageParams[] = {kit::integer("limit", 0), kit::integer("offset", 0)};

std::expected<std::uint64_t, EngineError> count_param(const kit::Params& page, std::string_view key,
                                                      std::uint64_t fallback) {
    auto n = page.opt_integer(key);
    if (!n) return std::unexpected(n.error());
    return n->has_value() ? static_cast<std::uint64_t>(**n) : fallback;
}

// Read in a fixed order, so that the first bad parameter in that order is the one reported.
std::expected<Query, EngineError> read_query(const Session& session, const Json& params) {
    Query q;
    const kit::Params page(kId, kPageParams, params, session);
    auto type = text_param(params, "type");
    if (!type) return std::unexpected(type.error());
    q.type = std::move(*type);
    auto layer = text_param(params, "layer");
    if (!layer) return std::unexpected(layer.error());
    q.layer = std::move(*layer);
    if (const Json* w = internal::member(params, "window")) {
        std::optional<Vec2> a;
        std::optional<Vec2> b;
        if (w->is_array() && w->size() == 2) {
            a = point_value((*w)[0]);
            b = point_value((*w)[1]);
        }
        if (!a || !b) return std::unexpected(bad(kId, msg::kWindowCorners));
        q.window = Bounds2::of(Vec2{std::min(a->x, b->x), std::min(a->y, b->y)},
                               Vec2{std::max(a->x, b->x), std::max(a->y, b->y)});
    }
    if (const Json* c = internal::member(params, "crossing")) {
        if (!c->is_boolean()) return std::unexpected(bad(kId, msg::kCrossingBool));
        q.crossing = c->get<bool>();
    }
    auto limit = count_param(page, "limit", kDefaultLimit);
    if (!limit) return std::unexpected(limit.error());
    q.limit = *limit;
    auto offset = count_param(page, "offset", 0);
    if (!offset) return std::unexpected(offset.error());
    q.offset = *offset;
    return q;
}

// The kind filter, settled per kind once: a kind matches by its display name or its DXF name;
// unmodelled entities match all together by "Proxy", else one by one by the DXF name they keep.
class KindFilter {
public:
    explicit KindFilter(const std::optional<std::string>& text) : text_(text) {
        for (std::size_t i = 0; i < EntityKind::kCount; ++i) {
            const auto t = static_cast<Type>(i);
            match_[i] = !text || ascii::iequals(EntityKind::type_name(t), *text) ||
                        (t != Type::Unknown && ascii::iequals(brivok_doc::entity::describe(t).dxf_name, *text));
        }
    }
    bool operator()(const EntityKind& kind) const {
        const auto i = static_cast<std::size_t>(kind.type());
        if (match_[i]) return true;
        if (kind.type() != Type::Unknown) return false;
        return ascii::iequals(kind.get_if<Type::Unknown>()->dxf_type, *text_);
    }

private:
    const std::optional<std::string>& text_;
    std::array<bool, EntityKind::kCount> match_{};
};

}  // namespace

std::expected<Json, EngineError> run_entities(Session& session, const Json& params) {
    auto query = read_query(session, params);
    if (!query) return std::unexpected(query.error());
    const Query& q = *query;
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const DocState& doc = **state;
    const brivok_doc::Drawing& drawing = *doc.current;
    const auto* store = internal::current_store(doc);
    if (store == nullptr) {
        return Json{{"count", 0u}, {"entities", Json::array()}, {"offset", q.offset}, {"returned", 0u}};
    }

    const KindFilter kind_ok(q.type);
    std::uint64_t count = 0;
    Json page = Json::array();
    // Matches before the page are only counted; summaries, which write whole geometry, are built
    // for the page alone.
    auto keep = [&](const brivok_doc::entity::Entity& e) {
        if (count >= q.offset && count - q.offset < q.limit) page.push_back(entity_summary(e));
        ++count;
    };
    auto passes_cheap = [&](const brivok_doc::entity::Entity& e) {
        return kind_ok(e.kind) && (!q.layer || ascii::iequals(e.common.layer, *q.layer));
    };

    if (!q.window) {
        for (const auto& e : *store) {
            if (passes_cheap(*e)) keep(*e);
        }
    } else {
        const Bounds2& rect = *q.window;
        const double pixel = std::max(rect.width() + rect.height(), 1e-9) / 2000.0;
        const brivok_doc::Space space = doc.layout ? brivok_doc::Space::paper(*doc.layout) : brivok_doc::Space::model();
        // Large stores are searched through their spatial index: only entities whose boxes meet
        // the window (and, for a crossing window, rays and construction lines) can be inside it
        // or cross it, and the candidates come in store order with their boxes.
        auto index = select::index_for(drawing, space);
        select::candidates(drawing, space, index.get(), rect, q.crossing, false, [&](const select::Candidate& c) {
            const auto& e = *c.entity;
            if (passes_cheap(e) && select::in_window(drawing, e, c.bounds, rect, q.crossing, pixel)) keep(e);
            return true;
        });
    }
    const auto returned = static_cast<std::uint64_t>(page.size());
    return Json{{"count", count}, {"entities", std::move(page)}, {"offset", q.offset}, {"returned", returned}};
}

namespace {

// The query's readers take the values as given and refuse them in their own words.
constexpr kit::Param kEntitiesParams[] = {
    kit::value("type"),     kit::value("layer"), kit::value("window"),
    kit::value("crossing"), kit::value("limit"), kit::value("offset"),
};

std::expected<kit::Answer, EngineError> run_query_entities(Session& session, const kit::Params& p) {
    auto r = run_entities(session, kit::given_values(p));
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

}  // namespace

const kit::Register entities_commands{
    kit::Command("entities", "Query Entities", kRowDefaults)
        .params(
            "{type?, layer?, window?: [[x,y],[x,y]], crossing?: bool (default true; false = entirely inside), "
            "limit?, offset?} \xE2\x86\x92 {count (all matches), returned, offset, entities}")
        .schema(kEntitiesParams)
        .run(&run_query_entities),
};

// The JSON readers of the entity query's values.
namespace internal {

const Json* member(const Json& params, std::string_view key) {
    const Json* v = cmd::member(params, key);
    return v != nullptr && !v->is_null() ? v : nullptr;
}

}  // namespace internal

}  // namespace brivok_engine::cmd::inquiry
