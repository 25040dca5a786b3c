// FIND: searches the texts that annotation objects of the current space carry, and selects the
// objects that hold the text or replaces every occurrence.
//
// Every text is searched as it shows: multiline text (also inside a multileader and a dimension's
// text override) in its visible text, and the percent codes of any text as the characters they
// give, so that a search never matches the letters of a code and a replacement leaves the codes
// as they were.
// A table cell that holds a formula reports its matches but keeps its text, since the next
// recalculation would write the value back: a replacement lists them as "kept" in the object's
// match record, apart from the count of replacements.
#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/table_recalc.hpp"
#include "engine/cmd/utility/msg.hpp"
#include "engine/cmd/utility/utility.hpp"
#include "engine/session.hpp"
#include "fonts/controls.hpp"
#include "fonts/mtext.hpp"

namespace brivok_engine::cmd::utility {

namespace {

namespace ent = brivok_doc::entity;
namespace utf8 = brivok_base::utf8;
namespace unicode = brivok_base::unicode;
using Type = ent::EntityKind::Type;

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Where each character of the text starts, and the end.
std::vector<std::size_t> char_starts(std::string_view text) {
    std::vector<std::size_t> at;
    at.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size();) {
        at.push_back(i);
        i += std::max<std::size_t>(utf8::sequence_length(text, i), 1);
    }
    at.push_back(text.size());
    return at;
}

// The lower-case form of the text with where each character's part of it starts. The whole text
// is lowered at once (a final sigma depends on what follows it); each character is also lowered
// alone to learn its share, and should the shares not add up, the characters lowered alone are
// the compared form.
std::pair<std::string, std::vector<std::size_t>> lowered(std::string_view text, const std::vector<std::size_t>& at) {
    std::string pieces;
    std::vector<std::size_t> starts;
    starts.reserve(at.size());
    for (std::size_t k = 0; k + 1 < at.size(); ++k) {
        starts.push_back(pieces.size());
        const std::string_view ch = text.substr(at[k], at[k + 1] - at[k]);
        if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
            pieces += brivok_base::ascii::lower(ch[0]);
        } else {
            pieces += unicode::lower(ch);
        }
    }
    starts.push_back(pieces.size());
    std::string whole = unicode::lower(text);
    if (whole.size() == pieces.size()) return {std::move(whole), std::move(starts)};
    return {std::move(pieces), std::move(starts)};
}

bool is_word_char(std::string_view text, std::size_t at) {
    std::size_t i = at;
    const char32_t c = utf8::next(text, i);
    return unicode::is_letter(c) || unicode::is_decimal_digit(c);
}

// The accepted occurrences of `find` in the text, in order and never overlapping, as byte
// ranges of the text.
std::vector<Span> occurrences(std::string_view text, std::string_view find, bool match_case, bool whole_word) {
    std::vector<Span> out;
    if (find.empty() || text.empty()) return out;
    const std::vector<std::size_t> at = char_starts(text);
    std::string compared;
    std::vector<std::size_t> starts;
    std::string needle;
    if (match_case) {
        compared = std::string(text);
        starts = at;
        needle = std::string(find);
    } else if (utf8::is_ascii(text) && utf8::is_ascii(find)) {
        // Most drawings' texts: no case mapping beyond A-Z, one byte a character.
        compared = brivok_base::ascii::lower(text);
        starts = at;
        needle = brivok_base::ascii::lower(find);
    } else {
        std::tie(compared, starts) = lowered(text, at);
        needle = unicode::lower(find);
    }
    for (std::size_t pos = 0;;) {
        const std::size_t p = compared.find(needle, pos);
        if (p == std::string::npos || needle.empty()) break;
        const std::size_t q = p + needle.size();
        pos = q;
        // An occurrence that begins or ends inside one character's lower-case form stands for no
        // whole characters of the text: it does not count.
        const auto k1 = std::lower_bound(starts.begin(), starts.end(), p);
        const auto k2 = std::lower_bound(starts.begin(), starts.end(), q);
        if (k1 == starts.end() || *k1 != p || k2 == starts.end() || *k2 != q) continue;
        const std::size_t c1 = static_cast<std::size_t>(k1 - starts.begin());
        const std::size_t c2 = static_cast<std::size_t>(k2 - starts.begin());
        if (whole_word && ((c1 > 0 && is_word_char(text, at[c1 - 1])) || (c2 + 1 < at.size() && is_word_char(text, at[c2])))) {
            continue;
        }
        out.push_back({at[c1], at[c2]});
    }
    return out;
}

