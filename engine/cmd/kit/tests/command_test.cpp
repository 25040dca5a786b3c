// Commands declared beside their code: the registry refuses an id twice, every registered
// command is in the table once, and each command's parameter schema says what its row's
// parameter text says.
#include "engine/cmd/kit/command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "base/ascii.hpp"
#include "engine/cmd/kit/row_again.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::cmd;

namespace {

std::expected<kit::Answer, EngineError> run_answer(Session&, const kit::Params& p) {
    auto n = p.opt_integer("n");
    if (!n) return std::unexpected(n.error());
    kit::Answer a = kit::Answer::object();
    a.set("n", n->value_or(1));
    return a;
}

constexpr kit::Param kAnswerParams[] = {kit::integer("n", 0)};

// The top-level keys of a row's parameter text, each with whether it is optional ("key?") and
// the text of its value; entries that are no key ("...") are left out. A text of alternative
// forms ("{vertex, p1, p2} | {h1, h2}") gives the keys of all of them, a key that some form
// lacks optional.
struct Key {
    bool optional;
    std::string value;
};

// Whether the text after a '|' starts with an optional key ("  osmode?: n"), not a value.
bool alternative_key(std::string_view rest) {
    rest = brivok_base::ascii::trim(rest);
    std::size_t n = 0;
    while (n < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[n])) || rest[n] == '_')) ++n;
    return n > 0 && n < rest.size() && rest[n] == '?';
}

// The keys of the form that starts at text[at] ('{'); `at` is left after its closing brace.
std::map<std::string, Key> keys_of_form(std::string_view text, std::size_t& at) {
    std::map<std::string, Key> out;
    int depth = 0;
    bool quoted = false;
    std::string entry;
    // An entry of alternatives ("to?: [x,y] | delta: [dx,dy]", "delta? | from"): each part that
    // starts with a key is one, and every key of such an entry is optional. A later part counts
    // only when its word is followed by nothing, "?", ":" or " (", so that a value's words
    // ("\"model\" | layout name") stay no key.
    auto flush = [&] {
        std::vector<std::string_view> parts;
        const std::string_view whole = entry;
        std::size_t begin = 0;
        int nest = 0;
        bool in_quotes = false;
        for (std::size_t j = 0; j < whole.size(); ++j) {
            const char c = whole[j];
            if (c == '"') in_quotes = !in_quotes;
            if (in_quotes) continue;
            if (c == '{' || c == '[' || c == '(') ++nest;
            if (c == '}' || c == ']' || c == ')') --nest;
            if (nest == 0 && c == '|' && j > 0 && whole[j - 1] == ' ' && j + 1 < whole.size() && whole[j + 1] == ' ') {
                parts.push_back(whole.substr(begin, j - begin));
                begin = j + 1;
            }
        }
        parts.push_back(whole.substr(begin));
        std::vector<std::pair<std::string, Key>> found;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const std::string_view e = brivok_base::ascii::trim(parts[k]);
            std::size_t n = 0;
            while (n < e.size() && (std::isalnum(static_cast<unsigned char>(e[n])) || e[n] == '_')) ++n;
            if (n == 0) continue;
            const std::string_view after = e.substr(n);
            if (k > 0 && !(after.empty() || after[0] == '?' || after[0] == ':' || after.starts_with(" ("))) continue;
            // A capitalised word after "|" is a value ("lineweight: mm | ByLayer"): keys start in
            // lower case.
            if (k > 0 && std::isupper(static_cast<unsigned char>(e[0]))) continue;
            found.emplace_back(std::string(e.substr(0, n)), Key{n < e.size() && e[n] == '?', std::string(after)});
        }
        for (auto& [key, k] : found) {
            if (found.size() > 1) k.optional = true;
            out[key] = k;
        }
        entry.clear();
    };
    std::size_t i = at + 1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        if (!quoted) {
            if (c == '}' && depth == 0) break;
            // "<style fields or DIM* variables, ...>" stands for keys by any name: no key.
            if (c == '{' || c == '[' || c == '(' || c == '<') ++depth;
            if (c == '}' || c == ']' || c == ')' || c == '>') --depth;
            if (c == ',' && depth == 0) {
                flush();
                continue;
            }
            // "a? | b?": keys that stand for each other, both optional.
            if (c == '|' && depth == 0 && alternative_key(text.substr(i + 1))) {
                flush();
                continue;
            }
        }
        entry += c;
    }
    flush();
    at = i + 1;
    return out;
}

