// The programs of proxies and of records that no other program reads (see proxy.hpp).
//
// A proxy stored by another program (type 498 or 499) opens with its class number, the release
// its bits are in (one word up to R2013, a version and a maintenance number from R2018) and a
// flag telling DWG bits from DXF groups. A record of a class without a program has none of that:
// its data are its class's own bits. Both are kept the same way: the rest of the data stream and
// of the string stream as bits, and the handles up to the end of the handle stream.
//
// Proxy data in DXF form (checked on real R2018 files) open with 498 or 499 and the class number
// (BL each) and the class's C++ name after "cn:" (a text); then each group is its code (BS) and
// its value: texts as texts, points as three BDs, reals as BD, 16-bit integers and flags as BS,
// 32-bit integers as BL, handles in the handle stream; a code 0 ends them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/proxy.hpp"
#include "dwg/internal/registry.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_writer.hpp"

namespace brivok_dwg::internal {

// The file's helpers, and the enumerators it spells bare, in a namespace of its own: compiled
// in one batch with its neighbours, they stay out of the other files' way.
namespace proxy_programs {
namespace {

using brivok_dxf::Tag;
using brivok_dxf::ValueKind;

bool is_handle_code(int c) {
    return (c >= 320 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481 || c == 1005;
}
bool is_point_code(int c) {
    return (c >= 10 && c <= 18) || (c >= 110 && c <= 112) || c == 210 || (c >= 1010 && c <= 1013);
}

// The DXF group of a handle reference by its code: soft and hard pointers and owners.
int handle_group(std::uint8_t code) {
    switch (code) {
        case 2: return 350;
        case 3: return 360;
        case 5: return 340;
        default: return 330;
    }
}
std::uint8_t handle_code_of(int group) {
    if (group >= 350 && group <= 359) return 2;
    if (group >= 360 && group <= 369) return 3;
    if ((group >= 340 && group <= 349) || (group >= 390 && group <= 399) || group == 480 || group == 481) return 5;
    return 4;
}

// Slots of the program, in order.
enum Slot : std::uint8_t {
    ClassId, Version, Maint, Dxf, Data, DataBits, Strings, StringBits, Handles, Groups, ClassName, Stored, SlotCount
};
constexpr std::string_view slot_names[SlotCount] = {"class_id", "version", "maint", "dxf", "data", "data_bits",
                                                    "strings", "string_bits", "handles", "groups", "class_name",
                                                    "stored"};

bool stored_as_proxy(std::uint16_t type) { return type == proxy_entity_type || type == proxy_object_type; }

// ---- Proxy data in DXF form ----------------------------------------------------------------

Value group_value(Streams& s, int code) {
    Value v;
    BitReader& d = *s.dat;
    if (is_handle_code(code)) {
        v.v = s.ref();
        return v;
    }
    switch (brivok_dxf::kind_of(code)) {
        case ValueKind::Text: v.v = s.text(); break;
        case ValueKind::Real:
            if (is_point_code(code)) v.v = d.P3BD();
            else v.v = d.BD();
            break;
        case ValueKind::Int16:
        case ValueKind::Bool: v.v = std::int64_t{static_cast<std::int16_t>(d.BS())}; break;
        case ValueKind::Int32: v.v = std::int64_t{static_cast<std::int32_t>(d.BL())}; break;
        case ValueKind::Int64: v.v = static_cast<std::int64_t>(d.BLL()); break;
        case ValueKind::Binary: {
            std::uint32_t n = d.BL();
            if (n > d.remaining() / 8) {
                d.fail();
                break;
            }
            v.v = d.bytes(n);
            break;
        }
    }
    return v;
}

void put_group_value(WStreams& s, int code, const Value& v) {
    BitWriter& d = *s.dat;
    if (is_handle_code(code)) {
        s.ref(v);
        return;
    }
    switch (brivok_dxf::kind_of(code)) {
        case ValueKind::Text: s.text(v.text()); break;
        case ValueKind::Real:
            if (is_point_code(code)) d.P3BD(v.point());
            else d.BD(v.real());
            break;
        case ValueKind::Int16:
        case ValueKind::Bool: d.BS(static_cast<std::uint16_t>(v.integer())); break;
        case ValueKind::Int32: d.BL(static_cast<std::uint32_t>(v.integer())); break;
        case ValueKind::Int64: d.BLL(static_cast<std::uint64_t>(v.integer())); break;
        case ValueKind::Binary: {
            const auto& b = v.bytes();
            d.BL(static_cast<std::uint32_t>(b.size()));
            d.bytes(b);
            break;
        }
    }
}

// ---- The program -----------------------------------------------------------------------------

void proxy_fields(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    Value* v = f + at;
    bool stored = stored_as_proxy(s.type);
    v[Stored].v = std::int64_t{stored};
    if (stored) {
        v[ClassId].v = std::int64_t{static_cast<std::int32_t>(d.BL())};
        if (s.release >= Release::AC1032) {
            v[Version].v = std::int64_t{d.BL()};
            v[Maint].v = std::int64_t{d.BL()};
        } else {
            std::uint32_t word = d.BL();
            v[Version].v = std::int64_t{word & 0xFFFF};
            v[Maint].v = std::int64_t{word >> 16};
        }
        v[Dxf].v = std::int64_t{d.B()};
    } else {
        v[ClassId].v = std::int64_t{s.type};
        v[Version].v = std::int64_t{dwg_version_of(s.release)};
        v[Maint].v = std::int64_t{0};
        v[Dxf].v = std::int64_t{0};
    }
    if (v[Dxf].integer()) {
        d.BL();  // 498 or 499
        d.BL();  // the class number again
        std::string name = s.text();
        v[ClassName].v = name.starts_with("cn:") ? name.substr(3) : name;
        Items groups(0, 2, s.memory);
        for (;;) {
            if (d.remaining() < 2 || !d.ok()) {
                d.fail();
                break;
            }
            int code = static_cast<std::int16_t>(d.BS());
            if (code == 0) break;
            Value value = group_value(s, code);
            if (!d.ok() || !s.hdl->ok()) break;
            groups.values.emplace_back().v = std::int64_t{code};
            groups.values.push_back(std::move(value));
            ++groups.count;
        }
        v[Groups].v = std::move(groups);
    } else {
        read_rest(d, v[Data], v[DataBits]);
        if (s.str != s.dat) read_rest(*s.str, v[Strings], v[StringBits]);
    }
    Items handles(0, 1, s.memory);
    while (s.hdl->remaining() >= 8 && s.hdl->ok()) {
        HandleRef h = s.ref();
        if (!s.hdl->ok()) break;
        handles.values.emplace_back().v = h;
        ++handles.count;
    }
    v[Handles].v = std::move(handles);
}

void write_kept_bits(BitWriter& w, const Value& bytes, const Value& bits) {
    const auto& b = bytes.bytes();
    write_bits(w, b.data(), std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(bits.integer(), 0)),
                                                    b.size() * 8ull));
}

void proxy_fields_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    const Value* v = f + at;
    bool dxf = v[Dxf].integer() != 0;
    if (stored_as_proxy(s.type)) {
        d.BL(static_cast<std::uint32_t>(v[ClassId].integer()));
        auto version = static_cast<std::uint32_t>(v[Version].integer()), maint = static_cast<std::uint32_t>(v[Maint].integer());
        if (s.release >= Release::AC1032) {
            d.BL(version);
            d.BL(maint);
        } else {
            d.BL((version & 0xFFFF) | maint << 16);
        }
        d.B(dxf);
    }
    if (dxf) {
        d.BL(s.type == proxy_entity_type ? proxy_entity_type : proxy_object_type);
        d.BL(static_cast<std::uint32_t>(v[ClassId].integer()));
        s.text("cn:" + v[ClassName].text());
        for (auto g : v[Groups].items()) {
            auto code = static_cast<int>(g[0].integer());
            if (code == 0) continue;
            d.BS(static_cast<std::uint16_t>(code));
            put_group_value(s, code, g[1]);
        }
        d.BS(0);
    } else {
        write_kept_bits(d, v[Data], v[DataBits]);
        // Strings of a release with a string stream go after the data in one without.
        write_kept_bits(*s.str, v[Strings], v[StringBits]);
    }
    for (auto h : v[Handles].items()) s.ref(h[0]);
}

// ---- DXF -------------------------------------------------------------------------------------

void group_out(DxfOut& w, int code, const Value& v) {
    if (is_handle_code(code)) {
        std::uint64_t h = v.handle();
        if (h && w.written(h)) w.hex(code, h);
        else w.tag(code, "0");
        return;
    }
    if (const auto* p = std::get_if<Point3>(&v.v)) {
        w.point(code, *p);
        return;
    }
    if (const auto* b = std::get_if<std::vector<std::uint8_t>>(&v.v)) {
        w.binary(code, *b);
        return;
    }
    if (std::holds_alternative<std::monostate>(v.v)) {
        w.tag(code, "");
        return;
    }
    w.value(code, v);
}

void proxy_dxf(DxfOut& w, const Record& r) {
    const Value* v = r.fields.data() + static_cast<std::size_t>(r.schema->slot(slot_names[0]));
    const Items& groups = v[Groups].items();
    bool dxf = v[Dxf].integer() != 0;
    if (dxf && r.name != r.schema->name) {
        // Named after its class: its groups as the record's own, after its graphics.
        w.graphics(r);
        for (auto g : groups) group_out(w, static_cast<int>(g[0].integer()), g[1]);
        return;
    }
    const bool newer = w.release() >= Release::AC1021;
    w.tag(100, r.entity ? "AcDbProxyEntity" : "AcDbProxyObject");
    w.tag(90, std::int64_t{r.entity ? proxy_entity_type : proxy_object_type});
    w.tag(91, v[ClassId].integer());
    // A record of a class without a program has its bits in the form of the file's release and
    // maintenance release.
    std::int64_t maint = v[Stored].integer() ? v[Maint].integer() : std::int64_t{w.doc().maintenance};
    auto format = [&] {
        if (w.release() >= Release::AC1032) {
            w.tag(71, v[Version].integer());
            w.tag(97, maint);
        } else {
            w.tag(95, (v[Version].integer() & 0xFFFF) | maint << 16);
        }
        w.tag(70, std::int64_t{dxf});
    };
    if (newer) format();
    w.graphics(r);
    if (dxf) {
        for (auto g : groups) group_out(w, static_cast<int>(g[0].integer()), g[1]);
    } else {
        if (newer && v[StringBits].integer() > 0) {
            w.tag(162, v[StringBits].integer());
            w.binary(311, v[Strings].bytes());
        }
        w.tag(newer ? 161 : 93, v[DataBits].integer());
        w.binary(310, v[Data].bytes());
    }
    for (auto h : v[Handles].items()) {
        const HandleRef* ref = std::get_if<HandleRef>(&h[0].v);
        int code = handle_group(ref ? ref->code : 4);
        if (ref && ref->value && w.written(ref->value)) w.hex(code, ref->value);
        else w.tag(code, "0");
    }
    w.tag(94, std::int64_t{0});
    if (!newer) format();
}

std::vector<std::uint8_t> hex_value(const Tag& t) {
    std::string b = brivok_dxf::hex_bytes(t.str());
    return {b.begin(), b.end()};
}

// The groups of a DXF record as the values of proxy data: points gathered from their three
// groups, handles as references, binary data as bytes.
Items groups_of(std::span<const Tag> tags) {
    Items out(0, 2);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        Value v;
        int code = t.code;
        if (is_handle_code(code)) {
            v.v = HandleRef{handle_code_of(code), DxfIn::hex(&t)};
        } else if (is_point_code(code)) {
            Point3 p{t.f64(), 0, 0};
            if (i + 1 < tags.size() && tags[i + 1].code == code + 10) p.y = tags[++i].f64();
            if (i + 1 < tags.size() && tags[i + 1].code == code + 20) p.z = tags[++i].f64();
            for (double* c : {&p.x, &p.y, &p.z})
                if (!std::isfinite(*c)) *c = 0;
            v.v = p;
        } else {
            switch (brivok_dxf::kind_of(code)) {
                case ValueKind::Text: v.v = t.str(); break;
                case ValueKind::Real: {
                    double x = t.f64();
                    v.v = std::isfinite(x) ? x : 0.0;
                    break;
                }
                case ValueKind::Binary: v.v = hex_value(t); break;
                default: v.v = t.i64(); break;
            }
        }
        out.values.emplace_back().v = std::int64_t{code};
        out.values.push_back(std::move(v));
        ++out.count;
    }
    return out;
}

