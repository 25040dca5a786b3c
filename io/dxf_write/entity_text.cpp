// TEXT, MTEXT and ATTDEF records.
#include "base/utf8.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_write/internal_kinds.hpp"
#include "io/mtext_codec.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;
namespace mtext_dxf = dxf_read::mtext_dxf;

namespace {

// Writes the text kinds, returning false for others. Single-line texts and attribute definitions
// share text_tags; the definition also hands it a tag, flags and a prompt. Multiline text is
// written here, its contents encoded first and then cut into pieces.
constexpr std::size_t kMTextPiece = 250;  // characters (scalar values) per group 3 or 1

// The contents in pieces of 250 characters: every piece but the last as group 3, the last as 1.
void mtext_contents(W& w, std::string_view s) {
    // The cut falls between characters, never inside a multi-byte one. 251 characters give 250 in
    // group 3 and 1 in group 1; an empty text still writes its group 1.
    for (auto piece = brivok_base::utf8::first_chars(s, kMTextPiece); piece.size() < s.size();
         piece = brivok_base::utf8::first_chars(s, kMTextPiece)) {
        w.s(3, piece);
        s.remove_prefix(piece.size());
    }
    w.s(1, s);
}

// Bit 1 is invisible, bit 2 constant; both together give 3.
std::int64_t attr_flags(const brivok_doc::entity::Attrib& a) { return (a.invisible ? 1 : 0) + (a.constant ? 2 : 0); }

}  // namespace

bool text(W& w, const Drawing&, const Entity& e, std::string_view owner, bool paper) {
    const EntityKind& k = e.kind;
    switch (k.type()) {
    case Type::Text: {
        head(w, e, owner, paper);
        if (e.common.thickness != 0.0) w.f(39, e.common.thickness);
        text_tags(w, *k.get_if<Type::Text>(), nullptr, nullptr);
        return true;
    }
    case Type::AttDef: {
        const auto& a = *k.get_if<Type::AttDef>();
        head(w, e, owner, paper);
        AttrHead head{a.tag, attr_flags(a)};
        std::string_view prompt = a.prompt;
        text_tags(w, a.text, &head, &prompt);
        return true;
    }
    case Type::MText: {
        const auto& m = *k.get_if<Type::MText>();
        head(w, e, owner, paper);
        w.p(10, m.insert);
        w.f(40, m.height);
        w.f(41, m.width);
        w.i(71, m.attach);
        w.i(72, 1);
        // Encoding comes before cutting, so the piece length counts the encoded characters, codes
        // included.
        mtext_contents(w, mtext_dxf::encode_contents(m.contents));
        w.s(7, m.style);
        if (m.rotation != 0.0) w.f(50, degrees(m.rotation));
        // 2 keeps line spacing exact; 1 lets taller characters widen it.
        w.i(73, m.lineSpacingExact ? 2 : 1);
        w.f(44, m.lineSpacing);
        for (Tag& t : mtext_dxf::column_tags(m)) w.tags.push_back(std::move(t));
        return true;
    }
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds
