/*
 * Converts DXF text between UTF-8 and the code page a file names, and reads and writes the \U+XXXX
 * and \M+nXXXX escapes. A code page name is normalised and looked up to give a Decoder, whose kind
 * sends the bytes through a 128-entry table, through iconv, or straight on when they are already
 * UTF-8 or ASCII. ASCII files are decoded whole after a search for $DWGCODEPAGE, while BinaryText
 * decodes string by string and changes its decoder as header variables go by. Characters that a
 * code page lacks are written as escapes, which the functions at the end turn back.
 */
#include "dxf/codepage.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/utf8.hpp"
#include "dxf/internal/codepage_tables.hpp"
#include "dxf/log.hpp"
#include "dxf/number.hpp"

namespace brivok_dxf::codepage {

namespace utf8 = brivok_base::utf8;

namespace {

using utf8::kReplacement;

constexpr std::string_view log_target = "brivok_dxf::codepage";

void warn_unknown(std::string_view name) {
    log::warn(log_target, fmt::format("DXF: unknown code page `{}`; reading the text as ANSI_1252",
                                      brivok_base::quote::text(name)));
}

// Relies on the order of the enum: ShiftJis and whatever is declared after it go to iconv, so a
// single-byte encoding belongs before it.
bool multi_byte(Encoding e) noexcept { return e >= Encoding::ShiftJis; }

// Entry i is the character of byte 0x80 + i. The multi-byte encodings would get the Windows-1252
// table from the default, so callers test multi_byte first.
const std::array<char16_t, 128>& table(Encoding e) noexcept {
    namespace t = brivok_dxf::internal;
    switch (e) {
    case Encoding::Windows874: return t::windows_874;
    case Encoding::Windows1250: return t::windows_1250;
    case Encoding::Windows1251: return t::windows_1251;
    case Encoding::Windows1252: return t::windows_1252;
    case Encoding::Windows1253: return t::windows_1253;
    case Encoding::Windows1254: return t::windows_1254;
    case Encoding::Windows1255: return t::windows_1255;
    case Encoding::Windows1256: return t::windows_1256;
    case Encoding::Windows1257: return t::windows_1257;
    case Encoding::Windows1258: return t::windows_1258;
    case Encoding::Iso8859_2: return t::iso_8859_2;
    case Encoding::Iso8859_3: return t::iso_8859_3;
    case Encoding::Iso8859_4: return t::iso_8859_4;
    case Encoding::Iso8859_5: return t::iso_8859_5;
    case Encoding::Iso8859_6: return t::iso_8859_6;
    case Encoding::Iso8859_7: return t::iso_8859_7;
    case Encoding::Iso8859_8: return t::iso_8859_8;
    case Encoding::Ibm866: return t::ibm866;
    case Encoding::Macintosh: return t::macintosh;
    default: return t::windows_1252;
    }
}

const std::array<char16_t, 128>& table(DosTable d) noexcept {
    switch (d) {
    case DosTable::Cp437: return internal::dos_437;
    case DosTable::Cp850: return internal::dos_850;
    case DosTable::Cp852: return internal::dos_852;
    }
    // Reached only by a value outside the enum.
    return internal::dos_437;
}

// The iconv names of the decoders the Encoding Standard calls Shift_JIS, GBK, EUC-KR and Big5.
const char* iconv_name(Encoding e) noexcept {
    switch (e) {
    case Encoding::ShiftJis: return "WINDOWS-31J";
    case Encoding::Gbk: return "GB18030";
    case Encoding::EucKr: return "CP949";
    case Encoding::Big5: return "BIG5-HKSCS";
    default: return "WINDOWS-1252";
    }
}

// Appends to `out` without clearing it. Each byte from 0x80 up gives one character, of two or
// three bytes in UTF-8 for most scripts, so the reserve adds a quarter as a guess and the string
// may still grow.
void decode_table(std::string_view bytes, const std::array<char16_t, 128>& t, std::string& out) {
    out.reserve(out.size() + bytes.size() + bytes.size() / 4);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p != end) {
        // ASCII runs are copied whole; only the bytes above 0x7F go through the table.
        const char* run = p;
        // Eight bytes are tested at once: a set top bit in any of them ends this loop, and the
        // loop after it finds the exact byte. With "abc" and then 0xE9 in the first eight, the
        // word fails and the byte loop stops at index 3.
        while (end - p >= 8) {
            std::uint64_t w;
            // memcpy because p may stand at any alignment.
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL) break;
            p += 8;
        }
        while (p != end && static_cast<unsigned char>(*p) < 0x80) ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        for (; p != end && static_cast<unsigned char>(*p) >= 0x80; ++p)
            utf8::append(out, t[static_cast<unsigned char>(*p) - 0x80]);
    }
}

}  // namespace