// The DXF proxy form back into the fields: the groups after the subclass marker, in order; the
// binary groups after a size group belong to what that size counts.
void proxy_in(DxfIn& in) {
    Record& r = in.rec();
    Value* v = r.fields.data() + static_cast<std::size_t>(r.schema->slot(slot_names[0]));
    std::span<const Tag> tags = in.tags;
    if (!tags.empty() && tags[0].code == 100) tags = tags.subspan(1);
    enum class Into { None, Graphics, Data, Strings } into = Into::None;
    std::vector<std::uint8_t> graphics, data, strings;
    Items handles(0, 1);
    v[Version].v = std::int64_t{dwg_version_of(in.release())};
    v[Maint].v = std::int64_t{0};
    v[Dxf].v = std::int64_t{0};
    v[Stored].v = std::int64_t{0};
    std::size_t i = 0;
    for (; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        switch (t.code) {
            case 90: break;
            case 91: v[ClassId].v = t.i64(); break;
            case 95:
                v[Version].v = t.i64() & 0xFFFF;
                v[Maint].v = (t.i64() >> 16) & 0xFFFF;
                break;
            case 71: v[Version].v = t.i64(); break;
            case 97: v[Maint].v = t.i64(); break;
            case 70: v[Dxf].v = std::int64_t{t.i64() != 0}; break;
            case 92: case 160: into = Into::Graphics; break;
            case 93: case 161:
                into = Into::Data;
                v[DataBits].v = t.i64();
                break;
            case 162:
                into = Into::Strings;
                v[StringBits].v = t.i64();
                break;
            case 310: case 311: {
                auto b = hex_value(t);
                auto& to = into == Into::Graphics ? graphics : into == Into::Strings || t.code == 311 ? strings : data;
                to.insert(to.end(), b.begin(), b.end());
                break;
            }
            case 94: break;
            default:
                if (t.code >= 330 && t.code <= 369) {
                    handles.values.emplace_back().v = HandleRef{handle_code_of(t.code), DxfIn::hex(&t)};
                    ++handles.count;
                }
                break;
        }
        // Proxy data in DXF form: every group after the 70 that says so.
        if (t.code == 70 && v[Dxf].integer()) {
            ++i;
            break;
        }
    }
    if (v[Dxf].integer()) v[Groups].v = groups_of(tags.subspan(i));
    v[Data].v = std::move(data);
    v[Strings].v = std::move(strings);
    v[Handles].v = std::move(handles);
    if (r.entity && !graphics.empty()) r.common.graphics = std::move(graphics);
}

}  // namespace
}  // namespace proxy_programs