// A text as multiline text shows it: backslashes and braces escaped.
std::string mtext_literal(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    return out;
}

using Shown = std::vector<brivok_fonts::mtext::MTextChar>;

// The characters of a single-line text, each with its bytes.
Shown text_chars(std::string_view text) {
    Shown out;
    out.reserve(text.size());
    for (std::size_t b = 0; b < text.size();) {
        const std::size_t from = b;
        const char32_t c = utf8::next(text, b);
        out.push_back({c, from, b});
    }
    return out;
}

// Percent codes ("%%d", "%%c", "%%nnn" and the rest) show one character, the overline and
// underline switches none. They are read where their characters' bytes meet, as the layout reads
// them from the text itself.
Shown with_percent_codes(const Shown& chars) {
    Shown out;
    out.reserve(chars.size());
    std::u32string run;
    for (std::size_t k = 0; k < chars.size();) {
        std::size_t end = k + 1;
        while (end < chars.size() && chars[end].begin == chars[end - 1].end) ++end;
        run.clear();
        for (std::size_t i = k; i < end; ++i) run.push_back(chars[i].c);
        for (const brivok_fonts::ControlSpan& sp : brivok_fonts::control_spans(run)) {
            out.push_back({sp.ch, chars[k + sp.from].begin, chars[k + sp.to - 1].end});
        }
        k = end;
    }
    return out;
}

// A text with its percent codes read as the characters they show.
std::string shown_text(std::string_view text) {
    if (text.find("%%") == std::string_view::npos) return std::string(text);
    std::string out;
    for (const auto& ch : with_percent_codes(text_chars(text))) utf8::append(out, ch.c);
    return out;
}

// The longest text a replacement may make, in bytes, as TEXTEDIT allows: a short replacement of
// a frequent letter would otherwise ask for gigabytes.
constexpr std::size_t kMaxReplaced = 1'000'000;

// How long a replacement may make the text: a text read longer than that may still shrink.
std::size_t replaced_limit(std::string_view text) { return std::max(kMaxReplaced, text.size()); }

// A text with the spans replaced: the new text, or none when it would pass its limit.
// The text with every span replaced; none when it would grow past `limit`.
std::optional<std::string> spliced(std::string_view text, const std::vector<Span>& spans, std::string_view replacement,
                                   std::size_t limit) {
    std::size_t size = text.size();
    for (const Span& s : spans) {
        size = size - (s.end - s.begin) + replacement.size();
        if (size > limit) return std::nullopt;
    }
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    for (const Span& s : spans) {
        out.append(text.substr(copied, s.begin - copied));
        out.append(replacement);
        copied = s.end;
    }
    out.append(text.substr(copied));
    return out;
}

struct FindReplaced {
    std::string text;
    std::size_t n = 0;
    bool too_long = false;  // the replacement would pass the text's limit; `text` is the old text
};

// `replace_in` over what a text shows (multiline text: its visible text): the replacement takes
// the place of the first matched character's bytes, the other matched characters' bytes go, and
// every code between them stays, so a search never meets the letters of a code and a replacement
// leaves the codes whole.
FindReplaced replace_in_shown(std::string_view contents, bool mtext, std::string_view find, std::string_view replacement,
                          bool match_case, bool whole_word) {
    const bool percent = contents.find("%%") != std::string_view::npos;
    if (!mtext && !percent) {
        const std::vector<Span> spans = occurrences(contents, find, match_case, whole_word);
        auto out = spliced(contents, spans, replacement, replaced_limit(contents));
        if (!out) return {std::string(contents), spans.size(), true};
        return {std::move(*out), spans.size()};
    }
    Shown chars = mtext ? brivok_fonts::mtext::visible_mtext(contents) : text_chars(contents);
    if (percent) chars = with_percent_codes(chars);
    std::string plain;
    std::vector<std::size_t> at;  // where each shown character starts in `plain`
    at.reserve(chars.size() + 1);
    for (const auto& ch : chars) {
        at.push_back(plain.size());
        utf8::append(plain, ch.c);
    }
    at.push_back(plain.size());
    const std::vector<Span> spans = occurrences(plain, find, match_case, whole_word);
    if (spans.empty()) return {std::string(contents), 0};

    const std::string literal = mtext ? mtext_literal(replacement) : std::string(replacement);
    // The matched characters' bytes go, the replacement comes once a span.
    std::size_t kept = contents.size();
    const auto first_char = [&](std::size_t b) {
        return static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), b) - at.begin());
    };
    for (const Span& s : spans) {
        for (std::size_t k = first_char(s.begin); k < first_char(s.end); ++k) kept -= chars[k].end - chars[k].begin;
    }
    if (!literal.empty() && spans.size() > (replaced_limit(contents) - kept) / literal.size()) {
        return {std::string(contents), spans.size(), true};
    }
    std::string out;
    out.reserve(kept + spans.size() * literal.size());
    std::size_t copied = 0;  // bytes of the contents copied so far
    for (const Span& s : spans) {
        const std::size_t first = first_char(s.begin);
        const std::size_t last = first_char(s.end);
        for (std::size_t k = first; k < last; ++k) {
            out.append(contents.substr(copied, chars[k].begin - copied));
            if (k == first) out += literal;
            copied = chars[k].end;
        }
    }
    out.append(contents.substr(copied));
    return {std::move(out), spans.size()};
}

