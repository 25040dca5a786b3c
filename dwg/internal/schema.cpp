/*
 * Runs small step programs that translate between a record's row of values and the bit streams of
 * a DWG file. A builder gives each field name a slot and appends steps that point at slots;
 * `encode_block` and `decode_block` then walk the same steps in opposite directions, and a second
 * builder ties DXF group codes to those slots. Conditions share the slots of the block around
 * them, while lists have an item block with slots of its own. The order of calls matters: the DXF
 * groups look names up in a finished block, `fill_order` then renumbers slots and groups together,
 * and `index` has to follow it, since its hash table stores slot numbers.
 */
#include "dwg/internal/schema.hpp"

#include <cstring>

#include "dwg/internal/objects.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace brivok_dwg::internal {

// Looks for a degree value that `deg_to_rad` turns back into exactly `rad`, so that an angle
// survives the trip through text. When no candidate does, the plain product is returned.
double rad_to_deg(double rad) {
    const double full = rad * to_deg;
    // Infinity and NaN have no useful neighbours, and the stepping by bits below assumes a finite
    // number.
    if (!std::isfinite(full)) return full;
    // The doubles next to `full` that turn into `rad` again, nearest first: most angles have one
    // or two. Of several, the one of fewest decimals, counted cheaply up to six (every file of
    // the corpus converts so many angles that printing each candidate shows in a DWG open).
    std::array<double, 9> found{};
    // Nine places are enough: `full` itself and four neighbours on either side.
    std::size_t n = 0;
    if (deg_to_rad(full) == rad) {
        // Whole degrees (0, 90, 180, ...) are as short as any neighbour can be.
        if (full == std::trunc(full)) return full;
        found[n++] = full;
    }
    // Neighbours by their bits: one unit in the last place each step, towards zero and away
    // from it (stopping short of zero). A degree's unit in the last place is 0.9 to 1.8 units of
    // the radians it turns into, so the doubles that turn into `rad` lie within two steps; four
    // leave room.
    const auto bits = std::bit_cast<std::uint64_t>(full);
    for (std::uint64_t i = 1; i <= 4; ++i) {
        // With the sign bit masked off, `bits` is the magnitude. If that is less than `i`, the
        // subtraction would borrow from the sign bit and give an unrelated number.
        if ((bits & ~(std::uint64_t{1} << 63)) < i) break;
        for (const std::uint64_t b : {bits - i, bits + i}) {
            const double c = std::bit_cast<double>(b);
            // Stepping up from the largest double reaches infinity, hence the test for finite.
            if (std::isfinite(c) && deg_to_rad(c) == rad) found[n++] = c;
        }
    }
    // The count of decimals is needed only to choose between several candidates.
    if (n <= 1) return n == 1 ? found[0] : full;
    // Gives 0 to 6, or 7 for "more than six". For 22.5, k = 0 rounds to a whole number and fails,
    // while k = 1 gives 225 / 10 = 22.5, so the answer is 1.
    auto decimals = [](double v) {
        static constexpr double tens[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
        // Most angles have more than six: one test tells them.
        if (!(std::fabs(v) < 1e9) || std::nearbyint(v * tens[6]) / tens[6] != v) return 7;
        for (int k = 0; k < 6; ++k)
            if (std::nearbyint(v * tens[k]) / tens[k] == v) return k;
        return 6;
    };
    std::size_t best = 0;
    int fewest = decimals(found[0]);
    // Only a strictly smaller count replaces the best, so the nearer candidate wins a tie. Nothing
    // beats zero decimals, so the search ends there.
    for (std::size_t i = 1; i < n && fewest > 0; ++i)
        if (const int d = decimals(found[i]); d < fewest) {
            best = i;
            fewest = d;
        }
    return found[best];
}

namespace {

// The length and three bytes of a name: the names of one program seldom share all four.
std::size_t name_hash(std::string_view name, std::size_t mask) {
    // The name must not be empty, as its first and last bytes are read. For a name of one byte all
    // three picks are that byte.
    const std::size_t n = name.size();
    const std::uint64_t k = n | static_cast<std::uint64_t>(static_cast<std::uint8_t>(name[0])) << 8 |
                            static_cast<std::uint64_t>(static_cast<std::uint8_t>(name[n / 2])) << 16 |
                            static_cast<std::uint64_t>(static_cast<std::uint8_t>(name[n - 1])) << 24;
    // The shift leaves the 24 best mixed bits of the product. The largest table `index` builds has
    // 2^17 cells, so the mask never asks for more bits than there are.
    return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

// Correct only for sizeof(Word) <= n <= 2 * sizeof(Word): a shorter name would be read out of
// bounds, and a longer one would have a middle that is never compared. The copies allow unaligned
// text.
template <class Word>
bool same_ends(const char* a, const char* b, std::size_t n) {
    Word x, y, u, v;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    std::memcpy(&u, a + n - sizeof u, sizeof u);
    std::memcpy(&v, b + n - sizeof v, sizeof v);
    return x == y && u == v;
}

// `a == b` for names of the same length, without a call for the short ones most names are:
// the first and the last word of each, which overlap or meet.
bool same_name(const std::string& a, std::string_view b) {
    const std::size_t n = b.size();
    // For 11 bytes the two words cover bytes 0 to 7 and 3 to 10, so the whole name is compared.
    // `a` is taken to be as long as `b`; `slot_of` tests that before the call.
    if (n >= 8 && n <= 16) return same_ends<std::uint64_t>(a.data(), b.data(), n);
    if (n >= 4 && n < 8) return same_ends<std::uint32_t>(a.data(), b.data(), n);
    return std::string_view(a) == b;
}

}  // namespace

// Returns the first slot of that name, or -1. Indexed names are found by hash; empty names, and
// names appended after the last `index`, are found by the scan below.
int Block::slot_of(std::string_view name) const {
    // Encoders and the DXF parsers look fields up by name for every record.
    std::size_t from = 0;
    if (hashed > 0 && !name.empty()) {
        // The table size is a power of two, so `size - 1` works as a mask in place of a division.
        const std::size_t mask = by_hash.size() - 1;
        // Linear probing that wraps at the end of the table. It ends because `index` leaves at
        // least half of the cells empty.
        for (std::size_t i = name_hash(name, mask);; i = (i + 1) & mask) {
            const std::uint16_t at = by_hash[i];
            // Cells hold the slot plus one, which leaves 0 to mean an empty cell. Reaching one
            // proves that the name is not in the index.
            if (at == 0) break;
            const std::string& n = names[at - 1u];
            if (n.size() == name.size() && same_name(n, name)) return at - 1;
        }
        from = hashed;  // the names the index covers are not among them
    }
    // The first byte rules most names out before their texts are compared.
    for (std::size_t i = from; i < names.size(); ++i) {
        const std::string& n = names[i];
        // The test for an empty name has to come before `name[0]`, which an empty view does not
        // have.
        if (n.size() == name.size() && (name.empty() || n[0] == name[0]) && n == name) return static_cast<int>(i);
    }
    return -1;
}

// Builds the hash table for this block and, through the steps, for the nested ones. It has to run
// again when names are reordered: `slot_of` trusts the table for the first `hashed` names and
// would miss moved ones.
void Block::index() {
    for (Step& st : steps)
        if (st.sub) st.sub->index();
    by_hash.clear();
    // Must be zero while the table is being filled, so that the `slot_of` call below scans the
    // names instead of probing a table that is only half built.
    hashed = 0;
    // Named slots are unique (the builder gives a repeated name its first slot); the unnamed
    // ones stay to the scan, which finds the first.
    if (names.empty() || names.size() >= UINT16_MAX) return;
    // Doubles until at most half the cells will be used: 5 names need 10 cells and get 16.
    std::size_t size = 8;
    while (size < 2 * names.size()) size *= 2;
    by_hash.assign(size, 0);
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Skips unnamed slots and any slot that is not the first of its name, so that the table
        // agrees with the scan.
        if (names[k].empty() || slot_of(names[k]) != static_cast<int>(k)) continue;
        std::size_t i = name_hash(names[k], size - 1);
        while (by_hash[i]) i = (i + 1) & (size - 1);
        by_hash[i] = static_cast<std::uint16_t>(k + 1);
    }
    // Set last, as this is what switches `slot_of` over to the table.
    hashed = names.size();
}

namespace {

// Both ends belong to the range, so a step whose `min` lies above its `max` never applies.
bool applies(const Step& st, Release r) { return r >= st.min && r <= st.max; }

// A value that is not an integer, an unset one included, counts as 0. A condition on a missing
// field therefore holds for `Zero` and `MaskClear`, and for `Equal` when `arg` is 0.
bool test(const Step& st, const Value& v) {
    auto p = std::get_if<std::int64_t>(&v.v);
    std::int64_t x = p ? *p : 0;
    switch (st.test) {
        case Test::NonZero: return x != 0;
        case Test::Zero: return x == 0;
        case Test::MaskSet: return (x & st.arg) != 0;
        case Test::MaskClear: return (x & st.arg) == 0;
        case Test::Equal: return x == st.arg;
        case Test::NotEqual: return x != st.arg;
        case Test::Greater: return x > st.arg;
    }
    return false;
}

}  // namespace

namespace {

// A colour as stored, with the colour's and its book's names when the release has them.
std::int64_t read_cmc_names(Streams& s, bool full, bool keep_none, std::string* name, std::string* book) {
    auto index = static_cast<std::int16_t>(s.dat->BS());
    std::optional<std::uint32_t> rgb;
    // `full` asks for the long form whatever the release; otherwise older releases store the index
    // alone.
    if (full || s.release >= Release::AC1018) {
        const std::uint32_t word = s.dat->BL();
        index = keep_none && word >> 24 == 0xC8 ? cmc_none : cmc_index(index, word);
        // A high byte of 0xC2 marks a true colour in the low three bytes: 0xC2FF8000 gives
        // 0xFF8000.
        if ((word >> 24) == 0xC2) rgb = word & 0xFFFFFF;
        const std::uint8_t names = s.dat->RC();
        // Bit 0 announces a colour name and bit 1 a book name, in that order. Both texts are read
        // even if the caller wants neither, or what follows in the text stream would be read from
        // the wrong place.
        if (names & 1) {
            std::string t = s.text();
            if (name) *name = std::move(t);
        }
        if (names & 2) {
            std::string t = s.text();
            if (book) *book = std::move(t);
        }
    }
    return cmc_pack(index, rgb);
}

}  // namespace

std::int64_t read_cmc(Streams& s, bool full, bool keep_none) {
    return read_cmc_names(s, full, keep_none, nullptr, nullptr);
}

// Fills two neighbouring slots, the colour in `at` and its names in `at + 1`. The second is left
// as it was when the colour has no names.
void named_cmc_dec(Streams& s, Value* f, std::uint8_t at) {
    std::string name, book;
    f[at].v = read_cmc_names(s, false, false, &name, &book);
    if (!book.empty()) f[at + 1].v = Text(book + "$" + name);
    else if (!name.empty()) f[at + 1].v = Text(name);
}

void named_cmc_enc(WStreams& s, const Value* f, std::uint8_t at) {
    const std::string_view names = f[at + 1].text().view();
    // Older releases have no room for names, so they are dropped there and the plain form is
    // written.
    if (s.release < Release::AC1018 || names.empty()) {
        write_cmc(*s.dat, f[at].integer(), s.release);
        return;
    }
    // The last `false` holds back the zero flag byte, because the byte that announces the names is
    // written here in its place.
    write_cmc(*s.dat, f[at].integer(), s.release, false, false, false);
    // The DXF form is the book's name, "$" and the colour's; a name alone is a colour's.
    const std::size_t cut = names.find('$');
    // "Book$Red" is cut at 4 into the book "Book" and the name "Red" and gives flags 3; "Red"
    // alone has no cut and gives flags 1. The name is then written before the book, as
    // `read_cmc_names` expects.
    const std::string_view book = cut == std::string_view::npos ? std::string_view() : names.substr(0, cut);
    const std::string_view name = cut == std::string_view::npos ? names : names.substr(cut + 1);
    s.dat->RC(static_cast<std::uint8_t>((name.empty() ? 0 : 1) | (book.empty() ? 0 : 2)));
    if (!name.empty()) s.text(name);
    if (!book.empty()) s.text(book);
}

// Does not return. Callers depend on that: `slot_or_throw` would otherwise turn -1 into a huge
// index.
void field_error(std::string_view schema, std::string_view name) {
    throw FieldError("the DWG codec names a field its program lacks: " + std::string(schema) + "." + std::string(name));
}

void record_field_error(const Record& rec, std::string_view name) {
    throw FieldError(fmt::format("the {} record {:X} has no field `{}` (the DWG codec asks for one its program lacks)",
                                 rec.name, rec.common.handle, name));
}

std::size_t slot_or_throw(const Block& block, std::string_view schema, std::string_view name) {
    int at = block.slot_of(name);
    if (at < 0) field_error(schema, name);
    return static_cast<std::size_t>(at);
}

// `root` is indexed without a length, so it must hold a value for each name of `root_block`. The
// "?" stands in for the schema's name, which is not at hand here.
const Value& Streams::field(std::string_view name) const {
    if (!root_block) field_error("?", name);
    return root[slot_or_throw(*root_block, "?", name)];
}

Value& Streams::field_mut(std::string_view name) {
    if (!root_block) field_error("?", name);
    return root[slot_or_throw(*root_block, "?", name)];
}

// Unlike its reading counterpart, this allows for a record cut short: a known field past
// `root_count` reads as an empty value. An unknown name still throws.
const Value& WStreams::field(std::string_view name) const {
    static const Value none;
    if (!root_block) field_error("?", name);
    const std::size_t at = slot_or_throw(*root_block, "?", name);
    return at < root_count ? root[at] : none;
}

// Counterpart of `read_cmc`. `full` forces the long form on any release, and `flags` tells whether
// to close it with the byte that says no names follow.
void write_cmc(BitWriter& w, std::int64_t packed, Release r, bool full, bool keep_none, bool flags) {
    std::int16_t aci = cmc_aci(packed);
    if (!full && r < Release::AC1018) {
        w.BS(static_cast<std::uint16_t>(aci));
        return;
    }
    std::uint32_t word;
    // A true colour takes precedence over the index. Without one the high byte tells the kind: 256
    // (by layer) and 0 (by block) have their own, and index 1 becomes 0xC3000001.
    if (auto rgb = cmc_rgb(packed)) word = 0xC2000000u | *rgb;
    else if (keep_none && aci == cmc_none) word = 0xC8000000u;
    else if (aci == 256) word = 0xC0000000u;
    else if (aci == 0) word = 0xC1000000u;
    else word = 0xC3000000u | static_cast<std::uint8_t>(aci);
    // The short index stays 0 in the long form, as the word after it carries the colour.
    w.BS(0);
    w.BL(word);
    if (flags) w.RC(0);
}

namespace {

const Value none_value{};

// The accessors of `Value`, here where the compiler can inline them.
std::int64_t int_of(const Value& v) {
    // Any other type reads as 0, so an unset field is written as a neutral number and not as an
    // error. A real is not converted either.
    auto p = std::get_if<std::int64_t>(&v.v);
    return p ? *p : 0;
}
// Integers are accepted as well, so a whole number stored in a real field keeps its value.
double real_of(const Value& v) {
    if (auto p = std::get_if<double>(&v.v)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v.v)) return static_cast<double>(*p);
    return 0;
}
Point3 point_of(const Value& v) {
    auto p = std::get_if<Point3>(&v.v);
    return p ? *p : Point3{};
}

// For fields whose neutral value is not the origin, such as an extrusion direction.
Point3 point_or(const Value& v, Point3 fallback) {
    if (auto p = std::get_if<Point3>(&v.v)) return *p;
    return fallback;
}

// A program of one handle: its items are written as `handles` writes them.
bool one_handle(const Block& b, Release r) {
    // The step must also apply to this release; otherwise an item writes nothing, and the shortcut
    // in `encode_block` would add handles that do not belong there.
    return b.steps.size() == 1 && b.steps[0].code == Code::H && applies(b.steps[0], r);
}

}  // namespace

