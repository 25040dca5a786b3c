// Objects by handle and by pick point, and the locked-layer test.
#include <algorithm>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/absorbed.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/params.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::curves {

std::optional<Handle> handle_value(const Json& value) {
    if (value.is_string()) return Handle::parse_hex(value.get_ref<const std::string&>());
    if (value.is_number_unsigned()) return Handle(value.get<std::uint64_t>());
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return Handle(static_cast<std::uint64_t>(value.get<std::int64_t>()));
    }
    return std::nullopt;
}

std::optional<Handle> handle_param(const Json& params, std::string_view key) {
    if (!params.is_object()) return std::nullopt;
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    return handle_value(*it);
}

std::vector<Handle> handle_list(const Json& value) {
    std::vector<Handle> out;
    if (!value.is_array()) return out;
    for (const Json& e : value) {
        if (auto h = handle_value(e)) out.push_back(*h);
    }
    return unique_handles(std::move(out));
}

Absorbed as_they_stand(const brivok_doc::Drawing& drawing, std::span<const Handle> handles) {
    Absorbed out;
    for (Handle h : handles) {
        const auto space = drawing.space_of(h);
        const auto* store = space ? drawing.space(*space) : nullptr;
        if (store == nullptr) continue;
        std::size_t place = 0;
        for (const auto& e : *store) {
            if (e->handle == h) {
                out.push_back({*space, place, *e});
                break;
            }
            ++place;
        }
    }
    return out;
}

std::expected<void, EngineError> put_back(Session& session, const Absorbed& absorbed) {
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    // Lowest place first: what stood before each object is back by the time it goes in.
    std::vector<const Taken*> order;
    order.reserve(absorbed.size());
    for (const Taken& t : absorbed) order.push_back(&t);
    std::stable_sort(order.begin(), order.end(), [](const Taken* a, const Taken* b) { return a->place < b->place; });
    for (const Taken* t : order) {
        auto* store = (*d)->space_mut(t->space);
        if (store == nullptr) continue;
        const Handle h = t->entity.handle;
        (void)store->push(brivok_doc::entity::Entity(t->entity));
        if (t->place == 0) {
            (void)store->send_to_back(h);
            continue;
        }
        std::size_t i = 0;
        for (const auto& e : *store) {
            if (++i == t->place) {
                if (e->handle != h) (void)store->move_next_to(h, e->handle, true);
                break;
            }
        }
    }
    return {};
}

std::expected<brivok_doc::entity::Entity, EngineError> entity(const Session& session, Handle handle) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    auto e = (*d)->entity(handle);
    if (!e) return std::unexpected(kit::message(brivok_engine::msg::kNoSuchObject));
    return *e;
}

double pick_aperture(const Session& session) {
    return 1.5 * std::max(session.settings().pickbox, 1.0) * session.pixel_size();
}

std::optional<Handle> pick_at(const Session& session, Vec2 p) {
    auto d = session.doc();
    if (!d) return std::nullopt;
    return select::pick(**d, session.space(), p, pick_aperture(session));
}

bool is_locked(const Session& session, Handle handle) {
    auto d = session.doc();
    if (!d) return false;
    auto e = (*d)->entity(handle);
    return e && (*d)->on_locked_layer(*e);
}

}  // namespace brivok_engine::cmd::curves