struct Query {
    std::string find;
    std::optional<std::string> replace;
    bool match_case = false;
    bool whole_word = false;
};

// What one object holds: the occurrences found (replaced, when replacing), and, when replacing,
// those left in formula cells.
struct Count {
    std::size_t n = 0;
    std::size_t kept = 0;
    bool too_long = false;  // a replacement would make one of its texts too long
};

// Searches (and when replacing, changes) one text.
void visit(const Query& q, std::string& text, Count& count, bool mtext = false, bool formula = false) {
    auto [changed, n, too_long] =
        replace_in_shown(text, mtext, q.find, q.replace.value_or(q.find), q.match_case, q.whole_word);
    if (q.replace && too_long && !formula) count.too_long = true;
    if (!q.replace || n == 0) {
        count.n += n;
    } else if (formula) {
        count.kept += n;
    } else {
        count.n += n;
        text = std::move(changed);
    }
}

// The searched texts of one kind record, changed in place when replacing.
Count visit(const Query& q, ent::EntityKind& kind) {
    Count c;
    if (auto* t = kind.get_if<Type::Text>()) visit(q, t->value, c);
    if (auto* m = kind.get_if<Type::MText>()) visit(q, m->contents, c, true);
    if (auto* ins = kind.get_if<Type::Insert>()) {
        for (auto& a : ins->attribs) visit(q, a.text.value, c);
    }
    if (auto* d = kind.get_if<Type::Dimension>()) {
        // The override is multiline text: its codes stay as they are.
        visit(q, d->text, c, true);
    }
    if (auto* ml = kind.get_if<Type::MLeader>(); ml != nullptr && ml->text) visit(q, ml->text->contents, c, true);
    if (auto* table = kind.get_if<Type::Table>()) {
        for (auto& row : table->cells) {
            for (auto& cell : row) visit(q, cell.text, c, false, cell.formula.has_value());
        }
    }
    return c;
}

}  // namespace

std::pair<std::string, std::size_t> replace_in(std::string_view text, std::string_view find,
                                               std::string_view replacement, bool match_case, bool whole_word) {
    const std::vector<Span> spans = occurrences(text, find, match_case, whole_word);
    auto out = spliced(text, spans, replacement, std::numeric_limits<std::size_t>::max());
    return {std::move(*out), spans.size()};
}