// One iconv conversion. iconv stops at a bad byte; the loops below substitute and go on, as the
// Encoding Standard's decoders do. When the C library lacks the conversion, every non-ASCII byte
// decodes to U+FFFD and every non-ASCII character encodes as an escape. Outside the anonymous
// namespace: BinaryText::Cache, a class with linkage, holds one (compiled in a batch, the file is
// no longer the main file and GCC warns).
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as the value -1 cast to iconv_t, not as null.
    bool ok() const noexcept { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of `in` as it can, appending to `out`; returns false at a byte sequence it
    // cannot convert (left at the front of `in`) and true when `in` is used up. `incomplete` is
    // set when the input ends inside a sequence.
    bool run(std::string_view& in, std::string& out, bool& incomplete) {
        incomplete = false;
        char buf[4096];
        while (true) {
            char* src = const_cast<char*>(in.data());
            std::size_t src_left = in.size();
            char* dst = buf;
            std::size_t dst_left = sizeof buf;
            // With no input left, the null input form is called instead: it writes out what the
            // converter still holds and puts it back in its initial state.
            std::size_t r = in.empty() ? iconv(cd_, nullptr, nullptr, &dst, &dst_left)
                                       : iconv(cd_, &src, &src_left, &dst, &dst_left);
            // Saved at once, since the append below may allocate and change errno.
            int err = errno;
            out.append(buf, static_cast<std::size_t>(dst - buf));
            in = std::string_view(src, src_left);
            // Success means that all the input was taken, so the flush below follows in the same
            // turn.
            if (r != static_cast<std::size_t>(-1)) {
                if (in.empty()) {
                    // Flush whatever a stateful decoder still holds.
                    dst = buf;
                    dst_left = sizeof buf;
                    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
                    out.append(buf, static_cast<std::size_t>(dst - buf));
                    return true;
                }
                continue;
            }
            // The buffer is full, not the input bad: its bytes are already in `out`, and `in` has
            // moved on to what is left, so the next turn continues from there.
            if (err == E2BIG) continue;
            // Without this reset the next call, on the bytes after the bad one or on another
            // string, would start in the state that the failed sequence left.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
            // EINVAL is a sequence cut off by the end of the input; other errors leave
            // `incomplete` false.
            if (err == EINVAL) incomplete = true;
            return false;
        }
    }

    // Decodes with U+FFFD for each byte that starts no valid sequence.
    void decode(std::string_view in, std::string& out) {
        if (!ok()) {
            for (char ch : in) {
                if (static_cast<unsigned char>(ch) < 0x80)
                    out += ch;
                else
                    utf8::append(out, kReplacement);
            }
            return;
        }
        bool incomplete = false;
        // One U+FFFD stands for each bad byte, and the byte after it is tried as a new start. A
        // sequence cut off at the end gives a single U+FFFD for its whole tail, so decoding stops
        // there.
        while (!run(in, out, incomplete)) {
            utf8::append(out, kReplacement);
            if (incomplete || in.empty()) return;
            in.remove_prefix(1);
        }
    }

    // Decodes without substitution: false on any error.
    bool decode_strict(std::string_view in, std::string& out) {
        // The flag is not looked at, because run returns false for a cut-off sequence too. On
        // failure `out` may already hold what came before the error.
        bool incomplete = false;
        return ok() && run(in, out, incomplete);
    }

private:
    iconv_t cd_;
};

