// The parameter reader: what each shape takes, the one form of its refusals, optional values
// refused like required ones when present, and reads the schema does not declare.
#include "engine/cmd/kit/params.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine/cmd/kit/one_handle.hpp"
#include "engine/cmd/kit/text_list.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::cmd;

namespace {

// A word is read as its position in this list, so the order matters: "front" is 0 and "back" is 1.
// Refusals name the words in the same order.
constexpr std::string_view kWords[] = {"front", "back"};
// One schema serves most tests below. Each entry fixes the shape, whether the key is required, its
// range and the wording of its refusal, and a read has to agree with it. Changing an entry changes
// the texts expected further down.
constexpr kit::Param kSchema[] = {
    kit::handles(),
    kit::handle_list("reference"),
    kit::handle_list("others").required(),
    kit::point("at").required(),
    kit::point("base"),
    kit::points("points"),
    kit::number("radius").required().positive(),
    kit::number("offset"),
    kit::number("gap").zero_or_positive(),
    kit::number("angle").described("degrees"),
    kit::integer("count", 0),
    kit::integer("size", 2, 32767).required(),
    kit::boolean("closed"),
    kit::boolean("locked").must_be("true or false"),
    kit::text("name").required(),
    kit::word("order", kWords).given(),
    kit::word("side", kWords).required(),
};

// Owns the session and the parsed values that a reader is made from, so a Reader held in a local
// keeps both alive while its parameters are used. A test can change the session, such as its
// selection, before it calls params().
struct Reader {
    Session s = test::session();
    Json values;
    explicit Reader(std::string_view json) : values(Json::parse(json)) {}
    kit::Params params() const { return kit::Params("cmd", kSchema, values, s); }
};

// The refusal text of a failed read, or "ok".
template <class T>
std::string text_of(const std::expected<T, EngineError>& r) {
    // A read that succeeds against expectation shows up as "ok" in the failed comparison, and the
    // error is touched only when there is one.
    return r ? std::string("ok") : r.error().text();
}

}  // namespace

