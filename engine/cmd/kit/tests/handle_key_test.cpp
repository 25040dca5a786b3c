// One object handle, or a list of them, under a key of its own.
#include "engine/cmd/kit/handle_key.hpp"

#include <gtest/gtest.h>

#include "engine/tests/support.hpp"

using namespace brivok_engine;
namespace kit = brivok_engine::cmd::kit;

namespace {

template <class T>
std::string refusal_of(const std::expected<T, EngineError>& r) {
    return r ? std::string("(read)") : r.error().text();
}

}  // namespace

// One handle under a key of its own: a hex text or a whole number; a value that is none is
// refused in the command's words, as its absence is where the key is required.
TEST(Params, HandleUnderItsOwnKey) {
    constexpr kit::Param schema[] = {kit::value("h1").required(), kit::value("path"), kit::value("edges")};
    const Session s = test::session();
    const Json values = Json::parse(R"({"h1":"1A","path":27,"edges":["1A",26,"2b"]})");
    const kit::Params p("cmd", schema, values, s);
    EXPECT_EQ(**kit::opt_handle_at(p, "h1", "`h1` is required"), Handle(0x1A));
    EXPECT_EQ(**kit::opt_handle_at(p, "path", "`path` is required"), Handle(27));
    EXPECT_EQ(**kit::opt_handle_list_at(p, "edges"), test::hs({0x1A, 0x2B}));
    const Json bad = Json::parse(R"({"h1":-1,"edges":["zz"]})");
    const kit::Params q("cmd", schema, bad, s);
    EXPECT_EQ(refusal_of(kit::opt_handle_at(q, "h1", "`h1` is required")), "invalid parameters for `cmd`: `h1` is required");
    EXPECT_FALSE(*kit::opt_handle_at(q, "path", "`path` is required"));
    EXPECT_EQ(refusal_of(kit::opt_handle_list_at(q, "edges")),
              "`edges`: \"zz\" is not an object handle (a hex string such as \"1A2\")");
    const Json scalar = Json::parse(R"({"edges":"1A"})");
    EXPECT_EQ(refusal_of(kit::opt_handle_list_at(kit::Params("cmd", schema, scalar, s), "edges")),
              "`edges` must be an array of object handles, got \"1A\"");
}