namespace {

// Writes one UTF-16 code unit as seven characters, with four upper-case digits: 0xE9 becomes
// \U+00E9.
void append_escape_unit(std::string& out, unsigned unit) {
    static constexpr char hex[] = "0123456789ABCDEF";
    char buf[7] = {'\\', 'U', '+', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15],
                   hex[(unit >> 4) & 15], hex[unit & 15]};
    out.append(buf, 7);
}

// The escape has room for four digits, so characters past U+FFFF go as a surrogate pair. U+1F600
// less 0x10000 is 0xF600; its upper bits, 0x3D, and lower ten, 0x200, give \U+D83D\U+DE00, which
// append_unescaped joins again.
void append_escaped_char(std::string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        append_escape_unit(out, 0xD800 + (c >> 10));
        append_escape_unit(out, 0xDC00 + (c & 0x3FF));
    } else {
        append_escape_unit(out, c);
    }
}

// The inverse of decode_table: the index where a character is found, plus 0x80, is its byte. The
// search is linear, up to 128 steps for each non-ASCII character.
std::string encode_table(std::string_view text, const std::array<char16_t, 128>& t) {
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            out += *p++;
            continue;
        }
        char32_t c = utf8::next(p, end);
        // U+FFFD is never matched, even where the table holds it, so it is written as an escape
        // and not as some byte that has no character.
        std::size_t i = 0;
        while (i < t.size() && (t[i] != c || c == kReplacement)) ++i;
        if (i < t.size())
            out += static_cast<char>(0x80 + i);
        else
            append_escaped_char(out, c);
    }
    return out;
}

std::string encode_iconv(std::string_view text, Encoding e) {
    std::string out;
    out.reserve(text.size());
    Iconv conv(iconv_name(e), "UTF-8");
    if (!conv.ok()) {
        escape_unicode(text, out);
        return out;
    }
    bool incomplete = false;
    // run moves `text` up to the character it could not convert, so that one is escaped and
    // removed and the conversion goes on behind it with the same converter.
    while (!conv.run(text, out, incomplete) && !text.empty()) {
        // A character the code page lacks (or a malformed byte): escape it and go on.
        const char* p = text.data();
        append_escaped_char(out, utf8::next(p, text.data() + text.size()));
        text.remove_prefix(static_cast<std::size_t>(p - text.data()));
    }
    return out;
}

// The name as looked up: trimmed, ASCII upper case, spaces and hyphens as underscores.
std::string normalise(std::string_view name) {
    // For example " iso 8859-1 " becomes ISO_8859_1.
    std::string n = brivok_base::ascii::upper(trim(name));
    for (char& c : n) {
        if (c == ' ' || c == '-') c = '_';
    }
    return n;
}

struct Named {
    std::string_view name;
    Decoder decoder;
};