// Writes the values of `in` in the order of the steps. `count` is how many values `in` really has:
// slots at or past it count as empty, so a record without its trailing empty slots can still be
// written.
void encode_block(const Block& block, WStreams& s, const Value* in, std::size_t count) {
    BitWriter& d = *s.dat;
    for (const Step& st : block.steps) {
        if (!applies(st, s.release)) continue;
        // Conditions and hand-written steps do not use `v`, so their slot is not looked up. `in`
        // itself is never indexed past `count`.
        const Value& v = st.code == Code::Custom || st.code == Code::If || st.slot >= count ? none_value : in[st.slot];
        // `rv` is the value a step depends on: a count, a default or a tested field. Inside a list
        // it may belong to the record, which `outer` tells.
        const Value& rv = st.outer ? (st.ref < s.root_count ? s.root[st.ref] : none_value)
                                   : (st.ref < count ? in[st.ref] : none_value);
        // Notes the bit position in the data stream at which each applied step starts, before the
        // step writes anything.
        if (s.trace) s.trace->emplace_back(d.pos(), st.slot < block.names.size() ? block.names[st.slot] : "?");
        switch (st.code) {
            case Code::B: d.B(int_of(v) != 0); break;
            case Code::BB: d.BB(static_cast<unsigned>(int_of(v))); break;
            case Code::B3: d.B3(static_cast<unsigned>(int_of(v))); break;
            case Code::BS: d.BS(static_cast<std::uint16_t>(int_of(v))); break;
            case Code::BL: d.BL(static_cast<std::uint32_t>(int_of(v))); break;
            case Code::BLL: d.BLL(static_cast<std::uint64_t>(int_of(v))); break;
            case Code::BD: d.BD(real_of(v)); break;
            case Code::RC: d.RC(static_cast<std::uint8_t>(int_of(v))); break;
            case Code::RS: d.RS(static_cast<std::uint16_t>(int_of(v))); break;
            case Code::RL: d.RL(static_cast<std::uint32_t>(int_of(v))); break;
            case Code::RD: d.RD(real_of(v)); break;
            case Code::P2RD: d.P2RD(point_of(v)); break;
            case Code::P3RD: d.P3RD(point_of(v)); break;
            case Code::P2BD: d.P2BD(point_of(v)); break;
            case Code::P3BD: d.P3BD(point_of(v)); break;
            // A missing extrusion has to become the Z axis, since a zero vector is no direction.
            case Code::BE: d.BE(point_or(v, {0, 0, 1})); break;
            case Code::BT: d.BT(real_of(v)); break;
            case Code::TV: s.text(v.text()); break;
            // Writes into the data stream itself, where `decode_block` reads such a text, and not
            // by way of `s.text`.
            case Code::TVD: s.text_out->write(d, v.text()); break;
            case Code::TU: d.TU(v.text()); break;
            case Code::H: s.ref(v); break;
            case Code::HD: {
                auto h = std::get_if<HandleRef>(&v.v);
                d.H(h ? *h : HandleRef{}, s.handle);
                break;
            }
            // No count is written: on reading, this step takes handles until the handle stream
            // runs out.
            case Code::Handles: {
                const Items& items = v.items();
                // Items of no values hold no handle: each is the null one.
                s.hdl->handles(items.width ? items.values.data() : &none_value, items.count, items.width, s.handle);
                break;
            }
            case Code::CMC: write_cmc(d, int_of(v), s.release); break;
            case Code::CMCX: write_cmc(d, int_of(v), s.release, true); break;
            // The count has its own slot and was written on its own, so exactly that many bytes
            // must follow. A count of 4 with 2 bytes at hand writes those two and two zeros;
            // surplus bytes are left out.
            case Code::Bytes: {
                std::int64_t n = int_of(rv);
                const auto& b = v.bytes();
                for (std::int64_t i = 0; i < n; ++i)
                    d.RC(static_cast<std::size_t>(i) < b.size() ? b[static_cast<std::size_t>(i)] : 0);
                break;
            }
            // An unset value is written as the default itself and not as 0, so it reads back equal
            // to the field it refers to.
            case Code::DDRef: {
                double fallback = real_of(rv);
                d.DD(std::holds_alternative<std::monostate>(v.v) ? fallback : real_of(v), fallback);
                break;
            }
            case Code::Repeat: {
                // The count was written before: exactly that many items, missing ones neutral.
                std::int64_t n = int_of(rv);
                // The count comes from its own field and need not match the list. With a count of
                // 5 and three items, two neutral ones are added; with a count of 2, the third item
                // is not written.
                const Items& items = v.items();
                // Items of one handle each (a block's entities, up to every entity of a drawing)
                // in one go rather than a step program apiece, missing ones the null handle.
                if (n > 0 && !s.trace && one_handle(*st.sub, s.release)) {
                    const auto want = static_cast<std::size_t>(n);
                    // Items of another width were not laid out by this program, so none of them is
                    // used. The same test guards the general loop below.
                    const std::size_t have =
                        items.width == st.sub->names.size() ? std::min<std::size_t>(want, items.size()) : 0;
                    // `width` is the step from one item's handle to the next in the flat row of
                    // values. The padding call after it has a width of 0 and so stays on the one
                    // empty value.
                    if (have > 0) s.hdl->handles(items.values.data() + st.sub->steps[0].slot, have, items.width, s.handle);
                    s.hdl->handles(&none_value, want - have, 0, s.handle);
                    break;
                }
                std::vector<Value> blank;
                for (std::int64_t i = 0; i < n; ++i) {
                    auto k = static_cast<std::size_t>(i);
                    if (k < items.size() && items.width == st.sub->names.size()) {
                        encode_block(*st.sub, s, items[k].data());
                    } else {
                        // Made at the first missing item and used again for the others.
                        if (blank.empty()) blank.resize(st.sub->names.size());
                        encode_block(*st.sub, s, blank.data());
                    }
                }
                break;
            }
            case Code::If:
                // A condition's block numbers its fields in the same row, so `in` and `count` are
                // passed on unchanged.
                if (test(st, rv)) encode_block(*st.sub, s, in, count);
                break;
            case Code::Custom:
                if (!st.enc) break;
                if (st.slot < count) {
                    st.enc(s, in, st.slot);  // a record holds a hand-written step's slots all or none
                } else {
                    // Slots the record does not hold, as a record holding all of them empty.
                    std::vector<Value> all(s.root_block ? s.root_block->names.size() : 0);
                    // The encoder may index any slot of the record, so it gets a row of full
                    // length, with the held values in front and empty ones behind.
                    std::copy(in, in + std::min(count, all.size()), all.begin());
                    if (st.slot + std::size_t{st.width} <= all.size()) st.enc(s, all.data(), st.slot);
                }
                break;
        }
    }
}

