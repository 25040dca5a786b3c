#include "engine/helpers.hpp"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "engine/utf8.hpp"

using namespace brivok_engine;
namespace dj = brivok_doc::json;

TEST(Utf8, InvalidBytesAreReplaced) {
    EXPECT_EQ(utf8::lossy("plain"), "plain");
    EXPECT_EQ(utf8::lossy("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(utf8::lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8::lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_EQ(utf8::lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(utf8::lossy("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

TEST(SupportText, TextFileOrNothing) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("brivok_support_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "p.pat").string();
    std::ofstream(file) << "*ANSI31\n\xFF";

    auto call = [&](const Json& params) { return helpers::support_text("hatch", params, "file", "text"); };
    auto given = call(Json{{"text", "*X"}, {"file", file}});
    ASSERT_TRUE(given && *given);
    EXPECT_EQ(**given, (std::pair<std::string, std::string>{"*X", "the given text"}));
    auto read = call(Json{{"text", 5}, {"file", file}});
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, (std::pair<std::string, std::string>{"*ANSI31\n\xEF\xBF\xBD", file}));
    EXPECT_EQ(call(Json{{"file", nullptr}}).value(), std::nullopt);
    EXPECT_EQ(call(Json::object()).value(), std::nullopt);
    EXPECT_EQ(call(Json{{"file", 3}}).error().text(), "invalid parameters for `hatch`: `file` must be a file path");
    EXPECT_EQ(call(Json{{"file", (dir / "none").string()}}).error().text(),
              "invalid parameters for `hatch`: " + (dir / "none").string() + ": No such file or directory");
    EXPECT_EQ(call(Json{{"file", dir.string()}}).error().text(),
              "invalid parameters for `hatch`: " + dir.string() + ": not a regular file");
    EXPECT_EQ(call(Json{{"text", std::string((8u << 20) + 1, 'x')}}).error().text(),
              "invalid parameters for `hatch`: `text` is larger than 8 MB");
    fs::resize_file(file, (8u << 20) + 1);
    EXPECT_EQ(call(Json{{"file", file}}).error().text(),
              "invalid parameters for `hatch`: " + file + ": larger than 8 MB");
    fs::remove_all(dir);
}