// The names must stand here in the form normalise gives, since they are compared exactly: one with
// a hyphen or a lower-case letter would not be found. ASCII and ISO 8859-1 share the Windows-1252
// decoder, and ISO 8859-9 that of Windows-1254, which differ from them only in giving characters
// to bytes 0x80 to 0x9F.
const Named names[] = {
    {"UTF8", Decoder::utf8()},
    {"UTF_8", Decoder::utf8()},
    {"UNICODE", Decoder::utf8()},
    {"ASCII", Decoder::of(Encoding::Windows1252)},
    {"ANSI_1252", Decoder::of(Encoding::Windows1252)},
    {"ISO8859_1", Decoder::of(Encoding::Windows1252)},
    {"ISO_8859_1", Decoder::of(Encoding::Windows1252)},
    {"ANSI_874", Decoder::of(Encoding::Windows874)},
    {"ANSI_932", Decoder::of(Encoding::ShiftJis)},
    {"DOS932", Decoder::of(Encoding::ShiftJis)},
    {"SHIFT_JIS", Decoder::of(Encoding::ShiftJis)},
    {"ANSI_936", Decoder::of(Encoding::Gbk)},
    {"GB2312", Decoder::of(Encoding::Gbk)},
    {"GBK", Decoder::of(Encoding::Gbk)},
    {"ANSI_949", Decoder::of(Encoding::EucKr)},
    {"KOREAN", Decoder::of(Encoding::EucKr)},
    {"KSC5601", Decoder::of(Encoding::EucKr)},
    {"ANSI_950", Decoder::of(Encoding::Big5)},
    {"BIG5", Decoder::of(Encoding::Big5)},
    {"ANSI_1250", Decoder::of(Encoding::Windows1250)},
    {"ANSI_1251", Decoder::of(Encoding::Windows1251)},
    {"ANSI_1253", Decoder::of(Encoding::Windows1253)},
    {"ANSI_1254", Decoder::of(Encoding::Windows1254)},
    {"ISO8859_9", Decoder::of(Encoding::Windows1254)},
    {"ISO_8859_9", Decoder::of(Encoding::Windows1254)},
    {"ANSI_1255", Decoder::of(Encoding::Windows1255)},
    {"ANSI_1256", Decoder::of(Encoding::Windows1256)},
    {"ANSI_1257", Decoder::of(Encoding::Windows1257)},
    {"ANSI_1258", Decoder::of(Encoding::Windows1258)},
    {"ISO8859_2", Decoder::of(Encoding::Iso8859_2)},
    {"ISO_8859_2", Decoder::of(Encoding::Iso8859_2)},
    {"ISO8859_3", Decoder::of(Encoding::Iso8859_3)},
    {"ISO_8859_3", Decoder::of(Encoding::Iso8859_3)},
    {"ISO8859_4", Decoder::of(Encoding::Iso8859_4)},
    {"ISO_8859_4", Decoder::of(Encoding::Iso8859_4)},
    {"ISO8859_5", Decoder::of(Encoding::Iso8859_5)},
    {"ISO_8859_5", Decoder::of(Encoding::Iso8859_5)},
    {"ISO8859_6", Decoder::of(Encoding::Iso8859_6)},
    {"ISO_8859_6", Decoder::of(Encoding::Iso8859_6)},
    {"ISO8859_7", Decoder::of(Encoding::Iso8859_7)},
    {"ISO_8859_7", Decoder::of(Encoding::Iso8859_7)},
    {"ISO8859_8", Decoder::of(Encoding::Iso8859_8)},
    {"ISO_8859_8", Decoder::of(Encoding::Iso8859_8)},
    {"DOS866", Decoder::of(Encoding::Ibm866)},
    {"MACINTOSH", Decoder::of(Encoding::Macintosh)},
    {"MAC_ROMAN", Decoder::of(Encoding::Macintosh)},
    {"DOS437", Decoder::of(DosTable::Cp437)},
    {"DOS850", Decoder::of(DosTable::Cp850)},
    {"DOS852", Decoder::of(DosTable::Cp852)},
};