// Returns false when a stored count cannot be true, here or in a nested block. Running out of bits
// returns true with the later slots unset, so a caller has to look at the reader's `ok` as well.
// `out` must have room for each slot of the block.
bool decode_block(const Block& block, Streams& s, Value* out) {
    BitReader& d = *s.dat;
    for (const Step& st : block.steps) {
        if (!applies(st, s.release)) continue;
        Value& v = out[st.slot];
        const Value& rv = st.outer ? s.root[st.ref] : out[st.ref];
        switch (st.code) {
            case Code::B: v.v = std::int64_t{d.B()}; break;
            case Code::BB: v.v = std::int64_t{d.BB()}; break;
            case Code::B3: v.v = std::int64_t{d.B3()}; break;
            // The 16 and 32 bit codes are read as signed: 0xFFFF becomes -1, which the narrowing
            // cast in `encode_block` turns back into 0xFFFF. Single bytes stay 0 to 255.
            case Code::BS: v.v = std::int64_t{static_cast<std::int16_t>(d.BS())}; break;
            case Code::BL: v.v = std::int64_t{static_cast<std::int32_t>(d.BL())}; break;
            case Code::BLL: v.v = static_cast<std::int64_t>(d.BLL()); break;
            case Code::BD: v.v = d.BD(); break;
            case Code::RC: v.v = std::int64_t{d.RC()}; break;
            case Code::RS: v.v = std::int64_t{static_cast<std::int16_t>(d.RS())}; break;
            case Code::RL: v.v = std::int64_t{static_cast<std::int32_t>(d.RL())}; break;
            case Code::RD: v.v = d.RD(); break;
            case Code::P2RD: v.v = d.P2RD(); break;
            case Code::P3RD: v.v = d.P3RD(); break;
            case Code::P2BD: v.v = d.P2BD(); break;
            case Code::P3BD: v.v = d.P3BD(); break;
            case Code::BE: v.v = d.BE(); break;
            case Code::BT: v.v = d.BT(); break;
            case Code::TV: v.v = s.text(); break;
            case Code::TVD: v.v = d.TV(s.unicode()); break;
            case Code::TU: v.v = d.TU(); break;
            case Code::H: v.v = s.ref(); break;
            case Code::HD: v.v = d.H(s.handle); break;
            case Code::Handles: {
                Items items(0, 1, s.memory);
                // Fewer than 8 bits cannot hold another handle and are left as padding. Since this
                // takes the rest of the stream, no step that needs a handle can come after it.
                while (s.hdl->remaining() >= 8 && s.hdl->ok()) {
                    HandleRef h = s.ref();
                    // A handle cut off by the end of the stream is dropped, not stored.
                    if (!s.hdl->ok()) break;
                    items.values.emplace_back().v = h;
                    ++items.count;
                }
                v.v = std::move(items);
                break;
            }
            case Code::CMC: v.v = read_cmc(s); break;
            case Code::CMCX: v.v = read_cmc(s, true); break;
            case Code::Bytes: {
                std::int64_t n = rv.integer();
                // The count comes from the file, so it is measured against the bytes left before
                // anything is allocated for it.
                if (n < 0 || static_cast<std::uint64_t>(n) > d.remaining() / 8) return false;
                v.v = d.bytes(static_cast<std::size_t>(n));
                break;
            }
            case Code::DDRef: v.v = d.DD(rv.real()); break;
            case Code::Repeat: {
                std::int64_t n = rv.integer();
                // Upper bound for the number of items, taking each to need at least one bit in
                // some stream. With 300 bits left a count of 1000 is refused before `Items` is
                // made. The text stream counts only when separate, or its bits would be added
                // twice.
                std::uint64_t room = d.remaining() + s.hdl->remaining() +
                                     (s.str != s.dat ? s.str->remaining() : 0);
                if (n < 0 || static_cast<std::uint64_t>(n) > room) return false;
                Items items(static_cast<std::size_t>(n), st.sub->names.size(), s.memory);
                for (std::size_t i = 0; i < items.count; ++i) {
                    // Items lie one after another in a single row, item `i` starting at `i *
                    // width`.
                    if (!decode_block(*st.sub, s, items.values.data() + i * items.width)) return false;
                    // The list keeps its full count; items after the point where the data ended
                    // stay empty.
                    if (!d.ok()) break;
                }
                v.v = std::move(items);
                break;
            }
            case Code::If:
                if (test(st, rv) && !decode_block(*st.sub, s, out)) return false;
                break;
            case Code::Custom: st.fn(s, out, st.slot); break;
        }
        if (!d.ok()) return true;
    }
    return true;
}

