// The names kept for a scope: kept only inside one, and found again whenever an object changed,
// also when the change is made in place in a drawing nobody else holds.
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/in_use.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;
namespace kit = brivok_engine::cmd::kit;

namespace {

int walks = 0;

kit::FoldedNames model_layers(const brivok_doc::Drawing& d) {
    ++walks;
    kit::FoldedNames out;
    for (const auto& e : d.model) out.insert(brivok_base::ascii::lower(e->common.layer));
    return out;
}

std::shared_ptr<const kit::FoldedNames> layers_of(Session& s) {
    return kit::kept_names(s, **s.doc(), kit::UsedNames::Layers, &model_layers);
}

}  // namespace

TEST(InUseScope, KeepsNamesOnlyWhileTheObjectsStayTheSame) {
    Session s = session();
    const Handle h = add_line(s, {0, 0}, {1, 0});
    EXPECT_EQ(layers_of(s), nullptr);  // no scope: callers look for themselves

    {
        const kit::InUseScope scope(s);
        walks = 0;
        const auto first = layers_of(s);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->contains("0"));
        {
            const kit::InUseScope inner(s);
            EXPECT_EQ(layers_of(s), first);
        }
        // A change to the tables only keeps what was found.
        (*s.doc_mut())->ensure_layer("Walls");
        EXPECT_EQ(layers_of(s), first);
        EXPECT_EQ(walks, 1);

        // The drawing is the session's alone (no undo step shares it), so this would edit the
        // object's chunk in place if the scope did not hold it.
        ASSERT_TRUE((*s.doc_mut())->modify_entity(h, [](ent::Entity& e) { e.common.layer = "Walls"; }));
        const auto after = layers_of(s);
        EXPECT_TRUE(after->contains("walls"));
        EXPECT_FALSE(after->contains("0"));
        EXPECT_EQ(walks, 2);
    }
    EXPECT_EQ(layers_of(s), nullptr);
}