// The $DWGCODEPAGE name of an ASCII file that is not valid UTF-8, looked for before the first
// ENDSEC; none when it is absent or malformed.
std::optional<std::string> find_codepage_name(std::string_view bytes) {
    // Takes lines off the front of `bytes`, a view passed by value, so the caller's text is
    // untouched. The last line may lack its line feed: substr then takes all that is left.
    auto next_line = [&](std::string_view& line) {
        if (bytes.empty()) return false;
        std::size_t lf = bytes.find('\n');
        line = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        return true;
    };
    std::string_view line;
    while (next_line(line)) {
        line = trim_ascii(line);
        if (line == "ENDSEC") return std::nullopt;
        if (!brivok_base::ascii::iequals(line, "$DWGCODEPAGE")) continue;
        // The value must follow as group code 3 and then the name. Anything else ends the search
        // with no name instead of looking for a later one.
        if (!next_line(line) || trim_ascii(line) != "3") return std::nullopt;
        if (!next_line(line)) return std::nullopt;
        std::string name;
        std::string_view raw = trim_ascii(line);
        const char* p = raw.data();
        const char* end = p + raw.size();
        while (p != end) utf8::append(name, utf8::next(p, end));
        return name;
    }
    return std::nullopt;
}

}  // namespace

// Not every result is a name that `decoder` takes: "windows-1252" normalises to WINDOWS_1252,
// which the table does not have. For the iconv names see iconv_name.
std::string_view name(Encoding e) noexcept {
    switch (e) {
    case Encoding::Windows874: return "windows-874";
    case Encoding::Windows1250: return "windows-1250";
    case Encoding::Windows1251: return "windows-1251";
    case Encoding::Windows1252: return "windows-1252";
    case Encoding::Windows1253: return "windows-1253";
    case Encoding::Windows1254: return "windows-1254";
    case Encoding::Windows1255: return "windows-1255";
    case Encoding::Windows1256: return "windows-1256";
    case Encoding::Windows1257: return "windows-1257";
    case Encoding::Windows1258: return "windows-1258";
    case Encoding::Iso8859_2: return "ISO-8859-2";
    case Encoding::Iso8859_3: return "ISO-8859-3";
    case Encoding::Iso8859_4: return "ISO-8859-4";
    case Encoding::Iso8859_5: return "ISO-8859-5";
    case Encoding::Iso8859_6: return "ISO-8859-6";
    case Encoding::Iso8859_7: return "ISO-8859-7";
    case Encoding::Iso8859_8: return "ISO-8859-8";
    case Encoding::Ibm866: return "IBM866";
    case Encoding::Macintosh: return "macintosh";
    case Encoding::ShiftJis: return "Shift_JIS";
    case Encoding::Gbk: return "GBK";
    case Encoding::EucKr: return "EUC-KR";
    case Encoding::Big5: return "Big5";
    }
    return "windows-1252";
}

// None for a name not in the table; the callers in this namespace then warn and go on without a
// code page.
std::optional<Decoder> decoder(std::string_view name) {
    std::string n = normalise(name);
    for (const Named& e : names)
        if (e.name == n) return e.decoder;
    return std::nullopt;
}

Decoded decode(std::string_view bytes, const Decoder& d) {
    switch (d.kind) {
    case Decoder::Utf8:
        if (utf8::valid(bytes)) return Decoded::borrow(bytes);
        break;
    case Decoder::Encoding:
        // Every encoding here is ASCII below 0x80.
        if (utf8::is_ascii(bytes)) return Decoded::borrow(bytes);
        // The table way would break these: the second byte of a character may be below 0x80, 0x5C
        // in Shift_JIS for one, and would be copied as a backslash.
        if (multi_byte(d.encoding)) {
            std::string out;
            out.reserve(bytes.size() + bytes.size() / 2);
            Iconv("UTF-8", iconv_name(d.encoding)).decode(bytes, out);
            return Decoded::own(std::move(out));
        }
        {
            std::string out;
            decode_table(bytes, table(d.encoding), out);
            return Decoded::own(std::move(out));
        }
    case Decoder::Dos:
        if (utf8::is_ascii(bytes)) return Decoded::borrow(bytes);
        {
            std::string out;
            decode_table(bytes, table(d.dos), out);
            return Decoded::own(std::move(out));
        }
    }
    // UTF-8 text with a malformed byte comes here and is read as Windows-1252 from the start, not
    // just at that byte: a valid C3 A9 elsewhere in it gives two characters, not one.
    std::string out;
    decode_table(bytes, internal::windows_1252, out);
    return Decoded::own(std::move(out));
}

