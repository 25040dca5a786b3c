// COLOR, LWEIGHT, LTSCALE, UNITS, LIMITS and DDPTYPE: what each stores in the header and what it
// refuses.
#include "engine/cmd/props/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::props;
using brivok_doc::header::HVal;

namespace {

// Gives null when the header does not hold the variable, so callers check for null before they
// read through the pointer.
const HVal* var(const Session& s, std::string_view name) { return (*s.doc())->header.get(name); }

}  // namespace

TEST(CurrentProperties, StoredValues) {
    // Lineweights are stored in hundredths and snapped to a standard weight: 0.25 gives 25, 0.27
    // also gives 25, and 5 stops at the top weight, 211. A negative number means 0 here, while a
    // colour of -1 becomes 256. The text 255,0,0 sets two variables, the index 1 and the packed
    // value 255 * 65536 = 16711680.
    const struct {
        std::string id;
        std::string params;
        std::string var;
        HVal want;
    } cases[] = {
        {"color", R"({"color":256})", "CECOLOR", HVal::integer(256)},
        {"color", R"({"color":0})", "CECOLOR", HVal::integer(0)},
        {"color", R"({"color":-1})", "CECOLOR", HVal::integer(256)},
        {"color", R"({"color":"byblock"})", "CECOLOR", HVal::integer(0)},
        {"color", R"({"color":"255,0,0"})", "CECOLOR", HVal::integer(1)},
        {"color", R"({"color":"255,0,0"})", "CECOLOR_RGB", HVal::integer(16711680)},
        {"lweight", R"({"lineweight":0.25})", "CELWEIGHT", HVal::integer(25)},
        {"lweight", R"({"lineweight":0.004})", "CELWEIGHT", HVal::integer(0)},
        {"lweight", R"({"lineweight":5})", "CELWEIGHT", HVal::integer(211)},
        {"lweight", R"({"lineweight":-1})", "CELWEIGHT", HVal::integer(0)},
        {"lweight", R"({"lineweight":0.27})", "CELWEIGHT", HVal::integer(25)},  // the nearest standard weight
        {"lweight", R"({"lineweight":"DEFAULT"})", "CELWEIGHT", HVal::integer(-3)},
        {"ltscale", R"({"scale":0.5})", "LTSCALE", HVal::real(0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        // A fresh session for each case keeps a value stored by an earlier case from satisfying a
        // later one.
        Session s = session();
        ASSERT_TRUE(run(s, c.id, c.params));
        ASSERT_NE(var(s, c.var), nullptr);
        EXPECT_EQ(*var(s, c.var), c.want);
    }
    Session s = session();
    EXPECT_EQ(answer(s, "ltscale", R"({"scale":2})"), R"({"message":"Regenerating model."})");
    // The true colour has to be present first, or the null check at the end would prove nothing
    // about its removal.
    ASSERT_TRUE(run(s, "color", R"({"color":"10,20,30"})"));
    ASSERT_NE(var(s, "CECOLOR_RGB"), nullptr);
    ASSERT_TRUE(run(s, "color", R"({"color":3})"));  // an index drops the true colour
    EXPECT_EQ(var(s, "CECOLOR_RGB"), nullptr);
}

TEST(CurrentProperties, Refusals) {
    // An absent lineweight and one of the wrong type get different messages, and the leading space
    // in " ByLayer" is not trimmed away. For pdmode, 101 is 64 + 32 + 5 and fails on the 5, while
    // 2.0 fails because it is written as a real.
    const struct {
        std::string id;
        std::string params;
        std::string message;
    } cases[] = {
        {"color", "{}", "invalid parameters for `color`: `color` is required"},
        {"color", R"({"color":12.5})", "invalid parameters for `color`: `color` is required"},
        {"color", R"({"color":"nope"})", "invalid parameters for `color`: `color` is required"},
        {"lweight", "{}", "invalid parameters for `lweight`: `lineweight` is required"},
        {"lweight", R"({"lineweight":"0.25"})", "invalid parameters for `lweight`: bad lineweight"},
        {"lweight", R"({"lineweight":null})", "invalid parameters for `lweight`: bad lineweight"},
        {"lweight", R"({"lineweight":" ByLayer"})", "invalid parameters for `lweight`: bad lineweight"},
        {"ltscale", "{}", "invalid parameters for `ltscale`: `scale` (number) is required"},
        {"ltscale", R"({"scale":0})", "invalid parameters for `ltscale`: scale must be positive"},
        {"limits", R"({"max":[1,1]})", "invalid parameters for `limits`: `min` ([x, y]) is required"},
        {"limits", R"({"min":[1,1],"max":"x"})", "invalid parameters for `limits`: `max` ([x, y]) is required"},
        {"ddptype", R"({"pdmode":5})", "invalid parameters for `ddptype`: `pdmode` must be 0..4, plus 32 and/or 64"},
        {"ddptype", R"({"pdmode":31})", "invalid parameters for `ddptype`: `pdmode` must be 0..4, plus 32 and/or 64"},
        {"ddptype", R"({"pdmode":101})", "invalid parameters for `ddptype`: `pdmode` must be 0..4, plus 32 and/or 64"},
        {"ddptype", R"({"pdmode":2.0})", "invalid parameters for `ddptype`: `pdmode` must be 0..4, plus 32 and/or 64"},
    };
    Session s = session();
    // All cases share this session and snapshot, so a refused command that changed the drawing
    // would also fail the cases after it.
    const auto before = *s.doc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(answer(s, c.id, c.params), c.message);
        EXPECT_EQ(*s.doc(), before);
    }
}

TEST(DrawingSettings, UnitsClampAndListWithoutAStep) {
    Session s = session();
    // With the variables gone, the listing has to answer from its defaults.
    for (const char* v : {"LUNITS", "LUPREC", "AUNITS", "AUPREC", "INSUNITS"}) (*s.doc_mut())->header.vars.erase(v);
    const auto before = *s.doc();
    EXPECT_EQ(answer(s, "units"), R"({"aunits":0,"auprec":0,"insunits":1,"lunits":2,"luprec":4})");
    EXPECT_EQ(*s.doc(), before);  // a listing takes nothing for writing
    // A value that is no whole number is refused, and changes nothing.
    EXPECT_EQ(answer(s, "units", R"({"lunits":2.0,"luprec":"3"})"),
              "invalid parameters for `units`: `lunits` must be a whole number");
    // The call before this one had two bad values and named only `lunits`; leaving that out lets
    // the `luprec` check be reached.
    EXPECT_EQ(answer(s, "units", R"({"luprec":"3"})"), "invalid parameters for `units`: `luprec` must be a whole number");
    EXPECT_EQ(*s.doc(), before);
    // Out-of-range numbers are clamped, not refused: 9 to 5, -3 to 0 and 30 to 24. The 3 is in
    // range and stays.
    EXPECT_EQ(answer(s, "units", R"({"lunits":9,"luprec":-3,"insunits":30,"aunits":3})"),
              R"({"aunits":3,"auprec":0,"insunits":24,"lunits":5,"luprec":0})");
    EXPECT_EQ(s.undo().value(), std::optional<std::string>("Units..."));
}

TEST(DrawingSettings, LimitsAndPointStyle) {
    Session s = session();
    // A minimum above the maximum is stored as given, without swapping, and a point may be an
    // array or an object.
    EXPECT_EQ(answer(s, "limits", R"({"min":[10,10],"max":{"x":0,"y":0}})"), "null");
    EXPECT_EQ(*var(s, "LIMMIN"), HVal::point({10, 10, 0}));
    EXPECT_EQ(*var(s, "LIMMAX"), HVal::point({0, 0, 0}));

    // 35 is 32 + 3, 98 is 64 + 32 + 2 and 100 is 64 + 32 + 4. Keep 100 last: the null case below
    // expects to find it still stored.
    for (const int mode : {35, 98, 0, 100}) {
        ASSERT_TRUE(run(s, "ddptype", fmt::format(R"({{"pdmode":{}}})", mode)));
        EXPECT_EQ(*var(s, "PDMODE"), HVal::integer(mode));
    }
    // A null pdmode counts as not given, so the stored mode stays, and a negative pdsize is
    // accepted.
    ASSERT_TRUE(run(s, "ddptype", R"({"pdmode":null,"pdsize":-5})"));
    EXPECT_EQ(*var(s, "PDMODE"), HVal::integer(100));
    EXPECT_EQ(*var(s, "PDSIZE"), HVal::real(-5));
    const auto before = *s.doc();
    EXPECT_EQ(answer(s, "ddptype"), "null");
    EXPECT_EQ(*s.doc(), before);
}
