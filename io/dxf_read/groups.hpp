// Reading the groups of one DXF record: the accessor `T` over a record's slice of tags, the three
// value rules (number, integer, text), handle texts as keys, and the extended data of one
// application.
//
// A record is a view into the one tag list of the file; nothing here copies tags. The accessor
// takes the first group of a code wherever it stands in the record, as every record reader does;
// readers of the busiest record types scan their groups once themselves instead (entity.cpp).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.hpp"
#include "doc/handle.hpp"
#include "dxf/tag.hpp"
#include "geom/vec.hpp"

namespace brivok_io::dxf_read {

using brivok_dxf::Tag;
using Tags = std::span<const Tag>;

// Degrees to radians as DXF angles are converted.
inline constexpr double kDeg = 0.017453292519943295;

// The text rule: text and binary as stored, numbers in their decimal text form.
std::string text_of(const Tag& t);
// The same without a copy when the value is text or binary (numbers are formatted into `buf`).
std::string_view text_view(const Tag& t, std::string& buf);

// ASCII upper case (only a to z change).
using brivok_base::ascii::upper;
// Trimmed of Unicode white space, then ASCII upper case: the form of handle texts used as keys.
std::string handle_key(std::string_view s);
// A handle text as a handle (Handle::parse_hex), with a fast lane for plain hexadecimal digits.
std::optional<brivok_doc::Handle> parse_handle(std::string_view s);

// The number rule (Tag::f64) with the common case, a finite real, inline.
inline double num(const Tag& t) {
    if (t.value.is_real()) {
        const double d = t.value.real();
        return std::isfinite(d) ? d : 0.0;
    }
    return t.f64();
}

// The first group of a code, for readers that pick all their groups in one pass over a record
// instead of one scan per group (the busiest record types).
struct Pick {
    const Tag* t = nullptr;
    void take(const Tag& g) {
        if (t == nullptr) t = &g;
    }
    double f(double def = 0.0) const { return t != nullptr ? num(*t) : def; }
    std::int64_t i(std::int64_t def = 0) const { return t != nullptr ? t->i64() : def; }
    explicit operator bool() const { return t != nullptr; }
};

// The group accessor over one record.
class T {
public:
    explicit T(Tags tags) : tags_(tags) {}

    Tags tags() const { return tags_; }
    // The first group with the code, or null.
    const Tag* find(std::int32_t code) const;
    bool has(std::int32_t code) const { return find(code) != nullptr; }
    // The integer rule of the first group with the code; none when there is none.
    std::optional<std::int64_t> i(std::int32_t code) const;
    // The text rule of the first group with the code; none when there is none.
    std::optional<std::string> s(std::int32_t code) const;
    // The number rule of the first group with the code; `def` when there is none.
    double f(std::int32_t code, double def = 0.0) const;
    // The point of the codes c, c + 10, c + 20, each the first group of its code (0 when absent).
    brivok_geom::Vec3 p(std::int32_t code) const;
    // The number rule over every group of the code, in file order.
    std::vector<double> all_f(std::int32_t code) const;
    // The numbers of code c paired in order with those of code c + 10; as long as the shorter.
    std::vector<brivok_geom::Vec2> pts(std::int32_t code) const;

private:
    Tags tags_;
};

// The point a view record (VIEW, VPORT, VIEWPORT) shows at its centre, in world coordinates:
// the stored centre (the codes c and c + 10) is in display coordinates, whose origin is the view
// target (the codes t and t + 10). A target that is not finite counts as none.
brivok_geom::Vec2 view_center(const T& g, std::int32_t c, std::int32_t t);

// The extended data of an application: the groups after the first group 1001 whose trimmed text
// equals `app` ignoring ASCII case, up to the next group 1001 or the end; empty without one.
Tags xdata(Tags tags, std::string_view app);
// A named list inside extended data: after the first group 1000 whose trimmed text equals `name`
// ignoring ASCII case, when the next group is a 1002 "{" (trimmed), the groups after that brace
// up to its matching "}" (nested braces counted), or to the end when none closes; else empty.
Tags xdata_list(Tags tags, std::string_view name);
// The value of a keyword in extended data: the text of the group 1000 right after the first
// group 1000 whose text equals `keyword` exactly; none when there is no such pair.
std::optional<std::string> xdata_keyword(Tags xd, std::string_view keyword);
// Extended-data texts are written cut to at most 255 bytes on a character boundary: a text at
// least this long may be the cut beginning of a longer name.
inline constexpr std::size_t kXdataMayBeCut = 255 - 3;

}  // namespace brivok_io::dxf_read
