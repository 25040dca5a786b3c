#include "engine/interactive.hpp"

#include "base/ascii.hpp"
#include "base/quote.hpp"


namespace brivok_engine {

namespace ascii = brivok_base::ascii;

void serialize(brivok_base::json::Sink& sink, const Accept& a) {
    sink.begin_object();
    sink.member("point", a.point);
    sink.member("number", a.number);
    sink.member("text", a.text);
    sink.member("select", a.select);
    sink.member("enter", a.enter);
    sink.end_object();
}

Prompt Prompt::kw(std::vector<std::string> list) const& {
    Prompt p = *this;
    p.keywords = std::move(list);
    return p;
}

Prompt Prompt::kw(std::vector<std::string> list) && {
    keywords = std::move(list);
    return std::move(*this);
}

Prompt Prompt::with_default(std::string answer) const& {
    Prompt p = *this;
    p.default_answer = std::move(answer);
    return p;
}

Prompt Prompt::with_default(std::string answer) && {
    default_answer = std::move(answer);
    return std::move(*this);
}

Prompt Prompt::whole_line(bool on) const& {
    Prompt p = *this;
    p.rest_of_line = on;
    return p;
}

Prompt Prompt::whole_line(bool on) && {
    rest_of_line = on;
    return std::move(*this);
}

// A prompt's text, keywords and default may come from a file (a block name, an attribute's prompt
// and value, a layer name): each is shown made safe to print, keeping the line feeds of a text
// offered for editing.
namespace {
std::string shown_in_prompt(std::string_view s) {
    return brivok_base::quote::lines(s, brivok_base::quote::kMaxPathChars);
}
}  // namespace

std::string Prompt::display() const {
    std::string out = shown_in_prompt(text);
    if (!keywords.empty()) {
        if (style == PromptStyle::Plain) {
            out += " [";
        } else if (text.empty()) {
            out += "[";
        } else if (text.back() == '?') {
            out += " [";
        } else {
            out += " or [";
        }
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            if (i) out += '/';
            out += shown_in_prompt(keywords[i]);
        }
        out += ']';
    }
    if (default_answer) {
        out += " <";
        out += shown_in_prompt(*default_answer);
        out += '>';
    }
    if (style == PromptStyle::OrColon) out += ':';
    return out;
}

std::string keyword_abbreviation(std::string_view keyword) {
    std::string abbr;
    for (char c : keyword) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) abbr += c;
    }
    if (abbr.empty() && !keyword.empty()) abbr += keyword.front();
    return abbr;
}

std::optional<std::string> Prompt::match_keyword(std::string_view typed) const {
    std::string t = ascii::lower(ascii::trim(typed));
    if (t.empty()) return std::nullopt;
    for (const auto& k : keywords) {
        if (ascii::lower(k) == t || ascii::lower(keyword_abbreviation(k)) == t) return k;
    }
    for (const auto& k : keywords) {
        if (t.size() >= keyword_abbreviation(k).size() && ascii::lower(k).starts_with(t)) {
            return k;
        }
    }
    return std::nullopt;
}

bool Prompt::picks_objects() const {
    if (accept.select) return true;
    return accept.point && !accept.number && !accept.text && text.starts_with("Select");
}

Input Input::snap(DeferredSnap s) {
    Input in(Kind::Snap, s.pick);
    in.snap_ = s;
    return in;
}

Input Input::handles(std::vector<Handle> h) {
    Input in(Kind::Handles);
    in.handles_ = std::move(h);
    return in;
}

Interactive::~Interactive() = default;

StepResult Interactive::begin(Session&) { return Step::Continue; }

void Interactive::preview(const Session&, Vec2, std::vector<brivok_doc::entity::EntityKind>&) const {}

StepResult Interactive::escape(Session&) { return Step::Cancel; }

bool Interactive::ends_on_refusal() const { return false; }

bool Interactive::writes_only_checked() const { return false; }

}  // namespace brivok_engine