TEST(Params, ReadsEachShape) {
    // The forms are mixed on purpose of coverage: a handle as hexadecimal text or as a plain
    // number, and a point as an array, as an object with x and y, or as the text "5,6".
    Reader r(R"({"handles":["1A", 31], "reference":["2B"], "at":[1, 2], "base":{"x":3, "y":4}, "points":[[0,0],"5,6"],
                 "radius":2.5, "offset":-1, "count":7, "closed":true, "name":"Walls", "order":" BACK ", "side":"front"})");
    const auto p = r.params();
    EXPECT_EQ(*p.handles(), test::hs({0x1A, 31}));
    // An optional read answers on two levels: the first star passes the refusal, the second the
    // absence. A required read needs only one.
    EXPECT_EQ(**p.opt_handle_list("reference"), test::hs({0x2B}));
    EXPECT_EQ(*p.point("at"), (Vec2{1, 2}));
    EXPECT_EQ(**p.opt_point("base"), (Vec2{3, 4}));
    EXPECT_EQ(**p.opt_points("points"), (std::vector<Vec2>{{0, 0}, {5, 6}}));
    EXPECT_EQ(*p.number("radius"), 2.5);
    EXPECT_EQ(**p.opt_number("offset"), -1);
    EXPECT_EQ(**p.opt_integer("count"), 7);
    EXPECT_EQ(**p.opt_boolean("closed"), true);
    EXPECT_EQ(*p.text("name"), "Walls");
    // Words are matched without regard to case or surrounding spaces, so " BACK " gives position
    // 1.
    EXPECT_EQ(**p.opt_word("order"), 1u);
    EXPECT_EQ(*p.word("side"), 0u);
    EXPECT_TRUE(p.has("order"));
    // A whole number past the signed range reads as the largest where no bound is set, and is
    // refused by a bounded entry.
    Reader huge(R"({"count":18446744073709551615, "size":9223372036854775808})");
    // The count is 2^64 - 1 and the size 2^63, one past the largest signed value. `count` has a
    // lower bound only, so it is cut to the maximum; `size` ends at 32767 and refuses.
    EXPECT_EQ(**huge.params().opt_integer("count"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(huge.params().integer("size").error().text(),
              "invalid parameters for `cmd`: `size` must be a whole number from 2 to 32767");
    // So does one past every integer, which the JSON reader holds as a floating value.
    for (const char* past : {R"({"count":1e300, "size":1e300})", R"({"count":18446744073709551616, "size":1e19})"}) {
        SCOPED_TRACE(past);
        Reader r(past);
        // These large floating values are cut like integers, although a fraction such as 1.5 is
        // refused for the same entry.
        EXPECT_EQ(**r.params().opt_integer("count"), std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(r.params().integer("size").error().text(),
                  "invalid parameters for `cmd`: `size` must be a whole number from 2 to 32767");
    }
}

TEST(Params, AbsentMeansMissingOrNull) {
    Reader r(R"({"base":null, "order":null, "handles":null, "handle":"3C"})");
    // The selection is set so that the source of the handles can be told: 9 would mean that the
    // "handle" key had been passed over.
    r.s.set_selection(test::hs({9}));
    const auto p = r.params();
    EXPECT_FALSE(p.has("base"));
    // Absence is a successful read that holds nothing, so only the outer level is opened before
    // the comparison. A null value and a missing key give the same result.
    EXPECT_EQ(*p.opt_point("base"), std::nullopt);
    EXPECT_EQ(*p.opt_word("order"), std::nullopt);
    EXPECT_EQ(*p.opt_number("gap"), std::nullopt);
    EXPECT_EQ(*p.opt_handle_list("reference"), std::nullopt);
    EXPECT_EQ(*p.handles(), test::hs({0x3C}));  // null "handles": the single handle
    Reader none("{}");
    none.s.set_selection(test::hs({9}));
    EXPECT_EQ(*none.params().handles(), test::hs({9}));  // else the selection
    // Only the null reader tells a null from a missing key.
    EXPECT_TRUE(*p.given_null("base"));
    EXPECT_FALSE(*p.given_null("gap"));
    EXPECT_FALSE(*none.params().given_null("base"));
    // The declaration is checked even for this question: an undeclared key is an error, not a
    // plain "no".
    EXPECT_FALSE(p.given_null("undeclared").has_value());
}

// An optional entry that is present but of the wrong type gets the same "is required" text as a
// missing one. Type is checked before range: a radius that is missing is "required", while 0 has
// the right type and "must be positive". Bad handle lists and handles have a form of their own,
// without the command's name.
TEST(Params, RefusalsHaveOneForm) {
    struct Case {
        const char* name;
        const char* json;
        // Each case turns its result into text itself, so reads with different result types fit in
        // one table.
        std::function<std::string(const kit::Params&)> read;
        std::string want;
    } cases[] = {
        {"required point missing", "{}", [](auto& p) { return text_of(p.point("at")); },
         "invalid parameters for `cmd`: `at` ([x, y]) is required"},
        {"optional point of the wrong type", R"({"base":"x"})", [](auto& p) { return text_of(p.opt_point("base")); },
         "invalid parameters for `cmd`: `base` ([x, y]) is required"},
        {"optional point beyond the range", R"({"base":[1e13, 0]})",
         [](auto& p) { return text_of(p.opt_point("base")); },
         "invalid parameters for `cmd`: `base` must be at most 1e12 in x and y"},
        {"one bad point of many", R"({"points":[[0,0],[1]]})", [](auto& p) { return text_of(p.opt_points("points")); },
         "invalid parameters for `cmd`: `points` ([[x, y], \u2026]) is required"},
        {"number of the wrong type", R"({"offset":"2"})", [](auto& p) { return text_of(p.opt_number("offset")); },
         "invalid parameters for `cmd`: `offset` (number) is required"},
        {"described number", R"({"angle":true})", [](auto& p) { return text_of(p.opt_number("angle")); },
         "invalid parameters for `cmd`: `angle` (degrees) is required"},
        {"number of the wrong sign", R"({"radius":0})", [](auto& p) { return text_of(p.number("radius")); },
         "invalid parameters for `cmd`: `radius` must be positive"},
        {"optional number of the wrong sign", R"({"gap":-1})", [](auto& p) { return text_of(p.opt_number("gap")); },
         "invalid parameters for `cmd`: `gap` must be zero or positive"},
        {"positive number missing", "{}", [](auto& p) { return text_of(p.number("radius")); },
         "invalid parameters for `cmd`: `radius` (number) is required"},
        {"integer below its range", R"({"count":-1})", [](auto& p) { return text_of(p.opt_integer("count")); },
         "invalid parameters for `cmd`: `count` must be a whole number, 0 or more"},
        {"integer not whole", R"({"count":1.5})", [](auto& p) { return text_of(p.opt_integer("count")); },
         "invalid parameters for `cmd`: `count` must be a whole number, 0 or more"},
        {"integer above its range", R"({"size":40000})", [](auto& p) { return text_of(p.integer("size")); },
         "invalid parameters for `cmd`: `size` must be a whole number from 2 to 32767"},
        {"boolean of the wrong type", R"({"closed":1})", [](auto& p) { return text_of(p.opt_boolean("closed")); },
         "invalid parameters for `cmd`: `closed` (true/false) is required"},
        {"boolean with its own rule", R"({"locked":"yes"})",
         [](auto& p) { return text_of(p.opt_boolean("locked")); },
         "invalid parameters for `cmd`: `locked` must be true or false"},
        {"text missing", "{}", [](auto& p) { return text_of(p.text("name")); },
         "invalid parameters for `cmd`: `name` (text) is required"},
        {"word with the value given", R"({"order":5})", [](auto& p) { return text_of(p.opt_word("order")); },
         "invalid parameters for `cmd`: `order` must be \"front\" or \"back\", got 5"},
        {"word missing", "{}", [](auto& p) { return text_of(p.word("side")); },
         "invalid parameters for `cmd`: `side` must be \"front\" or \"back\""},
        {"handles not an array", R"({"handles":7})", [](auto& p) { return text_of(p.handles()); },
         "`handles` must be an array of object handles, got 7"},
        {"a bad single handle", R"({"handle":"xyz"})", [](auto& p) { return text_of(p.handles()); },
         "`handle`: \"xyz\" is not an object handle (a hex string such as \"1A2\")"},
        {"handle list element", R"({"reference":[-1]})",
         [](auto& p) { return text_of(p.opt_handle_list("reference")); },
         "`handles`: -1 is not an object handle (a hex string such as \"1A2\")"},
        {"required handle list missing", "{}", [](auto& p) { return text_of(p.handle_list("others")); },
         "invalid parameters for `cmd`: `others` (object handles) is required"},
        {"missing on demand", "{}", [](auto& p) { return p.missing("reference").text(); },
         "invalid parameters for `cmd`: `reference` (object handles) is required"},
        {"refused on demand", R"({"locked":false})", [](auto& p) { return p.refuse("locked").text(); },
         "invalid parameters for `cmd`: `locked` must be true or false"},
    };
    // Each case gets its own Reader and session, so no values or selection carry over from one to
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(c.json);
        EXPECT_EQ(c.read(r.params()), c.want);
    }
}

// A read that does not fit the schema is a mistake in the command, not in the caller's values, and
// is reported as an internal error. The points given here are valid, so the declaration alone
// causes the refusals.
TEST(Params, ReadsMustMatchTheSchema) {
    Reader r(R"({"at":[0,0], "base":[0,0]})");
    const auto p = r.params();
    // The reads run while the table is being built, so the loop only compares finished texts.
    // `colour` is absent from the values as well, yet it is refused and not reported as absent.
    // `at` is read with both another shape and another optionality.
    struct Case {
        const char* name;
        std::string got;
        const char* want;
    } cases[] = {
        {"undeclared key", text_of(p.opt_text("colour")),
         "internal error in `cmd` (the drawing was kept as it was): parameter `colour` is read as text, optional but not "
         "declared so"},
        {"required read of an optional entry", text_of(p.point("base")),
         "internal error in `cmd` (the drawing was kept as it was): parameter `base` is read as [x, y] but not declared "
         "so"},
        {"another shape", text_of(p.opt_number("at")),
         "internal error in `cmd` (the drawing was kept as it was): parameter `at` is read as number, optional but not "
         "declared so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

// A key of several forms is handed over as given; only its declaration is checked.
TEST(Params, HandsOverAValueOfSeveralForms) {
    // value() sets no shape, so a number, a text and an object all pass through the same entry.
    constexpr kit::Param schema[] = {kit::value("tol")};
    const Session s = test::session();
    for (const char* json : {R"({"tol":0.1})", R"({"tol":"%%c0.1"})", R"({"tol":{"value":2}})"}) {
        const Json values = Json::parse(json);
        const auto v = kit::Params("cmd", schema, values, s).opt_value("tol");
        // The result is a pointer inside an expected: the first test is for a refusal, the second
        // for absence. The Params object is a temporary and gone by the next line, so `values` has
        // to be a local that lives as long as the pointer is used.
        ASSERT_TRUE(v && *v != nullptr) << json;
        EXPECT_EQ(**v, values.at("tol")) << json;
    }
    const Json none = Json::parse(R"({"tol":null})");
    // A null value gives a null pointer, not a refusal and not a pointer to a JSON null, so a
    // caller must test the pointer before using it.
    EXPECT_EQ(*kit::Params("cmd", schema, none, s).opt_value("tol"), nullptr);
    EXPECT_EQ(text_of(kit::Params("cmd", schema, none, s).opt_value("other")),
              "internal error in `cmd` (the drawing was kept as it was): parameter `other` is read as value, optional but "
              "not declared so");
}

// An entry with a bare refusal names its key alone, missing or of the wrong form.
TEST(Params, BareRefusalNamesTheKeyAlone) {
    // Without bare_refusal() the text would also show the shape in brackets after the key, as in
    // the table of refusals above. One bad element is enough to refuse the whole list.
    constexpr kit::Param schema[] = {kit::points("points").required().bare_refusal()};
    const Session s = test::session();
    for (const char* json : {R"({})", R"({"points":"0,0"})", R"({"points":[[0,0],"x"]})"}) {
        const Json values = Json::parse(json);
        EXPECT_EQ(text_of(kit::Params("cmd", schema, values, s).points("points")),
                  "invalid parameters for `cmd`: `points` is required")
            << json;
    }
}

TEST(Params, HandleListsNameEachObjectOnce) {
    // Duplicates are found by the handle's value and not by its spelling: "1A", "1a" and 26 are
    // one object, as are "2B" and 43. The handles keep the order in which they first appear.
    Reader r(R"({"handles":["1A", "1a", 26, "2B", "1A"], "reference":["2B", 43]})");
    const auto p = r.params();
    EXPECT_EQ(*p.handles(), test::hs({0x1A, 0x2B}));
    EXPECT_EQ(**p.opt_handle_list("reference"), test::hs({0x2B}));
}

// A required value of several forms is handed over as given; its absence is the command's to
// refuse, and a read of the other optionality is the command's fault.
TEST(Params, RequiredValueIsHandedOver) {
    constexpr kit::Param schema[] = {kit::value("h1").required()};
    const Session s = test::session();
    const Json given = Json::parse(R"({"h1":26})");
    // required_value() checks that the entry is declared as required, but leaves a missing value
    // to the caller as a null pointer. given_value(), tested further down, refuses in that case.
    const auto v = kit::Params("cmd", schema, given, s).required_value("h1");
    ASSERT_TRUE(v && *v != nullptr);
    EXPECT_EQ(**v, 26);
    const Json none = Json::parse(R"({"h1":null})");
    EXPECT_EQ(*kit::Params("cmd", schema, none, s).required_value("h1"), nullptr);
    // The key is present and readable here; the read fails only because it asks for an optional
    // entry.
    EXPECT_EQ(text_of(kit::Params("cmd", schema, given, s).opt_value("h1")),
              "internal error in `cmd` (the drawing was kept as it was): parameter `h1` is read as value, optional but "
              "not declared so");
}

// One object handle under its own key: hexadecimal text or a whole number from 0; any other
// value, present or missing, gets the entry's refusal.
TEST(Params, ObjectHandleReadsOneHandle) {
    // The two entries differ in their refusal: `handle` names the key alone, while `base` adds its
    // shape, "(object handle)".
    constexpr kit::Param schema[] = {kit::object_handle("handle").required().bare_refusal(),
                                     kit::object_handle("base")};
    const Session s = test::session();
    // Text is hexadecimal, with either case and surrounding spaces allowed, and a number counts by
    // its value, so "1a" and 26 name the same object.
    for (const auto& [json, want] : std::initializer_list<std::pair<const char*, std::uint64_t>>{
             {R"({"handle":"1a"})", 0x1A}, {R"({"handle":26})", 26}, {R"({"handle":" 2B "})", 0x2B}}) {
        const Json values = Json::parse(json);
        const auto h = kit::Params("cmd", schema, values, s).object_handle("handle");
        ASSERT_TRUE(h) << json;
        EXPECT_EQ(*h, Handle(want)) << json;
    }
    // An array is refused even when it holds just one valid handle, and a fraction is not rounded.
    for (const char* json : {R"({})", R"({"handle":null})", R"({"handle":-1})", R"({"handle":"zz"})",
                             R"({"handle":1.5})", R"({"handle":["1A"]})"}) {
        const Json values = Json::parse(json);
        EXPECT_EQ(text_of(kit::Params("cmd", schema, values, s).object_handle("handle")),
                  "invalid parameters for `cmd`: `handle` is required")
            << json;
    }
    const Json values = Json::parse(R"({"base":true})");
    const kit::Params p("cmd", schema, values, s);
    EXPECT_EQ(text_of(p.opt_object_handle("base")), "invalid parameters for `cmd`: `base` (object handle) is required");
    const Json none = Json::parse(R"({})");
    // A missing optional handle is a successful read without a value, in contrast to the wrong
    // type just above.
    EXPECT_EQ(*kit::Params("cmd", schema, none, s).opt_object_handle("base"), std::nullopt);
}

// A required value of several forms is handed over as given; missing, it gets the entry's refusal.
TEST(Params, GivenValueOfARequiredEntry) {
    // must_be() sets the rule quoted in the refusal, and a missing value gets that same text in
    // place of "is required".
    constexpr kit::Param schema[] = {kit::value("option").required().must_be("a or b")};
    const Session s = test::session();
    // Only a null directly under the key counts as absent. The null inside this object is part of
    // the value and is handed over with it.
    const Json given = Json::parse(R"({"option":{"a":null}})");
    EXPECT_EQ(**kit::Params("cmd", schema, given, s).given_value("option"), given.at("option"));
    for (const char* json : {R"({})", R"({"option":null})"}) {
        const Json values = Json::parse(json);
        EXPECT_EQ(text_of(kit::Params("cmd", schema, values, s).given_value("option")),
                  "invalid parameters for `cmd`: `option` must be a or b")
            << json;
    }
}

// An entry the row's text does not state is read and refused like the same entry stated there.
TEST(Params, UnlistedEntryReadsLikeAListedOne) {
    constexpr kit::Param listed[] = {kit::point("from")};
    constexpr kit::Param unlisted[] = {kit::point("from").unlisted()};
    // The mark is known at compile time and is the difference the test is about; the loop below
    // shows that it has no effect on reading.
    static_assert(unlisted[0].not_in_row && !listed[0].not_in_row);
    const Session s = test::session();
    // The values cover a missing key, a null, a good point, a wrong type and a point beyond the
    // range of 1e12.
    for (const char* json : {R"({})", R"({"from":null})", R"({"from":[1,2]})", R"({"from":"x"})", R"({"from":[1e308,0]})"}) {
        const Json values = Json::parse(json);
        const auto a = kit::Params("cmd", listed, values, s).opt_point("from");
        const auto b = kit::Params("cmd", unlisted, values, s).opt_point("from");
        // Two successful reads both give "ok" here, whatever they read, so the values are compared
        // separately. That happens only when both succeeded, because a refused result has no value
        // to open.
        EXPECT_EQ(text_of(b), text_of(a)) << json;
        if (a && b) {
            EXPECT_EQ(*b, *a) << json;
        }
    }
}

// An entry with its own refusal gives that text, missing or of the wrong form; a point
// beyond the drawing's range keeps its own refusal.
TEST(Params, OwnRefusalAndSingleHandles) {
    // refused_as() replaces all the text after the command's prefix, the quoted key included, so
    // the key has to be written into the text itself.
    constexpr kit::Param schema[] = {kit::points("points").required().refused_as("`points` [[x,y],...] (2 or more) is required"),
                                     kit::value("path").required().described("handle"), kit::value("h2")};
    const Session s = test::session();
    for (const char* json : {R"({})", R"({"points":"0,0"})", R"({"points":[[0,0],"x"]})"}) {
        const Json values = Json::parse(json);
        EXPECT_EQ(text_of(kit::Params("cmd", schema, values, s).points("points")),
                  "invalid parameters for `cmd`: `points` [[x,y],...] (2 or more) is required")
            << json;
    }
    // These points have the right form and only the second is too far out, so the range is what
    // gets reported, not the entry's own text.
    const Json far = Json::parse(R"({"points":[[0,0],[1e300,0]]})");
    EXPECT_EQ(text_of(kit::Params("cmd", schema, far, s).points("points")),
              "invalid parameters for `cmd`: `points` must be at most 1e12 in x and y");
    // An unbounded entry takes it as it is, for the command's own guard.
    constexpr kit::Param unbounded[] = {kit::points("points").required().unbounded()};
    // Lifting the bound removes only the range check; the entry is still required and still has to
    // be a list of points. The command that reads it must cope with values such as 1e300.
    EXPECT_EQ((*kit::Params("cmd", unbounded, far, s).points("points"))[1].x, 1e300);

    // `path` is declared as a plain value and still read as a handle. Its description stands in
    // the brackets of the refusal, which is the same for a missing, null or unreadable handle.
    const std::pair<const char*, const char*> paths[] = {
        {R"({})", "invalid parameters for `cmd`: `path` (handle) is required"},
        {R"({"path":null})", "invalid parameters for `cmd`: `path` (handle) is required"},
        {R"({"path":"zz"})", "invalid parameters for `cmd`: `path` (handle) is required"},
        {R"({"path":-1})", "invalid parameters for `cmd`: `path` (handle) is required"},
    };
    for (const auto& [json, text] : paths) {
        const Json values = Json::parse(json);
        EXPECT_EQ(text_of(kit::Params("cmd", schema, values, s).object_handle("path")), text) << json;
    }
    const Json given = Json::parse(R"({"path":"1a","h2":26})");
    const kit::Params p("cmd", schema, given, s);
    EXPECT_EQ(*p.object_handle("path"), Handle(0x1A));
    // The whole number 26 and the text "1a" give the same handle, through the optional and the
    // required read alike.
    EXPECT_EQ(**p.opt_object_handle("h2"), Handle(0x1A));
    EXPECT_FALSE(*kit::Params("cmd", schema, Json::object(), s).opt_object_handle("h2"));
}

// A list of texts: an array of strings, else refused; a list of numbers likewise.
TEST(Params, TextAndNumberLists) {
    constexpr kit::Param schema[] = {kit::value("modes").described("names")};
    const Session s = test::session();
    const Json ok = Json::parse(R"({"modes":["a",""]})");
    // An empty string is a valid element and is kept, so the list has two entries.
    EXPECT_EQ(**kit::opt_text_list(kit::Params("cmd", schema, ok, s), "modes"), (std::vector<std::string>{"a", ""}));
    EXPECT_FALSE(*kit::opt_text_list(kit::Params("cmd", schema, Json::object(), s), "modes"));
    // One element of another type refuses the whole list. A single text is not taken as a list of
    // one, nor an empty object as an empty list.
    for (const char* json : {R"({"modes":"a"})", R"({"modes":["a",1]})", R"({"modes":{}})"}) {
        const Json values = Json::parse(json);
        EXPECT_EQ(text_of(kit::opt_text_list(kit::Params("cmd", schema, values, s), "modes")),
                  "invalid parameters for `cmd`: `modes` (names) is required")
            << json;
    }
    constexpr kit::Param numbers[] = {kit::value("d").described("[d1, d2]")};
    const Json two = Json::parse(R"({"d":[1,-2.5]})");
    // Whole and fractional numbers may be mixed, and each is read as a double. A number written as
    // text, as in the loop below, is not converted.
    EXPECT_EQ(**kit::opt_number_list(kit::Params("cmd", numbers, two, s), "d"), (std::vector<double>{1, -2.5}));
    for (const char* json : {R"({"d":1})", R"({"d":[1,"2"]})"}) {
        const Json values = Json::parse(json);
        EXPECT_EQ(text_of(kit::opt_number_list(kit::Params("cmd", numbers, values, s), "d")),
                  "invalid parameters for `cmd`: `d` ([d1, d2]) is required")
            << json;
    }

    // Both keys accept two forms: `knots` a text or a whole number, `object` a switch or a handle.
    constexpr kit::Param either[] = {kit::value("knots").refused_as("bad knots"), kit::value("object")};
    const Json named = Json::parse(R"({"knots":" sqrt ","object":true})");
    const kit::Params n("cmd", either, named, s);
    // The text comes back exactly as given, with its spaces, unlike a word, which is trimmed
    // before it is matched. The caller has to do its own trimming.
    EXPECT_EQ(**kit::opt_text_or_whole(n, "knots"), " sqrt ");
    // A boolean fills the `on` member, while the text "1A" further down fills `handle`.
    EXPECT_TRUE((*kit::opt_handle_or_switch(n, "object"))->on);
    const Json numbered = Json::parse(R"({"knots":2,"object":"1A"})");
    const kit::Params m("cmd", either, numbered, s);
    // A whole number is turned into its text, so the caller deals with strings in both cases.
    EXPECT_EQ(**kit::opt_text_or_whole(m, "knots"), "2");
    EXPECT_EQ((*kit::opt_handle_or_switch(m, "object"))->handle, Handle(0x1A));
    // A number must be written as a whole one and not be negative: 1.0 is refused although its
    // value is whole, because JSON reads it as floating.
    for (const char* json : {R"({"knots":-1})", R"({"knots":1.0})", R"({"knots":true})"}) {
        const Json values = Json::parse(json);
        EXPECT_EQ(text_of(kit::opt_text_or_whole(kit::Params("cmd", either, values, s), "knots")),
                  "invalid parameters for `cmd`: bad knots")
            << json;
    }
}
