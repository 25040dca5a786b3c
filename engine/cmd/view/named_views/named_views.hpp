// The drawing's named views: the operations the JSON `view` command and the typed VIEW share.
// A view is a model-space view, or a paper-space view of one layout (or of none in particular);
// it may carry a snapshot of every layer, kept as the layer state "*VIEW " + its name.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/params.hpp"
#include "geom/bounds.hpp"

namespace brivok_doc::tables {
struct NamedView;
}

namespace brivok_engine::cmd::view::named_views {

// Saves the view shown (or the window) under the trimmed name, replacing a view of the same
// name ignoring ASCII case: {name, center, height, width, message}.
std::expected<kit::Answer, EngineError> save(Session& session, const std::string& name,
                                      std::optional<brivok_geom::Bounds2> window, bool snapshot);
// Shows a view, switching layouts first where it belongs elsewhere, and gives the layers back
// their saved settings: {name, message}.
std::expected<kit::Answer, EngineError> restore(Session& session, std::string_view name);
// Deletes the views that match a pattern, with their snapshots: {deleted, message}.
std::expected<kit::Answer, EngineError> remove(Session& session, const std::vector<std::string>& patterns);
// {views, message} of the views that match a pattern.
std::expected<kit::Answer, EngineError> list(Session& session, const std::vector<std::string>& patterns);

// Not empty, at most 255 characters, none of " * , / : ; < = > ? \ ` |.
bool valid_name(std::string_view name);
// The patterns of "names" (else "name"); "*" when none is given.
std::expected<std::vector<std::string>, EngineError> name_patterns(const kit::Params& p);
// "Model", "Paper space" (no layout in particular) or the layout's name.
std::string space_label(const brivok_doc::tables::NamedView& view);
// "*VIEW " + the view name.
std::string snapshot_name(std::string_view view_name);

MachineResult view_machine(Session& session);

}  // namespace brivok_engine::cmd::view::named_views