std::uint16_t dwg_version_of(Release r) {
    switch (r) {
        case Release::AC1015: return 23;
        case Release::AC1018: return 25;
        case Release::AC1021: return 27;
        case Release::AC1024: return 29;
        case Release::AC1027: return 31;
        case Release::AC1032: return 33;
    }
    return 33;
}


bool same_text_form(std::int64_t version, Release target) {
    if (version < dwg_version_of(Release::AC1015) || version > dwg_version_of(Release::AC1032)) return false;
    return (version >= dwg_version_of(Release::AC1021)) == (target >= Release::AC1021);
}

std::uint16_t proxy_write_type(const Record& r, Release release, const std::vector<Class>* classes) {
    using namespace proxy_programs;
    const std::uint16_t own = r.entity ? proxy_entity_type : proxy_object_type;
    const Value* v = r.fields.data() + static_cast<std::size_t>(r.schema->slot(slot_names[0]));
    std::int64_t klass = v[ClassId].integer();
    if (v[Stored].integer() || v[Dxf].integer() || klass <= 0 || klass >= 0x10000 || klass == proxy_entity_type ||
        klass == proxy_object_type)
        return own;
    const std::int64_t version = v[Version].integer();
    if (version == dwg_version_of(release)) return static_cast<std::uint16_t>(klass);
    // Another release: only a class of its own whose every field no program here reads. Its
    // layout is its class's, which carries its own version numbers; a fixed type's or a known
    // class's record kept whole is one whose layout is the release's, and a surface's bits are
    // modeler data of their release.
    if (!classes || klass < 500 || !same_text_form(version, release)) return own;
    auto c = std::find_if(classes->begin(), classes->end(), [&](const Class& x) { return x.number == klass; });
    if (c == classes->end() || c->dxf.empty() || c->entity != r.entity || schema_for_class(c->dxf) ||
        c->dxf.ends_with("SURFACE"))
        return own;
    return static_cast<std::uint16_t>(klass);
}