namespace {

// Finds the item block of the list in slot `at`. Conditions are searched because they share the
// slots of `x`; lists are not entered, since the same number means another field there.
const Block* repeat_of(const Block& x, int at) {
    for (const Step& st : x.steps) {
        if (st.code == Code::Repeat && st.slot == at) return st.sub.get();
        if (st.code == Code::If)
            if (const Block* p = repeat_of(*st.sub, at)) return p;
    }
    return nullptr;
}

}  // namespace

// Null both for an unknown field and for one that is not a list.
const Block* item_block(const Block& b, std::string_view field) {
    int at = b.slot_of(field);
    return at < 0 ? nullptr : repeat_of(b, at);
}

// Turns names into slot numbers once, so that hand-written codecs need not look them up for each
// record. The result keeps the order of `paths`.
std::vector<std::size_t> resolve_slots(const Schema& s, std::initializer_list<SlotPath> paths) {
    std::vector<std::size_t> out;
    out.reserve(paths.size());
    for (const SlotPath& p : paths) {
        const Block* b = &s.block;
        // Goes one list deeper per part of the path: "a/b" looks for list `a` in the record, then
        // for `b` in the items of `a`. An empty group stays at the record itself.
        for (std::string_view rest = p.group; b != nullptr && !rest.empty();) {
            const std::size_t cut = rest.find('/');
            const std::string_view group = rest.substr(0, cut);
            b = item_block(*b, group);
            if (b == nullptr) field_error(s.name, group);
            rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        }
        out.push_back(slot_or_throw(*b, s.name, p.field));
    }
    return out;
}