// Valid UTF-8 wins over whatever $DWGCODEPAGE says. If the name is absent or unknown, the decoder
// stays UTF-8, and since the bytes are known not to be valid, decode ends in its Windows-1252
// fallback.
Decoded decode_ascii_file(std::string_view bytes) {
    if (utf8::valid(bytes)) return Decoded::borrow(bytes);
    Decoder d = Decoder::utf8();
    if (auto name = find_codepage_name(bytes)) {
        if (auto found = decoder(*name))
            d = *found;
        else
            warn_unknown(*name);
    }
    return decode(bytes, d);
}

// Text with characters outside the code page comes back longer, with \U+XXXX in their place, so a
// reader has to undo the escapes after decoding. UTF-8 and pure ASCII text is copied unchanged.
std::string encode(std::string_view text, const Decoder& d) {
    switch (d.kind) {
    case Decoder::Utf8: return std::string(text);
    case Decoder::Encoding:
        if (utf8::is_ascii(text)) return std::string(text);
        if (multi_byte(d.encoding)) return encode_iconv(text, d.encoding);
        return encode_table(text, table(d.encoding));
    case Decoder::Dos:
        if (utf8::is_ascii(text)) return std::string(text);
        return encode_table(text, table(d.dos));
    }
    return std::string(text);
}

// The open converter and the encoding it is for. It can serve one string after another because
// Iconv::run leaves it in the initial state both at the end of the input and after an error.
struct BinaryText::Cache {
    Encoding encoding;
    Iconv conv;
    explicit Cache(Encoding e) : encoding(e), conv("UTF-8", iconv_name(e)) {}
};

// These are defined here, where Cache is a complete type, as the unique_ptr that holds it needs
// for deletion.
BinaryText::BinaryText() = default;
BinaryText::BinaryText(BinaryText&&) noexcept = default;
BinaryText& BinaryText::operator=(BinaryText&&) noexcept = default;
BinaryText::~BinaryText() = default;

std::string BinaryText::string(std::int32_t code, std::string_view bytes) {
    // The version's UTF-8 flag outranks a named code page. With neither, UTF-8 is tried and
    // malformed strings fall back to Windows-1252 inside decode.
    Decoder d = utf8 || !decoder ? Decoder::utf8() : *decoder;
    std::string s;
    if (d.kind == Decoder::Encoding && multi_byte(d.encoding) && !utf8::is_ascii(bytes)) {
        // One converter per file, not per string.
        if (!cache_ || cache_->encoding != d.encoding) cache_ = std::make_unique<Cache>(d.encoding);
        cache_->conv.decode(bytes, s);
    } else {
        // The Decoded temporary lives until the end of this statement, long enough for its view to
        // be copied into `s`.
        s = decode(bytes, d).view();
    }
    // Comes after decoding, so a string that changes the version or code page is itself read under
    // the old setting and the new one starts with the next string.
    observe(code, s);
    return s;
}

