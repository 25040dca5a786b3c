// Readers of values no shape states: a switch or a word, a list of handle texts that passes over
// the rest, a name or a list of names, the support-file text; and values handed on as given.
#include "engine/cmd/kit/json_values.hpp"
#include "engine/cmd/kit/value_forms.hpp"

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::cmd;

namespace {

constexpr kit::Param kValueForms[] = {
    kit::value("recreate").refused_as("bad recreate"),
    kit::value("boundary").refused_as("bad boundary"),
    kit::value("names").described("a name or an array of names"),
    kit::text("file").must_be("a file path"),
    kit::text("text"),
};

struct FormCall {
    Session s = test::session();
    Json values;
    kit::Params p;
    explicit FormCall(const char* json) : values(Json::parse(json)), p("cmd", kValueForms, values, s) {}
};

template <class T>
std::string form_refusal(const kit::Params::Read<T>& r) {
    return r ? std::string("(read)") : r.error().text();
}

}  // namespace

TEST(ValueForms, SwitchOrWord) {
    EXPECT_FALSE(*kit::opt_switch_or_text(FormCall("{}").p, "recreate"));
    EXPECT_EQ((*kit::opt_switch_or_text(FormCall(R"({"recreate":false})").p, "recreate"))->on, false);
    const auto word = *kit::opt_switch_or_text(FormCall(R"({"recreate":"Polyline"})").p, "recreate");
    EXPECT_FALSE(word->on);
    EXPECT_EQ(word->text, "Polyline");
    EXPECT_EQ(form_refusal(kit::opt_switch_or_text(FormCall(R"({"recreate":5})").p, "recreate")),
              "invalid parameters for `cmd`: bad recreate");
}

TEST(ValueForms, HandleTextsPassOverTheRest) {
    const auto list = *kit::opt_hex_texts(FormCall(R"({"boundary":["1A",5,"zz","2b",null]})").p, "boundary", 10);
    EXPECT_EQ(*list, (std::vector<Handle>{Handle(0x1A), Handle(0x2B)}));
    // The limit counts the handles kept.
    EXPECT_EQ(**kit::opt_hex_texts(FormCall(R"({"boundary":["1","x","2","3"]})").p, "boundary", 2),
              (std::vector<Handle>{Handle(1), Handle(2)}));
    EXPECT_EQ(form_refusal(kit::opt_hex_texts(FormCall(R"({"boundary":"1A"})").p, "boundary", 10)),
              "invalid parameters for `cmd`: bad boundary");
}

TEST(ValueForms, NameOrNames) {
    EXPECT_EQ(**kit::opt_whole_names(FormCall(R"({"names":"A*"})").p, "names"), std::vector<std::string>{"A*"});
    EXPECT_EQ(**kit::opt_whole_names(FormCall(R"({"names":["A","B"]})").p, "names"), (std::vector<std::string>{"A", "B"}));
    for (const char* json : {R"({"names":5})", R"({"names":["A",1]})"}) {
        EXPECT_EQ(form_refusal(kit::opt_whole_names(FormCall(json).p, "names")),
                  "invalid parameters for `cmd`: `names` (a name or an array of names) is required")
            << json;
    }
    // The lenient form XBIND reads: texts joined, the rest passed over.
    const Json mixed = Json::parse(R"(["A",1,"B"])");
    EXPECT_EQ(kit::names_text(&mixed), "A,B");
    const Json number(3);
    EXPECT_EQ(kit::names_text(&number), std::nullopt);
}

TEST(ValueForms, SupportTextGivenOrRefused) {
    const auto given = *kit::support_text(FormCall(R"({"text":"*X","file":"/nonexistent"})").p, "file", "text");
    EXPECT_EQ(*given, (std::pair<std::string, std::string>{"*X", "the given text"}));
    EXPECT_EQ(*kit::support_text(FormCall("{}").p, "file", "text"), std::nullopt);
    // A text of the wrong type is refused, not passed over for the file.
    EXPECT_EQ(form_refusal(kit::support_text(FormCall(R"({"text":5})").p, "file", "text")),
              "invalid parameters for `cmd`: `text` (text) is required");
    EXPECT_EQ(form_refusal(kit::support_text(FormCall(R"({"file":3})").p, "file", "text")),
              "invalid parameters for `cmd`: `file` must be a file path");
}

TEST(ValueForms, ValuesHandedOnAsGiven) {
    const FormCall c(R"({"x":[1,{"y":null}],"file":"f"})");
    EXPECT_EQ(&c.p.whole(), &c.values);
    kit::Answer a = kit::Answer::object();
    a.set_value("v", c.values.at("x")).set("n", 1);
    EXPECT_EQ(brivok_doc::json::dump(std::move(a).take()), R"({"n":1,"v":[1,{"y":null}]})");
    EXPECT_EQ(kit::Answer::value(Json::parse("[true]")).take(), Json::parse("[true]"));
    // Only the value entries' keys, null kept: `file` is a text entry, `x` no entry at all.
    const FormCall d(R"({"recreate":null,"names":["A"],"file":"f","x":1})");
    EXPECT_EQ(kit::given_values(d.p), Json::parse(R"({"names":["A"],"recreate":null})"));
}