// `Custom` doubles as "none found", which is why a nested result of `Custom` does not end the
// search. When several steps fill the slot, the first one decides.
Code code_of(const Block& b, int slot) {
    for (const Step& st : b.steps) {
        if (st.code == Code::If) {
            Code c = code_of(*st.sub, slot);
            if (c != Code::Custom) return c;
            continue;
        }
        if (st.code != Code::Custom && st.slot == slot) return st.code;
    }
    return Code::Custom;
}

// Keeps what is left of a stream to the bit, so that `write_bits` can put it back. The length is
// taken before the reads change it.
void read_rest(BitReader& r, Value& bytes, Value& bits) {
    const std::uint64_t n = r.remaining();
    std::vector<std::uint8_t> out = r.bytes(static_cast<std::size_t>(n / 8));
    // Odd bits go to the high end of a last byte. Of 13 bits, 8 fill one byte and 5 are shifted
    // left by 3, while `bits` records 13.
    if (unsigned k = static_cast<unsigned>(n % 8)) out.push_back(static_cast<std::uint8_t>(r.bits(k) << (8 - k)));
    bytes.v = std::move(out);
    bits.v = static_cast<std::int64_t>(n);
}

// Reverses `read_rest`: for n = 13 it writes one byte, then the top 5 bits of the next. `p` needs
// n / 8 bytes, rounded up, and no further byte is touched when n is a multiple of 8.
void write_bits(BitWriter& w, const std::uint8_t* p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n / 8; ++i) w.RC(p[i]);
    if (n % 8) w.bits(p[n / 8] >> (8 - n % 8), static_cast<unsigned>(n % 8));
}