namespace {

// One object's matches: {count, handle, kept?, type}.
struct FindMatch {
    std::size_t count = 0;
    std::size_t kept = 0;
    Handle handle;
    std::string_view type;
};

struct FindMatches {
    std::span<const FindMatch> list;
};

void serialize(brivok_base::json::Sink& sink, const FindMatches& m) {
    sink.begin_array();
    for (const FindMatch& f : m.list) {
        sink.begin_object();
        sink.member_uint("count", f.count);
        sink.member("handle", std::string_view(f.handle.hex()));
        if (f.kept > 0) sink.member_uint("kept", f.kept);
        sink.member("type", f.type);
        sink.end_object();
    }
    sink.end_array();
}

constexpr kit::Param kFindParams[] = {
    kit::text("find").required().bare_refusal(),
    kit::text("replace"),
    kit::boolean("matchCase"),
    kit::boolean("wholeWord"),
};

std::expected<kit::Answer, EngineError> run_find(Session& session, const kit::Params& p) {
    Query q;
    auto find = p.text("find");
    if (!find) return std::unexpected(find.error());
    // Written with percent codes, the text is what they show, as the searched texts are.
    q.find = shown_text(*find);
    // Options of the wrong type are refused: a `matchCase` of "yes" read as false would replace
    // more than was asked.
    auto replace = p.opt_text("replace");
    if (!replace) return std::unexpected(replace.error());
    q.replace = std::move(*replace);
    auto match_case = p.opt_boolean("matchCase");
    if (!match_case) return std::unexpected(match_case.error());
    q.match_case = match_case->value_or(false);
    auto whole_word = p.opt_boolean("wholeWord");
    if (!whole_word) return std::unexpected(whole_word.error());
    q.whole_word = whole_word->value_or(false);

    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::store::EntityStore* store = (*d)->space(session.space());
    std::vector<FindMatch> matches;
    std::vector<Handle> found;
    std::vector<std::pair<Handle, ent::EntityKind>> changed;
    std::size_t total = 0;
    // Single-line texts and attribute values given line breaks: a file keeps them otherwise,
    // which is said as TEXT and TEXTEDIT say it.
    bool text_breaks = false, attrib_breaks = false;
    const auto has_break = [](std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; };
    if (store != nullptr) {
        for (const auto& e : *store) {
            // Replacing passes over the objects of locked layers.
            if (q.replace && (*d)->on_locked_layer(*e)) continue;
            ent::EntityKind kind = e->kind;
            const Count c = visit(q, kind);
            // Drawn again from its definition with the new text, which may sit elsewhere.
            if (auto* dim = kind.get_if<Type::Dimension>(); dim != nullptr && q.replace && c.n > 0) {
                kit::redrawn(**d, *e, *dim);
            }
            if (c.too_long) return std::unexpected(p.bad(msg::find_too_long(e->handle.hex())));
            if (c.n == 0 && c.kept == 0) continue;
            total += c.n;
            found.push_back(e->handle);
            matches.push_back({.count = c.n, .kept = c.kept, .handle = e->handle, .type = e->kind.type_name()});
            if (q.replace && kind != e->kind) {
                if (const auto* t = kind.get_if<Type::Text>()) text_breaks = text_breaks || has_break(t->value);
                if (const auto* ins = kind.get_if<Type::Insert>()) {
                    for (const auto& at : ins->attribs) attrib_breaks = attrib_breaks || has_break(at.text.value);
                }
                changed.emplace_back(e->handle, std::move(kind));
            }
        }
    }
    kit::Answer a = kit::Answer::object();
    a.record("matches", FindMatches{matches}).set("total", total);
    if (!q.replace) {
        session.set_selection(found);
        a.set("message", msg::matches(total, found.size()));
        return a;
    }
    if (!changed.empty()) {
        auto w = session.doc_mut();
        if (!w) return std::unexpected(w.error());
        const brivok_doc::Drawing& drawing = **w;
        for (auto& [h, kind] : changed) {
            // A table's formulas read its other cells: they show the new values at once.
            if (auto* t = kind.get_if<Type::Table>(); t != nullptr) {
                if (const kit::TableFormulasFn recalc = kit::table_formulas()) recalc(drawing, *t);
            }
            auto r = (*w)->modify_entity(h, [&](ent::Entity& e) { e.kind = std::move(kind); });
            if (!r) return std::unexpected(EngineError::from(r.error()));
        }
    }
    std::string message = msg::replacements(total, found.size());
    for (const auto& [breaks, note] : {std::pair{text_breaks, kit::msg::kTextLineBreaks}, std::pair{attrib_breaks, kit::msg::kAttribLineBreaks}}) {
        if (!breaks) continue;
        session.echo(std::string(note));
        message += '\n';
        message += note;
    }
    a.set("message", message);
    return a;
}

}  // namespace

const kit::Register find_commands{
    kit::Command("find", "Find...", kRowDefaults)
        .menu({"Edit", "Find..."})
        .params("{find, replace?, matchCase?: bool, wholeWord?: bool}")
        .undo()
        .schema(kFindParams)
        .run(&run_find),
};

}  // namespace brivok_engine::cmd::utility