// A small state machine over the strings in file order: a group 9 string naming one of two
// variables arms `pending`, and the very next string is taken as its value if its group code fits.
// After 9 "$ACADVER", 1 "AC1021" turns `utf8` on and 1 "AC1015" turns it off.
void BinaryText::observe(std::int32_t code, std::string_view s) {
    Pending was = pending;
    // Cleared before the tests, so a variable name holds for one string only and a later group 1
    // or 3 is not mistaken for its value.
    pending = Pending::Other;
    if (code == 1 && was == Pending::AfterAcadver) {
        std::string_view t = trim(s);
        // A version that cannot be read leaves the flag off, even if an earlier one had set it.
        utf8 = false;
        if (t.size() > 2 && t.substr(0, 2) == "AC") {
            std::string_view num = t.substr(2);
            // One plus sign is allowed; the digit test then refuses a second sign, as in
            // "AC+-1021", before parse_int sees it.
            if (num.front() == '+') num.remove_prefix(1);
            bool digits = !num.empty() && num.front() >= '0' && num.front() <= '9';
            auto n = digits ? parse_int(num) : std::nullopt;
            utf8 = n && *n <= 0xFFFFFFFFLL && *n >= 1021;
        }
    } else if (code == 3 && was == Pending::AfterDwgcodepage) {
        // An unknown name empties `decoder` and so drops an earlier code page too; later strings
        // are then read as if none had been named.
        decoder = codepage::decoder(s);
        if (!decoder) warn_unknown(trim(s));
    } else if (code == 9) {
        std::string_view t = trim(s);
        pending = t == "$DWGCODEPAGE" ? Pending::AfterDwgcodepage
                  : t == "$ACADVER"   ? Pending::AfterAcadver
                                      : Pending::Other;
    }
}

}  // namespace brivok_dxf::codepage

namespace brivok_dxf {

namespace utf8 = brivok_base::utf8;

namespace {

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint16_t> hex4(std::string_view s, std::size_t i) noexcept {
    // The first test guards the second: with i past the end, the unsigned difference would wrap to
    // a huge number and pass.
    if (i > s.size() || s.size() - i < 4) return std::nullopt;
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int h = hex_value(s[i + k]);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(h);
    }
    return static_cast<std::uint16_t>(v);
}

// The digit after \M+ chooses the code page. A digit not listed makes the whole escape plain text.
std::optional<codepage::Encoding> mif_encoding(char digit) noexcept {
    switch (digit) {
    case '1': return codepage::Encoding::ShiftJis;
    case '2': return codepage::Encoding::Big5;
    case '3': return codepage::Encoding::EucKr;
    case '5': return codepage::Encoding::Gbk;
    default: return std::nullopt;
    }
}

// Converters opened on first use within one call, not once per escape.
struct MifConverters {
    std::unique_ptr<codepage::Iconv> conv[4];
    std::optional<char32_t> decode(codepage::Encoding e, std::uint16_t v) {
        // The four encodings must follow one another in the enum from ShiftJis on, or the slot
        // would fall outside the array.
        int slot = static_cast<int>(e) - static_cast<int>(codepage::Encoding::ShiftJis);
        if (!conv[slot])
            conv[slot] = std::make_unique<codepage::Iconv>("UTF-8", codepage::iconv_name(e));
        // High byte first: \M+182A0 gives 82 A0, which Shift_JIS reads as U+3042.
        char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        std::string out;
        if (!conv[slot]->decode_strict(std::string_view(bytes, 2), out)) return std::nullopt;
        const char* p = out.data();
        const char* end = p + out.size();
        if (p == end) return std::nullopt;
        char32_t c = utf8::next(p, end);
        // The two bytes must make exactly one character. 4142 would decode to "AB", so it is
        // refused and the escape stays as written.
        if (p != end) return std::nullopt;
        return c;
    }
};

std::optional<char32_t> mif_at(std::string_view s, std::size_t i, MifConverters& convs) {
    if (i > s.size() || s.size() - i < 8 || s[i] != '\\' || s[i + 1] != 'M' || s[i + 2] != '+')
        return std::nullopt;
    auto e = mif_encoding(s[i + 3]);
    if (!e) return std::nullopt;
    auto v = hex4(s, i + 4);
    if (!v) return std::nullopt;
    return convs.decode(*e, *v);
}

}  // namespace

// A quick test of the first three characters only. True may still mean a malformed escape, which
// append_unescaped leaves alone; false means that no escape can be there and the text may be
// copied whole.
bool has_unicode_escape(std::string_view s) noexcept {
    for (std::size_t i = s.find('\\'); i != std::string_view::npos; i = s.find('\\', i + 1)) {
        if (s.size() - i >= 3 && (s[i + 1] == 'U' || s[i + 1] == 'M') && s[i + 2] == '+')
            return true;
    }
    return false;
}