void name_restored_proxy(Record& r, const Document& doc) {
    using namespace proxy_programs;
    if (!is_proxy(r)) return;
    const Value* v = r.fields.data() + static_cast<std::size_t>(r.schema->slot(slot_names[0]));
    if (!v[Dxf].integer()) return;
    std::int64_t k = v[ClassId].integer() - 500;
    if (k < 0 || static_cast<std::size_t>(k) >= doc.classes.size()) return;
    const Class& c = doc.classes[static_cast<std::size_t>(k)];
    if (c.dxf.empty() || c.entity != r.entity) return;
    r.name = c.dxf;
}

std::string_view kept_type_name(const Record& r, const Document& doc) {
    using namespace proxy_programs;
    if (!is_proxy(r) || r.name != r.schema->name) return r.name;
    const Value* v = r.fields.data() + static_cast<std::size_t>(r.schema->slot(slot_names[0]));
    if (v[Stored].integer() || v[Dxf].integer()) return r.name;
    const std::int64_t id = v[ClassId].integer();
    if (id >= 500) {
        const auto k = static_cast<std::size_t>(id - 500);
        if (k >= doc.classes.size() || doc.classes[k].dxf.empty() || doc.classes[k].entity != r.entity) return r.name;
        const std::string_view dxf = doc.classes[k].dxf;
        // A type whose DXF form this codec writes, or whose record is its modeler data (the
        // surfaces), cannot be written from bits: a reader of that form would take the proxy's
        // groups for its own. Such a record goes as a proxy of its class, as a program that
        // cannot represent a record writes it.
        if (schema_for_class(dxf) || dxf.ends_with("SURFACE")) return r.name;
        return dxf;
    }
    if (id <= 0 || stored_as_proxy(static_cast<std::uint16_t>(id))) return r.name;
    // The same for the fixed types, but for those whose DXF form holds nothing of their own (the
    // end of a polyline's vertices): such a record is what its name says.
    const Schema* own = schema_for_type(static_cast<std::uint16_t>(id));
    return own && own->entity == r.entity && own->block.steps.empty() ? std::string_view(own->name)
                                                                       : std::string_view(r.name);
}

