// The session's selection preprocessing: what object-selection prompts make of typed words,
// picks and windows before the machine sees them.
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ascii.hpp"
#include "base/parallel.hpp"
#include "base/quote.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/hooks.hpp"
#include "engine/select/mode.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"

namespace brivok_engine {

namespace ascii = brivok_base::ascii;

namespace {

std::vector<Handle> expanded(const Session& session, std::vector<Handle> handles) {
    if (auto f = hooks::expand()) return f(session, std::move(handles));
    return handles;
}

// Whether entities are seen, as Drawing::is_visible tells it, for one run over many of them: it
// remembers what it found of the layer names it met, since a drawing's many entities share a few
// layers and each lookup compares names. The views point into the entities, which outlive it.
class SeenLayers {
public:
    explicit SeenLayers(const brivok_doc::Drawing& drawing) : drawing_(drawing) {}
    bool visible(const brivok_doc::entity::Entity& e) {
        return e.common.visible && layer_shows(e.common.layer) && !drawing_.is_hidden_object(e.handle);
    }

private:
    bool layer_shows(const std::string& name) {
        if (const auto it = layers_.find(name); it != layers_.end()) return it->second;
        const auto* l = drawing_.layer(name);
        const bool shows = l == nullptr || (l->on && !l->frozen);
        if (layers_.size() < kLayersKept) layers_.emplace(name, shows);
        return shows;
    }
    static constexpr std::size_t kLayersKept = 1024;
    const brivok_doc::Drawing& drawing_;
    std::unordered_map<std::string_view, bool> layers_;
};

// The handles of the visible entities of a store, in store order. A whole space of a large
// drawing is tested chunk by chunk side by side.
std::vector<Handle> visible_handles(const brivok_doc::Drawing& drawing, const brivok_doc::store::EntityStore& store) {
    const auto chunks = store.chunk_slices();
    std::vector<std::vector<Handle>> found(chunks.size());
    brivok_base::parallel_runs(chunks.size(), 16, [&](std::size_t from, std::size_t to) {
        SeenLayers seen(drawing);
        for (std::size_t c = from; c < to; ++c) {
            std::vector<Handle>& out = found[c];
            out.reserve(chunks[c]->entities.size());
            for (const auto& e : chunks[c]->entities) {
                if (seen.visible(*e)) out.push_back(e->handle);
            }
        }
    });
    std::vector<Handle> all;
    all.reserve(static_cast<std::size_t>(store.len()));
    for (const auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

std::vector<Handle> Session::pickfirst_selection() const {
    if (!settings_.pickfirst || !has_document()) return {};
    const DocState& d = *docs_[active_];
    if (d.selection.empty()) return {};
    return select::still_visible(*d.current, space(), d.selection);
}

std::vector<Handle> Session::shown_selection() const {
    if (!has_document()) return {};
    const DocState& d = *docs_[active_];
    const brivok_doc::Drawing& drawing = *d.current;
    const std::vector<Handle>& selected = d.selection;
    // A selection of a whole large drawing is found at once and tested side by side.
    const std::vector<brivok_doc::store::EntityPtr> in_model = drawing.model.get_many(selected);
    std::vector<char> shown(selected.size(), 1);
    brivok_base::parallel_runs(selected.size(), 4096, [&](std::size_t from, std::size_t to) {
        SeenLayers seen(drawing);
        for (std::size_t i = from; i < to; ++i) {
            const brivok_doc::store::EntityPtr& e = in_model[i] ? in_model[i] : drawing.entity(selected[i]);
            if (e != nullptr && !seen.visible(*e)) shown[i] = 0;
        }
    });
    std::vector<Handle> out;
    out.reserve(selected.size());
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (shown[i] != 0) out.push_back(selected[i]);
    }
    return out;
}

std::expected<std::optional<Input>, EngineError> Session::preprocess_selection(Input in) {
    using Kind = Input::Kind;
    if (!running_ || !running_->machine) return std::optional<Input>(std::move(in));
    const Prompt machine_prompt = running_->machine->prompt(*this);
    if (!select_mode_ && !machine_prompt.accept.select) return std::optional<Input>(std::move(in));
    auto d = doc();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Drawing& drawing = **d;
    const brivok_doc::Space where = space();
    const std::optional<Input> consumed;

    if (select_mode_) {
        select::SelectMode& mode = *select_mode_;
        if (mode.kind() == select::SelectMode::Kind::Group) {
            if (in.is(Kind::Text) || in.is(Kind::Keyword)) {
                const std::string name(ascii::trim(in.str()));
                select_mode_.reset();
                if (auto found = select::select_group(drawing, where, name)) {
                    return std::optional<Input>(Input::handles(std::move(*found)));
                }
                echo("No group named \"" + brivok_base::quote::text(name) + "\".");
                return consumed;
            }
            if (in.is(Kind::Enter)) {
                select_mode_.reset();
                return consumed;
            }
            if (in.is(Kind::Escape)) {
                select_mode_.reset();
                return std::optional<Input>(std::move(in));
            }
            echo("Invalid group name.");
            return consumed;
        }
        if (in.is(Kind::Point) || in.is(Kind::Pick)) {
            if (!mode.push(in.where())) return consumed;
            auto picked = mode.select(drawing, where);
            select_mode_.reset();
            if (!picked) return consumed;
            return std::optional<Input>(Input::handles(std::move(*picked)));
        }
        if (in.is_keyword("Undo")) {
            mode.pop();
            return consumed;
        }
        if (in.is(Kind::Enter)) {
            auto picked = mode.select(drawing, where);
            select_mode_.reset();
            if (!picked) return consumed;
            return std::optional<Input>(Input::handles(std::move(*picked)));
        }
        if (in.is(Kind::Handles) || in.is(Kind::Escape)) {
            select_mode_.reset();
            return std::optional<Input>(std::move(in));
        }
        echo(std::string(msg::kInvalidPoint));
        return consumed;
    }

    // A waiting corner is the start of a window only for the point that comes next: anything
    // else given in between (Enter ending the selection, a word, a list) abandons it, so that it
    // can't turn a later pick, at this prompt or the next one, into a window from that corner.
    if (!in.is(Kind::Point) && !in.is(Kind::Pick)) implied_corner_.reset();
    // Single asks for one object in the selection being made: Enter ends that selection, and the
    // next prompt must not finish after its first pick.
    if (in.is(Kind::Enter)) single_select_ = false;

    if (in.is(Kind::Text) || in.is(Kind::Keyword)) {
        if (auto mode = select::SelectMode::from_keyword(in.str())) {
            select_mode_ = std::make_shared<select::SelectMode>(*mode);
            return consumed;
        }
        const std::string_view typed = ascii::trim(in.str());
        for (const auto& k : machine_prompt.keywords) {
            if (ascii::iequals(k, typed)) return std::optional<Input>(std::move(in));
        }
        const std::string word = ascii::lower(typed);
        if (word == "m" || word == "multiple" || word == "au" || word == "auto") return consumed;
        if (word == "si" || word == "single") {
            single_select_ = true;
            return consumed;
        }
        const auto* store = drawing.space(where);
        if (word == "p" || word == "previous") {
            return std::optional<Input>(Input::handles(
                expanded(*this, select::still_visible(drawing, where, docs_[active_]->previous_selection))));
        }
        if ((word == "l" || word == "last") && store != nullptr) {
            // Only what the user can see: an invisible entity would be changed unseen.
            if (auto last = select::last_visible(drawing, where)) {
                return std::optional<Input>(Input::handles(expanded(*this, {*last})));
            }
            return std::optional<Input>(std::move(in));
        }
        if (word == "all" && store != nullptr) {
            return std::optional<Input>(Input::handles(expanded(*this, visible_handles(drawing, *store))));
        }
        return std::optional<Input>(std::move(in));
    }

    if (in.is(Kind::Point) || in.is(Kind::Pick)) {
        const Vec2 p = in.where();
        if (implied_corner_) {
            const Vec2 a = *implied_corner_;
            implied_corner_.reset();
            const brivok_geom::Bounds2 rect = brivok_geom::Bounds2::of(
                Vec2{std::min(a.x, p.x), std::min(a.y, p.y)}, Vec2{std::max(a.x, p.x), std::max(a.y, p.y)});
            // A window drawn leftwards is a crossing window.
            auto picked = select::select_window(drawing, where, rect, p.x < a.x);
            return std::optional<Input>(Input::handles(expanded(*this, std::move(picked))));
        }
        const double aperture = 1.5 * pixel_size() * std::max(settings_.pickbox, 1.0);
        if (auto h = select::pick(drawing, where, p, aperture)) {
            return std::optional<Input>(Input::handles(expanded(*this, {*h})));
        }
        implied_corner_ = p;
        return consumed;
    }

    return std::optional<Input>(std::move(in));
}

}  // namespace brivok_engine
