// The layer index and the lock test built on it: each name is answered with the layer the
// table's own search finds.
#include <string>
#include <vector>

#include "engine/cmd/kit/drawing_access.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using brivok_doc::Drawing;
using brivok_engine::cmd::kit::LayerIndex;
using brivok_engine::cmd::kit::LockTest;

namespace {

// Names around the folded range ('@', '[', '`' and '{' sit next to A-Z and a-z) and around the
// eight-byte steps of the hash, UTF-8 bytes whose low seven bits spell letters, case variants
// of one name (the first is found) and hundreds of plain ones, so that slots collide.
Drawing many_layers() {
    Drawing d = Drawing::bare();
    for (const char* n : {"Walls", "WALLS", "walls", "@", "[", "x@y", "x[y", "Grid7", "Zone Z", "Grid 88", "Abcdefgh",
                          "Abcdefghi", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", "\xC1gua", "\xC3\x89tage", ""}) {
        d.layers.emplace_back(n);
    }
    for (int i = 0; i < 300; ++i) d.layers.emplace_back("Layer " + std::to_string(i));
    return d;
}

}  // namespace

TEST(LayerIndex, FindsWhatTheTableSearchFinds) {
    const Drawing d = many_layers();
    const LayerIndex index(d);
    std::vector<std::string> asked;
    for (const auto& l : d.layers) {
        asked.push_back(l.name);
        std::string flipped = l.name;
        for (char& c : flipped) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        asked.push_back(flipped);
        asked.push_back(l.name + "x");
        if (!l.name.empty()) asked.push_back(l.name.substr(1));
    }
    // One bit off a letter is another byte altogether: none of these is any layer's name.
    for (const std::string n : {"`", "{", "x`y", "x{y", "\xE1gua", "\xE3\x89tage", "Layer 300", "Layer  1"}) {
        asked.push_back(n);
        EXPECT_EQ(index.find(n), nullptr) << n;
    }
    EXPECT_EQ(index.find(std::string("abcdefgh\0", 9)), nullptr);
    for (const auto& n : asked) EXPECT_EQ(index.find(n), d.layer(n)) << n;
    EXPECT_EQ(index.find("WALLS"), &d.layers[2]);  // "0", "Defpoints", then the first "Walls"
}

// The index serves the table it was made of; the lock test makes another for a table that grew or
// was copied. Whether any layer is locked or hides its objects is told as the table was.
TEST(LayerIndex, LockTestFollowsTheTable) {
    Drawing d = many_layers();
    EXPECT_FALSE(LockTest().locked(d, "layer 299"));
    const LayerIndex plain(d);
    EXPECT_FALSE(plain.any_locked() || plain.any_off_or_frozen());
    d.layer("Layer 299")->locked = true;
    d.layer("Grid7")->frozen = true;
    const LayerIndex held(d);
    EXPECT_TRUE(held.any_locked() && held.any_off_or_frozen());
    LockTest locks;
    EXPECT_TRUE(locks.locked(d, "LAYER 299"));
    EXPECT_FALSE(locks.locked(d, "Grid7"));
    EXPECT_FALSE(locks.locked(d, "Added"));
    d.layers.emplace_back("Added");
    d.layers.back().locked = true;
    EXPECT_TRUE(locks.locked(d, "added"));
    const Drawing copy = d;
    EXPECT_FALSE(LayerIndex(d).serves(copy));
    EXPECT_TRUE(locks.locked(copy, "ADDED"));
    EXPECT_FALSE(locks.locked(copy, "Nowhere"));
}
