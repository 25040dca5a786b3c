/*
 * Converts a drawing's texts between the bytes of its code page and the document's UTF-8, and
 * guards literal escapes before writing. Reading looks up one decoder from the code page number
 * and walks the records' fields, header variables and classes, replacing texts in place. Writing
 * goes through `CodepageText`, which encodes one text at a time and cuts it to the room a field
 * has. Both directions leave ASCII texts unchanged, and an escape guard rewrites only texts that
 * hold an escape.
 */
#include "dwg/internal/text.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/parallel.hpp"
#include "base/utf8.hpp"
#include "dxf/codepage.hpp"

namespace brivok_dwg::internal {

std::string upper(std::string_view s) { return brivok_base::ascii::upper(s); }

// The views returned point at string literals, so they stay valid for the whole run. Number 43 has
// no entry and takes the fallback at the end.
std::string_view codepage_name(std::uint16_t cp) {
    static constexpr std::pair<std::uint16_t, std::string_view> names[] = {
        {1, "ASCII"},       {2, "ISO8859-1"},  {3, "ISO8859-2"},  {4, "ISO8859-3"},
        {5, "ISO8859-4"},   {6, "ISO8859-5"},  {7, "ISO8859-6"},  {8, "ISO8859-7"},
        {9, "ISO8859-8"},   {10, "ISO8859-9"}, {11, "DOS437"},    {12, "DOS850"},
        {13, "DOS852"},     {14, "DOS855"},    {15, "DOS857"},    {16, "DOS860"},
        {17, "DOS861"},     {18, "DOS863"},    {19, "DOS864"},    {20, "DOS865"},
        {21, "DOS869"},     {22, "DOS932"},    {23, "MACINTOSH"}, {24, "BIG5"},
        {25, "KSC5601"},    {26, "JOHAB"},     {27, "DOS866"},    {28, "ANSI_1250"},
        {29, "ANSI_1251"},  {30, "ANSI_1252"}, {31, "GB2312"},    {32, "ANSI_1253"},
        {33, "ANSI_1254"},  {34, "ANSI_1255"}, {35, "ANSI_1256"}, {36, "ANSI_1257"},
        {37, "ANSI_874"},   {38, "ANSI_932"},  {39, "ANSI_936"},  {40, "ANSI_949"},
        {41, "ANSI_950"},   {42, "ANSI_1361"}, {44, "ANSI_1258"},
    };
    for (auto [n, name] : names)
        if (n == cp) return name;
    return "ANSI_1252";
}

std::uint16_t codepage_number(std::string_view name) {
    // `codepage_name` gives ANSI_1252 for 43 as well as for 30; counting upwards meets 30 first,
    // so that name maps back to 30.
    for (std::uint16_t n = 1; n <= 44; ++n)
        if (codepage_name(n) == name && (n == 30 || name != "ANSI_1252")) return n;
    return 30;
}

struct CodepageText::Impl {
    brivok_dxf::codepage::Decoder decoder;
};

CodepageText::CodepageText(std::uint16_t codepage) : impl_(std::make_unique<Impl>()) {
    impl_->decoder = brivok_dxf::codepage::decoder(codepage_name(codepage))
                         .value_or(brivok_dxf::codepage::Decoder::of(brivok_dxf::codepage::Encoding::Windows1252));
}
// Defined here, where `Impl` is complete: the `unique_ptr` needs the whole type to delete it.
CodepageText::~CodepageText() = default;

std::string CodepageText::bytes(std::string_view utf8) const {
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) return brivok_dxf::codepage::encode(utf8, impl_->decoder);
    return std::string(utf8);
}

std::string CodepageText::bytes_within(std::string_view utf8, std::size_t most) const {
    std::string all = bytes(utf8);
    if (all.size() <= most) return all;
    // Encodes again one character at a time and stops at the first that does not fit, so the
    // result stays a prefix. With `most` 10 and two characters outside the page, each a 7-byte
    // escape, the first is kept and the second would make 14.
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // At least one byte is taken, so the loop moves on even if the sequence length comes back
        // as 0.
        const std::size_t n = std::max<std::size_t>(1, brivok_base::utf8::sequence_length(utf8, i));
        const std::string one = bytes(utf8.substr(i, n));
        if (out.size() + one.size() > most) break;
        out += one;
        i += n;
    }
    return out;
}

