#include "dxf/codepage.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dxf/log.hpp"

namespace {

using namespace brivok_dxf;
namespace cp = brivok_dxf::codepage;

// Collects what the library logs while it lives.
class LogCapture {
public:
    LogCapture() { previous_ = log::set_sink(&record); }
    ~LogCapture() {
        log::set_sink(previous_);
        lines().clear();
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }

private:
    static void record(log::Level level, std::string_view target, std::string_view message) {
        if (level == log::Level::Warn)
            lines().push_back(std::string(target) + ": " + std::string(message));
    }
    log::Sink previous_;
};

std::string ascii_file(std::string_view codepage, std::string_view layer) {
    std::string f = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1018\n";
    if (!codepage.empty()) f += "  9\n$DWGCODEPAGE\n  3\n" + std::string(codepage) + "\n";
    f += "  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nLAYER\n  2\n" + std::string(layer) + "\n";
    return f;
}

TEST(Codepage, DecoderNames) {
    struct Case {
        const char* name;
        std::optional<cp::Decoder> decoder;
    };
    const Case cases[] = {
        {"utf-8", cp::Decoder::utf8()},
        {"UNICODE", cp::Decoder::utf8()},
        {" ansi_1252 ", cp::Decoder::of(cp::Encoding::Windows1252)},
        {"iso 8859-1", cp::Decoder::of(cp::Encoding::Windows1252)},
        {"ISO8859_9", cp::Decoder::of(cp::Encoding::Windows1254)},
        {"Shift-JIS", cp::Decoder::of(cp::Encoding::ShiftJis)},
        {"ANSI_936", cp::Decoder::of(cp::Encoding::Gbk)},
        {"KSC5601", cp::Decoder::of(cp::Encoding::EucKr)},
        {"BIG5", cp::Decoder::of(cp::Encoding::Big5)},
        {"mac roman", cp::Decoder::of(cp::Encoding::Macintosh)},
        {"DOS866", cp::Decoder::of(cp::Encoding::Ibm866)},
        {"dos850", cp::Decoder::of(cp::DosTable::Cp850)},
        {"CP1252", std::nullopt},
        {"WINDOWS_1252", std::nullopt},
        {"ANSI_1252X", std::nullopt},
        {"JOHAB", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cp::decoder(c.name), c.decoder) << c.name;
}

TEST(Codepage, SingleByteTables) {
    struct Case {
        cp::Decoder decoder;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        // windows-1252 maps every byte, the five the vendor table leaves out included.
        {cp::Decoder::of(cp::Encoding::Windows1252), "\x80\x81\x8d\x9d\xe9",
         "\xe2\x82\xac\xc2\x81\xc2\x8d\xc2\x9d\xc3\xa9"},
        {cp::Decoder::of(cp::Encoding::Windows1251), "\xe9", "\xd0\xb9"},
        // Unmapped in windows-1253: U+FFFD.
        {cp::Decoder::of(cp::Encoding::Windows1253), "a\xaa", "a\xef\xbf\xbd"},
        {cp::Decoder::of(cp::DosTable::Cp437), "\x9b\xd0", "\xc2\xa2\xe2\x95\xa8"},
        {cp::Decoder::of(cp::DosTable::Cp850), "\x9d\xe9", "\xc3\x98\xc3\x9a"},
        {cp::Decoder::of(cp::DosTable::Cp852), "\x9b\xfd", "\xc5\xa4\xc5\x99"},
        {cp::Decoder::of(cp::Encoding::Macintosh), "\x80", "\xc3\x84"},
        // Utf8: valid text as it is, anything else whole as windows-1252.
        {cp::Decoder::utf8(), "\xc3\xa9", "\xc3\xa9"},
        {cp::Decoder::utf8(), "\xc3\xa9\xe9", "\xc3\x83\xc2\xa9\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cp::decode(c.bytes, c.decoder).view(), c.text);
        // Encoding gives the bytes back where the code page holds the characters.
        if (c.text.find("\xef\xbf\xbd") == std::string::npos && !(c.decoder == cp::Decoder::utf8())) {
            EXPECT_EQ(cp::encode(c.text, c.decoder), c.bytes);
        }
    }
    EXPECT_TRUE(cp::decode("plain", cp::Decoder::of(cp::DosTable::Cp437)).borrowed());
}

TEST(Codepage, MultiByteThroughIconvSubstitutesBadBytes) {
    auto sjis = cp::Decoder::of(cp::Encoding::ShiftJis);
    EXPECT_EQ(cp::decode("\x81\x40" "a", sjis).view(), "\xe3\x80\x80" "a");
    // A lead byte without its trail byte, and a byte that starts nothing: U+FFFD, decoding goes on.
    EXPECT_EQ(cp::decode("\x81 a\xa0" "b\x81", sjis).view(),
              "\xef\xbf\xbd a\xef\xbf\xbd" "b\xef\xbf\xbd");
    EXPECT_EQ(cp::decode("\xc4\xe3", cp::Decoder::of(cp::Encoding::Gbk)).view(), "\xe4\xbd\xa0");
    EXPECT_EQ(cp::decode("\xb0\xa1", cp::Decoder::of(cp::Encoding::EucKr)).view(), "\xea\xb0\x80");
    EXPECT_EQ(cp::decode("\xa4\x40", cp::Decoder::of(cp::Encoding::Big5)).view(), "\xe4\xb8\x80");
    // Encoding: characters the code page lacks become escapes.
    EXPECT_EQ(cp::encode("\xe3\x80\x80\xc3\xa9", sjis), "\x81\x40\\U+00E9");
    EXPECT_EQ(cp::encode("\xf0\x9f\x98\x80", cp::Decoder::of(cp::Encoding::Windows1252)),
              "\\U+D83D\\U+DE00");
}

TEST(DecodeAsciiFile, FollowsDwgcodepageOnlyWhenNotUtf8) {
    LogCapture log;
    struct Case {
        const char* name;
        std::string file;
        const char* layer;
    };
    const Case cases[] = {
        {"no code page", ascii_file("", "\xe9"), "\xc3\xa9"},
        {"ANSI_1251", ascii_file("ANSI_1251", "\xe9"), "\xd0\xb9"},
        {"DOS850", ascii_file("DOS850", "\xe9"), "\xc3\x9a"},
        {"valid UTF-8 wins", ascii_file("ANSI_1251", "\xc3\xa9"), "\xc3\xa9"},
        {"lower-case variable", "  9\n$dwgcodepage\n  3\nANSI_1251\n  2\n\xe9\n", "\xd0\xb9"},
        {"after ENDSEC", "  0\nENDSEC\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n  2\n\xe9\n", "\xc3\xa9"},
        {"code not 3", "  9\n$DWGCODEPAGE\n  1\nANSI_1251\n  2\n\xe9\n", "\xc3\xa9"},
        {"CR LF lines", "  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_1251\r\n  2\r\n\xe9\r\n", "\xd0\xb9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text(cp::decode_ascii_file(c.file).view());
        EXPECT_NE(text.find(std::string("\n") + c.layer), std::string::npos) << text;
    }
    EXPECT_TRUE(LogCapture::lines().empty());
    std::string text(cp::decode_ascii_file(ascii_file("JOHAB", "\xe9")).view());
    EXPECT_NE(text.find("\n\xc3\xa9"), std::string::npos);
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_EQ(LogCapture::lines()[0],
              "brivok_dxf::codepage: DXF: unknown code page `JOHAB`; reading the text as ANSI_1252");
}

TEST(BinaryText, FollowsAcadverAndDwgcodepage) {
    LogCapture log;
    auto run = [](std::vector<std::pair<int, std::string>> strings) {
        cp::BinaryText bt;
        std::string last;
        for (auto& [code, s] : strings) last = bt.string(code, s);
        return last;
    };
    // AC1018 with a code page: strings decode through it.
    EXPECT_EQ(run({{9, "$ACADVER"}, {1, "AC1018"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}, {2, "\xe9"}}),
              "\xc3\xa9");
    EXPECT_EQ(run({{9, "$ACADVER"}, {1, "AC1018"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}, {2, "\xe9"}}),
              "\xd0\xb9");
    // AC1021 and later: UTF-8 whatever the code page says; invalid bytes fall back to 1252.
    EXPECT_EQ(run({{9, "$ACADVER"}, {1, "AC1021"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}, {2, "\xe9"}}),
              "\xc3\xa9");
    EXPECT_EQ(run({{9, "$ACADVER"}, {1, "AC1021"}, {2, "\xd0\xb9"}}), "\xd0\xb9");
    // Only the exact upper-case name counts, and only the very next string is its value.
    EXPECT_EQ(run({{9, "$dwgcodepage"}, {3, "ANSI_1251"}, {2, "\xe9"}}), "\xc3\xa9");
    EXPECT_EQ(run({{9, "$DWGCODEPAGE"}, {1, "x"}, {3, "ANSI_1251"}, {2, "\xe9"}}), "\xc3\xa9");

    cp::BinaryText bt;
    bt.string(9, "$ACADVER");
    bt.string(1, " AC+1024 ");
    EXPECT_TRUE(bt.utf8);
    for (const char* v : {"AC1018", "ac1024", "AC", "AC-1024", "AC99999999999", "AC1024x"}) {
        bt.string(9, "$ACADVER");
        bt.string(1, v);
        EXPECT_FALSE(bt.utf8) << v;
    }
    bt.string(9, "$DWGCODEPAGE");
    bt.string(3, "CP1252");
    EXPECT_FALSE(bt.decoder);
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_NE(LogCapture::lines()[0].find("`CP1252`"), std::string::npos);
}

TEST(UnicodeEscapes, Unescape) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"\\U+00e9 \\U+00E9", "\xc3\xa9 \xc3\xa9"},
        {"\\u+00E9", "\\u+00E9"},
        {"\\U+00E", "\\U+00E"},
        {"\\U+00EG", "\\U+00EG"},
        {"\\U+D83D\\U+DE00", "\xf0\x9f\x98\x80"},
        {"\\U+D83Dx", "\\U+D83Dx"},
        {"\\U+D83D\\U+0041", "\\U+D83DA"},
        {"\\U+DE00", "\\U+DE00"},
        {"\\M+18140", "\xe3\x80\x80"},
        {"\\M+48140", "\\M+48140"},
        {"\\M+10041", "\\M+10041"},  // two characters
        {"\\M+1FFFF", "\\M+1FFFF"},  // not a character of Shift_JIS
        {"\\M+1814", "\\M+1814"},
        {"\\P\\U+0041\\", "\\PA\\"},
        {"no escape", "no escape"},
    };
    for (const Case& c : cases) EXPECT_EQ(unescape_unicode(c.in), c.out) << c.in;
    EXPECT_EQ(escape_at("x\\U+00e9", 1), 0x00E9);
    EXPECT_FALSE(escape_at("x\\U+00e9", 0));
    EXPECT_FALSE(escape_at("\\U+00e", 0));
    EXPECT_EQ(mif_escape_at("\\M+18140", 0), U'\u3000');
    EXPECT_FALSE(mif_escape_at("\\M+48140", 0));
}

TEST(UnicodeEscapes, EscapeRoundTrips) {
    std::string out;
    escape_unicode("a\r\nb\xc3\xa9\xf0\x9f\x98\x80", out);
    EXPECT_EQ(out, "a  b\\U+00E9\\U+D83D\\U+DE00");
    out.clear();
    escape_unicode("", out);
    EXPECT_EQ(out, "");
    std::string text = "Gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac \xf0\x90\x80\x80 \\P";
    out.clear();
    escape_unicode(text, out);
    EXPECT_EQ(unescape_unicode(out), text);
}

// Guarded text reads back as written; a backslash that starts no escape is left as it is.
TEST(UnicodeEscapes, GuardedLiteralsReadBackAsWritten) {
    const std::pair<std::string, std::string> cases[] = {
        {"A\\U+0041", "A\\U+005CU+0041"},
        {"\\M+18140", "\\U+005CM+18140"},
        {"\\U+005C", "\\U+005CU+005C"},
        {"\\U+D83D\\U+DE00", "\\U+005CU+D83D\\U+005CU+DE00"},
        {"\\P and \\U+00E plain", "\\P and \\U+00E plain"},
        {"\\M+48140 \\u+0041", "\\M+48140 \\u+0041"},
        {"trailing \\", "trailing \\"},
    };
    for (const auto& [text, written] : cases) {
        SCOPED_TRACE(text);
        std::string out;
        append_guarded(out, text);
        EXPECT_EQ(out, written);
        EXPECT_EQ(unescape_unicode(out), text);
    }
}

}  // namespace