// Gives the bare UTF-16 unit, surrogates included; pairing them is left to append_unescaped.
std::optional<std::uint16_t> escape_at(std::string_view s, std::size_t i) noexcept {
    if (i > s.size() || s.size() - i < 7 || s[i] != '\\' || s[i + 1] != 'U' || s[i + 2] != '+')
        return std::nullopt;
    return hex4(s, i + 3);
}

// Opens its own converter on each call that gets as far as decoding; loops over many escapes share
// a MifConverters through mif_at instead.
std::optional<char32_t> mif_escape_at(std::string_view s, std::size_t i) {
    MifConverters convs;
    return mif_at(s, i, convs);
}

// Goes from backslash to backslash, copying the text between. What an escape yields is not scanned
// again: \U+005CU+0041 gives the six characters U+0041 behind a plain backslash, which
// append_guarded counts on.
void append_unescaped(std::string& out, std::string_view s) {
    if (!has_unicode_escape(s)) {
        out += s;
        return;
    }
    MifConverters convs;
    out.reserve(out.size() + s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t bs = s.find('\\', i);
        if (bs == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, bs - i));
        i = bs;
        if (auto c = mif_at(s, i, convs)) {
            utf8::append(out, *c);
            i += 8;
            continue;
        }
        if (auto v = escape_at(s, i)) {
            if (*v < 0xD800 || *v > 0xDFFF) {
                utf8::append(out, *v);
                i += 7;
                continue;
            }
            // A high surrogate counts only with a low one escaped right behind it, and then both
            // are passed over, 14 characters. A lone one has no UTF-8 form, so it falls through
            // and its escape stays as text.
            if (*v <= 0xDBFF) {
                auto low = escape_at(s, i + 7);
                if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                    utf8::append(out, 0x10000 + (char32_t{*v} - 0xD800) * 0x400 +
                                                   (char32_t{*low} - 0xDC00));
                    i += 14;
                    continue;
                }
            }
        }
        // Only the backslash is copied; the rest of a failed escape goes over as ordinary text in
        // the next turn.
        out += '\\';
        ++i;
    }
}

// The counterpart of append_unescaped for text that happens to look like an escape: a literal
// \U+0041 goes out as \U+005CU+0041 and is read back as it was. Other backslashes, as in C:\Users,
// stay single.
void append_guarded(std::string& out, std::string_view s) {
    out.reserve(out.size() + s.size());
    std::size_t i = 0;
    for (std::size_t bs = s.find('\\'); bs != std::string_view::npos; bs = s.find('\\', bs + 1)) {
        out.append(s.substr(i, bs - i));
        i = bs + 1;
        // A lone surrogate stays as written on reading, but guarding it costs nothing wrong.
        if (escape_at(s, bs) || mif_escape_at(s, bs)) out += "\\U+005C";
        else out += '\\';
    }
    out.append(s.substr(i));
}

std::string unescape_unicode(std::string_view s) {
    std::string out;
    append_unescaped(out, s);
    return out;
}

void escape_unicode(std::string_view text, std::string& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
        // A run of plain ASCII goes over at once.
        const char* run = p;
        while (p != end && static_cast<unsigned char>(*p) < 0x80 && *p != '\r' && *p != '\n') ++p;
        out.append(run, p);
        if (p == end) break;
        // Below 0x80 only a carriage return or line feed can have ended the run. Each becomes a
        // blank, since a line break would end the group's value; a CR LF pair gives two.
        if (static_cast<unsigned char>(*p) < 0x80) {
            out += ' ';
            ++p;
            continue;
        }
        codepage::append_escaped_char(out, utf8::next(p, end));
    }
}

}  // namespace brivok_dxf