// ---- Builder --------------------------------------------------------------------------------

int Builder::slot(std::string_view name) {
    // A repeated name gets its first slot again, so that steps for different releases can fill one
    // field. An empty name gets a new slot each time.
    if (!name.empty()) {
        int at = names_.slot_of(name);
        if (at >= 0) return at;
    }
    names_.names.emplace_back(name);
    return static_cast<int>(names_.names.size() - 1);
}

// Looks in the block's own names first, then in the record's, and the flag tells which. A list
// nested in another list does not see the fields of the middle one: such a name becomes a new slot
// of its own block.
std::pair<std::uint8_t, bool> Builder::ref(std::string_view name) {
    int at = names_.slot_of(name);
    if (at >= 0) return {static_cast<std::uint8_t>(at), false};
    // At the record's level both are the same block, and a second search would find nothing new.
    if (&root_ != &names_) {
        at = root_.slot_of(name);
        if (at >= 0) return {static_cast<std::uint8_t>(at), true};
    }
    return {static_cast<std::uint8_t>(slot(name)), false};
}

// The reference points into the vector of steps and holds only until the next step is added to
// this block.
Step& Builder::add(Code c, std::string_view name, Release min, Release max) {
    Step st;
    st.code = c;
    st.slot = static_cast<std::uint8_t>(slot(name));
    // A step can narrow the releases of the range around it but never widen them.
    st.min = std::max(min, min_);
    st.max = std::min(max, max_);
    b_.steps.push_back(std::move(st));
    return b_.steps.back();
}

Builder& Builder::f(Code c, std::string_view name, Release min, Release max) {
    add(c, name, min, max);
    return *this;
}

Builder& Builder::bytes(std::string_view count, std::string_view name) {
    // The field referred to gets its slot first, so a count not named before still comes ahead of
    // its data.
    auto [at, outer] = ref(count);
    Step& st = add(Code::Bytes, name, Release::AC1015, Release::AC1032);
    st.ref = at;
    st.outer = outer;
    return *this;
}

// The step for `fallback` has to come earlier in the program, as decoding takes the default from
// the slot already filled.
Builder& Builder::dd(std::string_view name, std::string_view fallback) {
    auto [at, outer] = ref(fallback);
    Step& st = add(Code::DDRef, name, Release::AC1015, Release::AC1032);
    st.ref = at;
    st.outer = outer;
    return *this;
}

Builder& Builder::repeat(std::string_view count, std::string_view name,
                         std::function<void(Builder&)> body, Release min, Release max) {
    auto [at, outer] = ref(count);
    Step& st = add(Code::Repeat, name, min, max);
    st.ref = at;
    st.outer = outer;
    st.sub = std::make_shared<Block>();
    // The item block serves as both steps and names, so its slots start at 0; `root_` is passed
    // along so that items can refer to the record's fields. `body` adds steps to that block alone,
    // which keeps `st` valid.
    Builder inner(*st.sub, *st.sub, root_);
    inner.min_ = st.min;
    inner.max_ = st.max;
    body(inner);
    return *this;
}

Builder& Builder::when(std::string_view field, Test t, std::int64_t arg,
                       std::function<void(Builder&)> body, Release min, Release max) {
    auto [at, outer] = ref(field);
    // Built by hand and not through `add`, which would use up a slot: a condition stores no value.
    Step st;
    st.code = Code::If;
    st.ref = at;
    st.outer = outer;
    st.test = t;
    st.arg = arg;
    st.min = std::max(min, min_);
    st.max = std::min(max, max_);
    st.sub = std::make_shared<Block>();
    // Passing on `names_` puts the fields of the condition among those of the enclosing block.
    Builder inner(*st.sub, names_, root_);
    inner.min_ = st.min;
    inner.max_ = st.max;
    body(inner);
    b_.steps.push_back(std::move(st));
    return *this;
}

Builder& Builder::custom(CustomFn fn, std::span<const std::string_view> slots, Release min,
                         Release max) {
    auto first = static_cast<std::uint8_t>(names_.names.size());
    // The slots of an earlier step of the same names in the same order (the same fields in the
    // form of other releases) are filled again; any other reuse is a fault of the program.
    const int again = slots.empty() || slots.front().empty() ? -1 : names_.slot_of(slots.front());
    // The names must be those of the earlier run in the same order, because the function receives
    // just the first slot and counts on from there.
    if (again >= 0) {
        for (std::size_t k = 0; k < slots.size(); ++k)
            if (names_.slot_of(slots[k]) != again + static_cast<int>(k)) throw std::logic_error("custom step reuses a slot");
        first = static_cast<std::uint8_t>(again);
    } else {
        for (auto n : slots) {
            // Checked before each name is appended, which also catches a name given twice in
            // `slots`.
            if (!n.empty() && names_.slot_of(n) >= 0) throw std::logic_error("custom step reuses a slot");
            names_.names.emplace_back(n);
        }
    }
    Step st;
    st.code = Code::Custom;
    st.slot = first;
    st.width = static_cast<std::uint8_t>(slots.size());
    st.fn = fn;
    st.min = std::max(min, min_);
    st.max = std::min(max, max_);
    b_.steps.push_back(std::move(st));
    return *this;
}