std::map<std::string, Key> keys_of(std::string_view text) {
    std::map<std::string, Key> out;
    if (!text.starts_with('{')) return out;
    std::size_t at = 0;
    std::vector<std::map<std::string, Key>> forms;
    while (true) {
        forms.push_back(keys_of_form(text, at));
        // Another form follows as " | {", perhaps after a note on the form ("(lines, arcs) | {").
        std::string_view rest = brivok_base::ascii::trim(text.substr(std::min(at, text.size())));
        if (rest.starts_with('(') && rest.find(')') != std::string_view::npos) {
            rest = brivok_base::ascii::trim(rest.substr(rest.find(')') + 1));
        }
        if (!rest.starts_with('|')) break;
        const std::string_view next = brivok_base::ascii::trim(rest.substr(1));
        if (!next.starts_with('{')) break;
        at = static_cast<std::size_t>(next.data() - text.data());
    }
    for (const auto& form : forms) {
        for (const auto& [key, k] : form) {
            Key& merged = out.try_emplace(key, k).first->second;
            merged.optional = merged.optional || k.optional;
        }
    }
    for (auto& [key, k] : out) {
        for (const auto& form : forms) k.optional = k.optional || !form.contains(key);
    }
    return out;
}

}  // namespace

TEST(CommandRegistry, RefusesAnIdTwice) {
    kit::Registry r;
    const kit::Command first = kit::Command("example", "Example").run(&run_answer).schema(kAnswerParams);
    const kit::Command second("example", "Another");
    EXPECT_TRUE(r.add(first));
    auto twice = r.add(second);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), "command `example` is registered twice");
    EXPECT_EQ(r.find("example"), &first);
    EXPECT_EQ(r.refused().size(), 1u);
}

TEST(CommandRegistry, TypedRowsRunThroughTheirEntry) {
    const kit::Command c = kit::Command("example", "Example", {.enabled = &has_doc, .undo = true})
                               .params("{n?}")
                               .schema(kAnswerParams)
                               .run(&run_answer);
    const CommandSpec row = c.row();
    EXPECT_EQ(row.id, "example");
    EXPECT_TRUE(row.undo);
    EXPECT_EQ(row.enabled, &has_doc);
    EXPECT_EQ(row.run.command(), &c);
    Session s = test::session();
    EXPECT_EQ(*row.run(s, Json::parse(R"({"n":4})")), Json::parse(R"({"n":4})"));
    EXPECT_EQ(row.run(s, Json::parse(R"({"n":-4})")).error().text(),
              "invalid parameters for `example`: `n` must be a whole number, 0 or more");
}

TEST(CommandRegistry, EveryCommandListedOnce) {
    const auto specs = command_specs();
    EXPECT_TRUE(kit::registry().refused().empty()) << kit::registry().refused().front();
    for (const kit::Command* c : kit::registry().all()) {
        const auto n = std::count_if(specs.begin(), specs.end(), [&](const CommandSpec& s) { return s.id == c->id(); });
        EXPECT_EQ(n, 1 + static_cast<std::ptrdiff_t>(kit::rows_again(c->id()))) << c->id();
    }
}

// Whether the entry is one the row's text leaves out; the objects entry stating both "handle"
// and "handles" of a row that names the two (defined at the end of the file).
bool unstated(const kit::Param& p, bool missing_from_row);
void also_objects(const std::map<std::string, Key>& keys, std::map<std::string, Key>& declared);

