// DXF text encoding: code pages on the way in, Unicode escapes both ways.
//
// Text inside the system is UTF-8. DXF text arrives as UTF-8, in a legacy code page named by the
// header variable $DWGCODEPAGE, or as ASCII with \U+XXXX (one UTF-16 unit) and \M+nXXXX (one
// double-byte character of an East Asian code page) escapes. Nothing here fails: bytes a code
// page cannot decode become U+FFFD, and malformed escapes stay as written.
//
// The single-byte code pages decode through built-in tables with the Encoding Standard's
// mapping (windows-1252 maps every byte); the DOS code pages 437, 850 and 852 are built in too;
// Shift_JIS, GBK, EUC-KR and Big5 go through the C library's iconv, as windows-31J, GB18030,
// CP949 and Big5-HKSCS (the decoders the Encoding Standard gives those names).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivok_dxf::codepage {

// Encodings of the Encoding Standard that DXF code-page names select.
enum class Encoding : std::uint8_t {
    Windows874, Windows1250, Windows1251, Windows1252, Windows1253, Windows1254, Windows1255,
    Windows1256, Windows1257, Windows1258, Iso8859_2, Iso8859_3, Iso8859_4, Iso8859_5,
    Iso8859_6, Iso8859_7, Iso8859_8, Ibm866, Macintosh,
    ShiftJis, Gbk, EucKr, Big5,  // multi-byte, through iconv
};

// The Encoding Standard's name: "windows-1252", "Shift_JIS", "macintosh", ...
std::string_view name(Encoding e) noexcept;

// The built-in DOS code pages.
enum class DosTable : std::uint8_t { Cp437, Cp850, Cp852 };

// How the bytes of a text become characters.
struct Decoder {
    enum Kind : std::uint8_t {
        // Valid UTF-8 as it is; anything else decoded whole as windows-1252.
        Utf8,
        // One encoding, without byte-order-mark handling; malformed sequences become U+FFFD.
        Encoding,
        // ASCII below 0x80, the table's entries above.
        Dos,
    };
    Kind kind = Utf8;
    codepage::Encoding encoding = codepage::Encoding::Windows1252;  // for Encoding
    DosTable dos = DosTable::Cp437;                                 // for Dos

    static Decoder utf8() noexcept { return {}; }
    static Decoder of(codepage::Encoding e) noexcept { return {Encoding, e, DosTable::Cp437}; }
    static Decoder of(DosTable t) noexcept {
        return {Dos, codepage::Encoding::Windows1252, t};
    }
    friend bool operator==(const Decoder& a, const Decoder& b) noexcept {
        if (a.kind != b.kind) return false;
        if (a.kind == Encoding) return a.encoding == b.encoding;
        if (a.kind == Dos) return a.dos == b.dos;
        return true;
    }
};

// Decoded text: borrowed from the input when no conversion was needed, else owned.
class Decoded {
public:
    static Decoded borrow(std::string_view s) { return Decoded(s); }
    static Decoded own(std::string s) { return Decoded(std::move(s)); }
    std::string_view view() const noexcept { return owned_ ? std::string_view(str_) : view_; }
    bool borrowed() const noexcept { return !owned_; }
    std::string into_string() && { return owned_ ? std::move(str_) : std::string(view_); }

private:
    explicit Decoded(std::string_view s) : view_(s), owned_(false) {}
    explicit Decoded(std::string s) : str_(std::move(s)), owned_(true) {}
    std::string str_;
    std::string_view view_;
    bool owned_;
};

// The decoder that a $DWGCODEPAGE name selects, or none for an unknown name. The name is
// trimmed, upper-cased (ASCII) and spaces and hyphens become underscores before it is looked up
// ("utf-8", "Shift-JIS", "iso 8859-1" and "mac roman" are accepted; "CP1252" is unknown).
std::optional<Decoder> decoder(std::string_view name);

// Bytes to text through a decoder.
Decoded decode(std::string_view bytes, const Decoder& d);

// The text of a whole ASCII DXF file: the bytes themselves when they are valid UTF-8 (whatever
// code page the file names); otherwise decoded by the code page its $DWGCODEPAGE names, or as
// windows-1252 when it names none (or an unknown one, with a warning) before the first ENDSEC.
Decoded decode_ascii_file(std::string_view bytes);

// UTF-8 text to the bytes of a code page: the inverse of `decode` for the characters the code
// page holds; every other character is written as \U+XXXX escapes (which `unescape_unicode`
// reads back). UTF-8 is returned unchanged.
std::string encode(std::string_view text, const Decoder& d);

// The string decoding of one binary DXF file, following $ACADVER and $DWGCODEPAGE as their
// values stream past. Create one per file.
class BinaryText {
public:
    enum class Pending : std::uint8_t { Other, AfterAcadver, AfterDwgcodepage };

    BinaryText();
    BinaryText(BinaryText&&) noexcept;
    BinaryText& operator=(BinaryText&&) noexcept;
    ~BinaryText();

    // Decodes the bytes of one string (group `code`, without its NUL) and updates the state:
    // UTF-8 once $ACADVER names release AC1021 or later, else the $DWGCODEPAGE decoder once seen,
    // else UTF-8 with the windows-1252 fallback. Only the string right after the variable's name
    // (group 9) counts as its value.
    std::string string(std::int32_t code, std::string_view bytes);
    // The state update of `string` alone, for a string the caller has decoded (the tokenizer
    // takes ASCII strings as they are, which every decoder would return unchanged).
    void observe(std::int32_t code, std::string_view decoded);

    std::optional<Decoder> decoder;  // named by the file's $DWGCODEPAGE, once seen
    bool utf8 = false;               // the file's $ACADVER is AC1021 or later
    Pending pending = Pending::Other;

private:
    struct Cache;  // the open iconv converter of a multi-byte code page
    std::unique_ptr<Cache> cache_;
};

}  // namespace brivok_dxf::codepage

namespace brivok_dxf {

// True when `s` contains \U+ or \M+, the start of an escape `unescape_unicode` may resolve.
bool has_unicode_escape(std::string_view s) noexcept;

// `s` with every well-formed \U+XXXX escape (a scalar value, or a high and a low surrogate in a
// row) and \M+nXXXX escape (n = 1 Shift_JIS, 2 Big5, 3 EUC-KR, 5 GBK; the two bytes must decode
// to exactly one character) replaced by its character; everything else stays as written.
std::string unescape_unicode(std::string_view s);
// The same, appended to `out`.
void append_unescaped(std::string& out, std::string_view s);

// The 16-bit value of the \U+XXXX escape (hexadecimal digits in either case) that starts at byte
// `i` of `s`, or none.
std::optional<std::uint16_t> escape_at(std::string_view s, std::size_t i) noexcept;

// The character of the \M+nXXXX escape that starts at byte `i` of `s`, or none.
std::optional<char32_t> mif_escape_at(std::string_view s, std::size_t i);

// Appends `s` with the backslash of every escape that `unescape_unicode` would resolve written
// as \U+005C (itself an escape, of the backslash): a text holding a literal \U+0041 then reads
// back as written, not as "A".
void append_guarded(std::string& out, std::string_view s);

// Appends `text` in escaped ASCII form: CR and LF become spaces, every character from U+0080 on
// becomes \U+XXXX per UTF-16 unit (upper-case digits, high surrogate first), the rest is copied.
void escape_unicode(std::string_view text, std::string& out);

}  // namespace brivok_dxf