Builder& Builder::custom(CustomFn fn, CustomEncFn enc, std::span<const std::string_view> slots,
                         Release min, Release max) {
    custom(fn, slots, min, max);
    // Reaches the step that the other overload has just appended.
    b_.steps.back().enc = enc;
    return *this;
}

// The old limits are put back after `body`, so nested ranges narrow each other and later steps are
// not affected.
Builder& Builder::range(Release min, Release max, std::function<void(Builder&)> body) {
    Release old_min = min_, old_max = max_;
    min_ = std::max(min, min_);
    max_ = std::min(max, max_);
    body(*this);
    min_ = old_min;
    max_ = old_max;
    return *this;
}

// ---- DxfBuilder -----------------------------------------------------------------------------

Emit& DxfBuilder::add(Out out, int code, std::string_view field) {
    Emit e;
    e.out = out;
    e.code = code;
    if (!field.empty()) {
        // Resolved while building, so a misspelt field fails there and not when a drawing is
        // written. The block must already have its names.
        e.slot = block_.slot_of(field);
        if (e.slot < 0) throw std::logic_error("DXF group names an unknown field: " + std::string(field));
    }
    out_.push_back(std::move(e));
    return out_.back();
}

DxfBuilder& DxfBuilder::sub(std::string_view marker) {
    // Group 100 is the subclass marker of DXF.
    add(Out::Marker, 100, {}).text = marker;
    return *this;
}
DxfBuilder& DxfBuilder::g(int code, std::string_view field) {
    add(Out::Plain, code, field);
    return *this;
}
DxfBuilder& DxfBuilder::opt(int code, std::string_view field, double omit_value) {
    Emit& e = add(Out::Plain, code, field);
    e.omit = true;
    e.omit_value = omit_value;
    return *this;
}
DxfBuilder& DxfBuilder::deg(int code, std::string_view field) {
    add(Out::Deg, code, field);
    return *this;
}
DxfBuilder& DxfBuilder::p2(int code, std::string_view field) {
    add(Out::Point2, code, field);
    return *this;
}
DxfBuilder& DxfBuilder::ext(int code, std::string_view field) {
    add(Out::Plain, code, field).omit_extrusion = true;
    return *this;
}
DxfBuilder& DxfBuilder::ref(int code, std::string_view field) {
    add(Out::Ref, code, field);
    return *this;
}
DxfBuilder& DxfBuilder::name(int code, std::string_view field) {
    add(Out::Name, code, field);
    return *this;
}
DxfBuilder& DxfBuilder::lit(int code, std::int64_t value) {
    add(Out::Int, code, {}).value = value;
    return *this;
}
DxfBuilder& DxfBuilder::text(int code, std::string_view value) {
    add(Out::Marker, code, {}).text = value;
    return *this;
}
DxfBuilder& DxfBuilder::loop(std::string_view field, const std::function<void(DxfBuilder&)>& body) {
    // `e` stays valid through `find`. The groups of the body go to a list of their own, so the
    // last entry of `out_` is still this loop when they are attached.
    Emit& e = add(Out::Loop, 0, field);
    // The list's item block: a Repeat with this slot, possibly inside conditions.
    std::function<const Block*(const Block&)> find = [&](const Block& b) -> const Block* {
        for (const Step& st : b.steps) {
            if (st.code == Code::Repeat && st.slot == e.slot) return st.sub.get();
            if (st.code == Code::If)
                if (auto p = find(*st.sub)) return p;
        }
        return nullptr;
    };
    const Block* sub = find(block_);
    if (!sub) throw std::logic_error("DXF loop over a field that is not a list: " + std::string(field));
    std::vector<Emit> inner;
    // Inside the loop, field names are those of the list's items, not of the record.
    DxfBuilder b(inner, *sub);
    body(b);
    out_.back().sub = std::move(inner);
    return *this;
}
DxfBuilder& DxfBuilder::custom(DxfFn fn, DxfInFn parse) {
    Emit& e = add(Out::Custom, 0, {});
    e.fn = fn;
    e.parse = parse;
    return *this;
}
// Affects just the group added last, so it has to follow that group directly.
DxfBuilder& DxfBuilder::since(Release r) {
    out_.back().min = r;
    return *this;
}

const Value& fv(const Record& r, std::string_view name) { return fv_at(r, r.schema ? r.schema->slot(name) : -1); }

// The shared empty value lives as long as the program, so the returned reference stays valid. A
// slot of -1, as for a record without a schema, leads here.
const Value& fv_at(const Record& r, int slot) {
    static const Value none;
    return slot < 0 ? none : field_at(r.fields, static_cast<std::size_t>(slot));
}