TEST(CommandRegistry, SchemaSaysWhatTheRowSays) {
    for (const kit::Command* c : kit::registry().all()) {
        SCOPED_TRACE(c->id());
        const auto keys = keys_of(c->params_text());
        std::map<std::string, Key> declared;
        for (const kit::Param& p : c->schema_entries()) {
            auto it = keys.find(std::string(p.key));
            // The objects entry reads "handles", else "handle", else the selection: a row may name
            // either key, and it is optional whatever the row says.
            const bool objects = p.shape == kit::Shape::Handles;
            if (objects && it == keys.end()) it = keys.find("handle");
            if (unstated(p, it == keys.end())) continue;
            ASSERT_NE(it, keys.end()) << "`" << p.key << "` is not in the row's text";
            if (!objects && !p.not_in_row) {
                EXPECT_EQ(it->second.optional, p.optional && !p.listed_required) << p.key;
            }
            for (std::string_view w : p.words) {
                EXPECT_NE(it->second.value.find("\"" + std::string(w) + "\""), std::string::npos) << p.key << ": " << w;
            }
            declared[it->first] = it->second;
            if (objects) also_objects(keys, declared);
        }
        for (const auto& [key, _] : keys) EXPECT_TRUE(declared.contains(key)) << "`" << key << "` has no schema entry";
    }
}

TEST(CommandRegistry, ReadsTheKeysOfARowText) {
    const auto keys = keys_of(R"({handles?, order?: "a"|"b" (default b), add?: {name, ratio}, at: [x,y]} → {moved})");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_TRUE(keys.at("handles").optional);
    EXPECT_FALSE(keys.at("at").optional);
    EXPECT_EQ(keys.at("order").value, R"(?: "a"|"b" (default b))");
    EXPECT_TRUE(keys_of("{} → {moved}").empty());

    // Alternative forms: every key, optional where a form lacks it; a result's forms are no keys.
    const auto forms = keys_of("{vertex, p1, p2?} | {vertex, h1} → {angle} | {point}");
    ASSERT_EQ(forms.size(), 4u);
    EXPECT_FALSE(forms.at("vertex").optional);
    EXPECT_TRUE(forms.at("p1").optional);
    EXPECT_TRUE(forms.at("p2").optional);
    EXPECT_TRUE(forms.at("h1").optional);

    // Alternatives inside a form, and a form after a note on the one before.
    const auto inner = keys_of(R"({handles?, delta: [dx,dy] | from,to, to2?: "model" | layout name} (one) | {h9})");
    ASSERT_EQ(inner.size(), 6u);
    EXPECT_TRUE(inner.at("delta").optional);
    EXPECT_TRUE(inner.at("from").optional);
    EXPECT_TRUE(inner.at("to").optional);
    EXPECT_FALSE(inner.contains("layout"));
    EXPECT_TRUE(inner.at("h9").optional);
    // Keys that stand for each other within a form; a value's own words are no keys.
    const auto either = keys_of("{on?: bool, modes?: [\"end\"] | osmode?: n, justify?: L|C|R}");
    ASSERT_EQ(either.size(), 4u);
    EXPECT_TRUE(either.at("osmode").optional);
    EXPECT_EQ(either.at("modes").value, "?: [\"end\"]");
}

// An entry marked unlisted may be missing from the row's text (a key callers of an older form
// still give); one the text names is checked like any other, but for its optionality.
bool unstated(const kit::Param& p, bool missing_from_row) { return p.not_in_row && missing_from_row; }

// The objects entry reads "handles", else "handle": a row of the form `handle | handles` names
// both, and the one entry states them both.
void also_objects(const std::map<std::string, Key>& keys, std::map<std::string, Key>& declared) {
    for (const char* k : {"handles", "handle"}) {
        if (auto it = keys.find(k); it != keys.end()) declared[it->first] = it->second;
    }
}

TEST(CommandRegistry, ReadsNoKeysFromPlaceholdersOrCapitalisedValues) {
    const auto keys = keys_of("{name, <style fields, e.g. DIMASZ, DIMTAD\u2026>, lineweight: mm | ByLayer, a? | b?}");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_FALSE(keys.at("name").optional);
    EXPECT_TRUE(keys.contains("lineweight"));
    EXPECT_TRUE(keys.at("b").optional);
}