void CodepageText::write(BitWriter& w, std::string_view utf8) const {
    // The limit is applied to encoded bytes, not to the UTF-8: a two-byte character outside the
    // page grows to a 7-byte escape.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) return w.T(bytes_within(utf8, kMostTextBytes));
    w.T(utf8);
}

namespace {

// The cast matters where `char` is signed: a byte of 0x80 or more would be negative there and pass
// for ASCII. An empty text counts as ASCII.
bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Converter {
    brivok_dxf::codepage::Decoder decoder;

    void text(std::string& s) const {
        if (ascii(s)) return;
        s = brivok_dxf::codepage::decode(s, decoder).view();
    }
    // Lists are followed to any depth; values that are neither texts nor lists stay as they are.
    void value(Value& v) const {
        if (auto* s = std::get_if<Text>(&v.v)) {
            if (ascii(*s)) return;
            *s = brivok_dxf::codepage::decode(*s, decoder).view();
        }
        else if (auto* items = std::get_if<Items>(&v.v))
            for (Value& x : items->values) value(x);
    }
    // Covers the fields only. Extended data in `common` are left alone; the writer transcodes
    // those by `object_data_release`.
    void record(Record& r) const {
        for (Value& v : r.fields) value(v);
    }
};

}  // namespace

std::string codepage_to_utf8(std::string_view bytes, std::uint16_t codepage) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    auto decoder = brivok_dxf::codepage::decoder(codepage_name(codepage))
                       .value_or(brivok_dxf::codepage::Decoder::of(brivok_dxf::codepage::Encoding::Windows1252));
    return std::string(brivok_dxf::codepage::decode(bytes, decoder).view());
}

// Run this once per document: a second pass would take the non-ASCII UTF-8 bytes for code page
// bytes and garble them.
void texts_to_utf8(Document& doc) {
    // An unknown name reads as windows-1252, which maps every byte.
    auto decoder = brivok_dxf::codepage::decoder(codepage_name(doc.codepage))
                       .value_or(brivok_dxf::codepage::Decoder::of(brivok_dxf::codepage::Encoding::Windows1252));
    Converter c{decoder};
    // Both lists must be free of null records, as each pointer is dereferenced unchecked.
    for (auto& r : doc.entities) c.record(*r);
    for (auto& r : doc.objects) c.record(*r);
    for (HeaderVar& h : doc.header.vars) c.value(h.value);
    for (Class& k : doc.classes) {
        c.text(k.app);
        c.text(k.cpp);
        c.text(k.dxf);
    }
}

// The result views either `text` or `room`, so it holds only until that one changes. The 7
// characters \U+0041 become the 13 of \U+005CU+0041, which read back as the original 7.
std::string_view guarded_text(std::string_view text, std::string& room) {
    if (!brivok_dxf::has_unicode_escape(text)) [[likely]]
        return text;
    room.clear();
    brivok_dxf::append_guarded(room, text);
    return room;
}

namespace {

void guard_value(Value& v, std::string& room) {
    if (auto* s = std::get_if<Text>(&v.v)) {
        const std::string_view held = guarded_text(*s, room);
        // A different address means the guarded text was made in `room`; otherwise the value is
        // not written at all.
        if (held.data() != s->data()) *s = held;
    } else if (auto* items = std::get_if<Items>(&v.v)) {
        for (Value& x : items->values) guard_value(x, room);
    }
}

void guard_records(std::vector<std::shared_ptr<Record>>& records) {
    // Side by side: a large drawing's records are millions.
    brivok_base::parallel_runs(records.size(), 4096, [&](std::size_t from, std::size_t to) {
        // One buffer per run, since runs work at the same time and a shared one would be
        // overwritten by another thread.
        std::string room;
        for (std::size_t i = from; i < to; ++i)
            for (Value& v : records[i]->fields) guard_value(v, room);
    });
}

}  // namespace

void guard_escapes(Document& doc) {
    guard_records(doc.entities);
    guard_records(doc.objects);
    std::string room;
    for (HeaderVar& h : doc.header.vars) guard_value(h.value, room);
    // The text is copied out of `room` before the next call clears it.
    for (Class& k : doc.classes)
        for (std::string* s : {&k.app, &k.cpp, &k.dxf})
            if (const std::string_view held = guarded_text(*s, room); held.data() != s->data()) *s = std::string(held);
}

}  // namespace brivok_dwg::internal