namespace {

// How a slot is filled, for `fill_order`: the lowest rank of the steps that fill it.
struct SlotUse {
    // 0 every record of the releases it has; 1 only up to some release (older files); 2 a
    // condition's; 3 both; 4 no step
    int rank = 4;
    bool ref = false;  // a count, a default or a tested field
};

bool to_the_last_release(const Step& st) { return st.max == Release::AC1032; }

// Whether the step reads the slot `ref` names: a count, a default or a tested field.
bool reads_ref(const Step& st) {
    return st.code == Code::Bytes || st.code == Code::DDRef || st.code == Code::Repeat || st.code == Code::If;
}

// `root`: the block's slots are the record's own (the record's block and its conditions).
void note_uses(const Block& b, bool root, bool in_if, std::vector<SlotUse>& use) {
    // Walks conditions as part of the record. List items are walked only for their references
    // outward, as their own slots are numbered separately.
    for (const Step& st : b.steps) {
        if (reads_ref(st) && (st.outer || root) && st.ref < use.size()) use[st.ref].ref = true;
        if (st.code == Code::If) {
            note_uses(*st.sub, root, true, use);
            continue;
        }
        if (st.code == Code::Repeat) note_uses(*st.sub, false, false, use);
        if (!root) continue;
        // A field in a condition that ends before the last release gets 2 + 1 = 3. When several
        // steps fill a slot, the lowest rank stays, so one unconditional step is enough for rank
        // 0.
        const int rank = (in_if ? 2 : 0) + (to_the_last_release(st) ? 0 : 1);
        const std::size_t n = st.code == Code::Custom ? st.width : 1;
        for (std::size_t k = st.slot; k < st.slot + n && k < use.size(); ++k) use[k].rank = std::min(use[k].rank, rank);
    }
}

void renumber(Block& b, bool root, const std::vector<std::uint8_t>& to) {
    for (Step& st : b.steps) {
        if (reads_ref(st) && (st.outer || root)) st.ref = to[st.ref];
        if (root && st.code != Code::If && st.slot < to.size()) st.slot = to[st.slot];
        // A condition still uses the record's numbers; below a list only the outer references are
        // changed.
        if (st.sub) renumber(*st.sub, root && st.code == Code::If, to);
    }
}

// A hand-written step's slots sort as its first-sorting one, so that they stay together.
void keys_together(const Block& b, std::vector<int>& key) {
    for (const Step& st : b.steps) {
        if (st.code == Code::If) keys_together(*st.sub, key);
        if (st.code != Code::Custom || st.width == 0 || st.slot + std::size_t{st.width} > key.size()) continue;
        const auto from = key.begin() + st.slot, to = from + st.width;
        // A run with keys 4, 0 and 5 becomes 0, 0, 0. Equal keys let the stable sort keep
        // neighbours side by side.
        std::fill(from, to, *std::min_element(from, to));
    }
}

// Levelling the keys is not enough when two runs overlap: with runs over slots 0 to 2 and 2 to 3,
// the second may lower slot 2 after the first was levelled. The new numbers are therefore checked.
bool custom_slots_together(const Block& b, const std::vector<std::uint8_t>& to) {
    for (const Step& st : b.steps) {
        if (st.code == Code::If && !custom_slots_together(*st.sub, to)) return false;
        if (st.code != Code::Custom || st.width == 0) continue;
        if (st.slot + std::size_t{st.width} > to.size()) return false;
        for (std::size_t k = 1; k < st.width; ++k)
            if (to[st.slot + k] != to[st.slot] + k) return false;
    }
    return true;
}

// For each slot of a hand-written step, stores the slot just past its run: a run at 4 of width 3
// gives 7 for slots 4, 5 and 6.
void note_held_with(const Block& b, std::vector<std::uint8_t>& with) {
    for (const Step& st : b.steps) {
        if (st.code == Code::If) note_held_with(*st.sub, with);
        if (st.code != Code::Custom || st.slot + std::size_t{st.width} > with.size()) continue;
        for (std::size_t k = st.slot; k < st.slot + std::size_t{st.width}; ++k)
            with[k] = std::max<std::uint8_t>(with[k], static_cast<std::uint8_t>(st.slot + st.width));
    }
}

}  // namespace

// Moves the slots that records most likely fill to the front, so that the empty ones gather at the
// end, where `held_count` can cut them off.
void fill_order(Schema& s) {
    const std::size_t n = s.block.names.size();
    // The new numbers are kept in bytes, hence the limit. A schema with `fixed` entries keeps its
    // order.
    if (n == 0 || n > UINT8_MAX || !s.fixed.empty()) return;
    std::vector<SlotUse> use(n);
    note_uses(s.block, true, false, use);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::vector<int> key(n);
    // Rank 0 gives key 0 and the others 2 to 9; within a rank, slots that other steps refer to
    // come first.
    for (std::size_t i = 0; i < n; ++i) key[i] = use[i].rank == 0 ? 0 : 2 * use[i].rank + (use[i].ref ? 0 : 1);
    keys_together(s.block, key);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
    std::vector<std::uint8_t> to(n);
    // `order` maps new to old and `to` maps old to new. Keys 4, 0, 2 give the order 1, 2, 0 and so
    // `to` = 2, 0, 1.
    for (std::size_t k = 0; k < n; ++k) to[order[k]] = static_cast<std::uint8_t>(k);
    // Leaves before anything in the schema has changed. From here on steps, names and DXF groups
    // all have to move together.
    if (!custom_slots_together(s.block, to)) return;
    renumber(s.block, true, to);
    std::vector<std::string> names(n);
    for (std::size_t i = 0; i < n; ++i) names[to[i]] = std::move(s.block.names[i]);
    s.block.names = std::move(names);
    // Groups inside a loop keep their slots, as those belong to the item block, which is not
    // reordered.
    for (Emit& e : s.dxf)
        if (e.slot >= 0) e.slot = to[static_cast<std::size_t>(e.slot)];
    s.always = 0;
    while (s.always < n && key[order[s.always]] == 0) ++s.always;
    s.held_with.assign(n, 0);
    // By default a slot is held on its own. The runs are added after the renumbering, so they are
    // in terms of the new slots.
    for (std::size_t i = 0; i < n; ++i) s.held_with[i] = static_cast<std::uint8_t>(i + 1);
    note_held_with(s.block, s.held_with);
}

// Tells how many leading values a record has to keep. With `always` at 2, eight values, the last
// filled slot 4 and a hand-written step over 4 to 6, the scan stops at 5 and the result is 7.
std::size_t held_count(const Schema& s, std::span<const Value> f) {
    std::size_t k = f.size();
    if (s.always >= k) return k;
    while (k > s.always && std::holds_alternative<std::monostate>(f[k - 1].v)) --k;
    // Rounds up to the end of a hand-written step, since its function reads all of its slots or
    // none.
    return k > s.always ? std::min<std::size_t>(s.held_with[k - 1], f.size()) : k;
}

}  // namespace brivok_dwg::internal