// The proxy program also reads DXF records of types no program knows: their groups become the
// proxy's data in DXF form (see `DxfIn` users in dxf_in.cpp).
void set_foreign_groups(Record& r, std::string_view type, std::span<const brivok_dxf::Tag> tags) {
    using namespace proxy_programs;
    Value* v = r.fields.data() + static_cast<std::size_t>(r.schema->slot(slot_names[0]));
    v[Dxf].v = std::int64_t{1};
    v[Stored].v = std::int64_t{1};
    v[ClassName].v = std::string(type);
    v[Groups].v = groups_of(tags);
    v[Handles].v = Items(0, 1);
}

const Schema& proxy_schema(bool entity) {
    const Schema* s = schema_for_type(entity ? proxy_entity_type : proxy_object_type);
    return *s;
}

void define_proxies(Registry& r) {
    using namespace proxy_programs;
    for (bool entity : {true, false}) {
        Schema& s = r.define(entity ? "ACAD_PROXY_ENTITY" : "ACAD_PROXY_OBJECT",
                             entity ? proxy_entity_type : proxy_object_type, entity);
        Builder b(s.block);
        b.custom(proxy_fields, proxy_fields_enc, slot_names);
        DxfBuilder(s).custom(proxy_dxf, proxy_in);
    }
}

}  // namespace brivok_dwg::internal
