// Names the objects of a drawing use (layers, text styles), kept for the length of a scope. PURGE
// deletes its candidates one by one through the layer and text style delete commands, and each
// of them has to know that no object uses the name; inside the scope they share one walk over the
// objects instead of walking all of them again for every name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/doc_fwd.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// Names with A-Z folded to a-z.
using FoldedNames = std::unordered_set<std::string>;

enum class UsedNames : std::uint8_t { Layers, TextStyles };

// While it lives, kept_names remembers what it found. Scopes may nest; the outermost one lets the
// names and the drawing parts they were found in go when it ends.
class InUseScope {
public:
    explicit InUseScope(Session& session);
    ~InUseScope();
    InUseScope(const InUseScope&) = delete;
    InUseScope& operator=(const InUseScope&) = delete;

private:
    Session& session_;
};

// The names of that kind every object of the drawing uses (model space, layouts, block
// definitions), found by `walk`, and found again only when the drawing's objects changed since.
// Null outside a scope: callers then look as they would without one.
using NameWalk = FoldedNames (*)(const brivok_doc::Drawing&);
std::shared_ptr<const FoldedNames> kept_names(Session& session, const brivok_doc::Drawing& drawing, UsedNames what,
                                              NameWalk walk);

}  // namespace brivok_engine::cmd::kit
