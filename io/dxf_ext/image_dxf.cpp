#include <algorithm>
#include <cmath>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_ext/framing.hpp"
#include "io/dxf_ext/image.hpp"
#include "io/dxf_ext/store_scan.hpp"
#include "io/dxf_ext/text_util.hpp"

namespace brivok_io::dxf_image {

namespace gc = brivok_dxf::gc;

namespace entity = brivok_doc::entity;
using brivok_geom::Vec2;
using Type = entity::EntityKind::Type;

namespace {

using dxf_ext::each_record;
using dxf_ext::fin;
using dxf_ext::trim;
using dxf_ext::upper;

std::string hex(std::uint64_t v) { return brivok_doc::Handle::from_file(v) ? brivok_doc::Handle::from_file(v)->hex() : "0"; }

std::string base_name(const Image& im) {
    std::string_view n = trim(im.name);
    if (!n.empty()) return std::string(n);
    std::string_view p = im.path;
    if (auto cut = p.find_last_of("/\\"); cut != std::string_view::npos) p = p.substr(cut + 1);
    if (auto dot = p.rfind('.'); dot != std::string_view::npos) p = p.substr(0, dot);
    p = trim(p);
    return p.empty() ? std::string("Image") : std::string(p);
}

const Tag* first(Tags tags, std::int32_t code) {
    for (const Tag& t : tags) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

Tags from_marker(Tags tags, std::string_view marker) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == gc::kSubclass && tags[i].value.text() == marker) return tags.subspan(i);
    }
    return tags;
}

}  // namespace

Plan plan(std::span<const entity::Entity* const> entities, const std::function<std::string()>& next_handle) {
    Plan p;
    for (const entity::Entity* e : entities) {
        const Image* im = e == nullptr ? nullptr : e->kind.get_if<Type::Image>();
        if (im == nullptr || p.images.contains(e->handle.value())) continue;
        PlannedDef* def = nullptr;
        for (PlannedDef& d : p.defs) {
            if (d.path == im->path && d.source_name == im->name) {
                def = &d;
                break;
            }
        }
        if (def == nullptr) {
            const std::string base = base_name(*im);
            auto taken = [&](std::string_view n) {
                const std::string u = upper(trim(n));
                return std::any_of(p.defs.begin(), p.defs.end(), [&](const PlannedDef& d) { return upper(d.name) == u; });
            };
            std::string name = base;
            for (std::uint64_t k = 2; taken(name); ++k) name = base + "_" + std::to_string(k);
            PlannedDef d;
            d.handle = next_handle();
            d.name = std::move(name);
            d.source_name = im->name;
            d.path = im->path;
            d.size = im->size;
            d.pixelSize = im->pixelSize;
            d.resolutionUnits = im->resolutionUnits;
            p.defs.push_back(std::move(d));
            def = &p.defs.back();
        }
        std::string reactor = next_handle();
        def->reactors.emplace_back(reactor, e->handle.value());
        p.images.emplace(e->handle.value(), std::pair{def->handle, std::move(reactor)});
    }
    if (!p.defs.empty()) {
        p.dictionary = next_handle();
        p.variables = next_handle();
    }
    return p;
}

TagList objects(const Plan& plan, std::string_view root) {
    TagList o;
    if (plan.defs.empty()) return o;
    auto s = [&](std::int32_t c, std::string_view v) { o.push_back(Tag::text(c, v)); };
    auto i = [&](std::int32_t c, std::int64_t v) { o.push_back(Tag::integer(c, v)); };
    auto f = [&](std::int32_t c, double v) { o.push_back(Tag::real(c, fin(v))); };
    s(gc::kType, "DICTIONARY");
    s(gc::kHandle, plan.dictionary);
    s(gc::kOwner, root);
    s(gc::kSubclass, "AcDbDictionary");
    i(281, 1);
    for (const PlannedDef& d : plan.defs) {
        s(3, d.name);
        s(350, d.handle);
    }
    for (const PlannedDef& d : plan.defs) {
        s(gc::kType, "IMAGEDEF");
        s(gc::kHandle, d.handle);
        s(gc::kAppGroup, "{ACAD_REACTORS");
        s(gc::kOwner, plan.dictionary);
        for (const auto& r : d.reactors) s(gc::kOwner, r.first);
        s(gc::kAppGroup, "}");
        s(gc::kOwner, plan.dictionary);
        s(gc::kSubclass, "AcDbRasterImageDef");
        i(90, 0);
        s(1, d.path);
        f(10, d.size.x);
        f(20, d.size.y);
        f(11, d.pixelSize.x);
        f(21, d.pixelSize.y);
        i(280, 1);
        i(281, d.resolutionUnits);
        for (const auto& [reactor, image] : d.reactors) {
            const std::string h = hex(image);
            s(gc::kType, "IMAGEDEF_REACTOR");
            s(gc::kHandle, reactor);
            s(gc::kOwner, h);
            s(gc::kSubclass, "AcDbRasterImageDefReactor");
            i(90, 2);
            s(gc::kOwner, h);
        }
    }
    s(gc::kType, "RASTERVARIABLES");
    s(gc::kHandle, plan.variables);
    s(gc::kAppGroup, "{ACAD_REACTORS");
    s(gc::kOwner, root);
    s(gc::kAppGroup, "}");
    s(gc::kOwner, root);
    s(gc::kSubclass, "AcDbRasterVariables");
    i(90, 0);
    i(70, 1);
    i(71, 1);
    i(72, 0);
    return o;
}

void fill(brivok_doc::store::EntityStore& store, const std::unordered_map<std::uint64_t, Def>& defs) {
    const std::vector<brivok_doc::Handle> todo = dxf_ext::handles_where(store, [&](const entity::Entity& e) {
        return e.kind.get_if<Type::Image>() != nullptr && defs.contains(e.handle.value());
    });
    for (const brivok_doc::Handle h : todo) {
        const Def& def = defs.at(h.value());
        (void)store.modify(h, [&](entity::Entity& e) {
            Image* im = e.kind.get_if<Type::Image>();
            if (im == nullptr) return;
            im->path = def.path;
            im->name = def.name;
            if (def.pixel_ok) im->pixelSize = def.pixel;
            im->resolutionUnits = def.units;
        });
    }
}

void resolve(std::span<const brivok_dxf::Section> sections, brivok_doc::Drawing& d) {
    std::unordered_map<std::uint64_t, std::string> refs;
    std::unordered_map<std::string, std::string> names;  // entry handle -> entry name
    std::unordered_map<std::string, Def> defs;           // IMAGEDEF handle -> definition
    for (const brivok_dxf::Section& sec : sections) {
        if (sec.name == "BLOCKS" || sec.name == "ENTITIES") {
            each_record(sec.tags, [&](std::string_view type, Tags g) {
                if (type != entity::describe(Type::Image).dxf_name) return;
                const Tag* h5 = first(g, gc::kHandle);
                const Tag* r = first(g, 340);
                const auto h = h5 ? brivok_doc::Handle::parse_hex(h5->str()) : std::nullopt;
                if (h && r) refs[h->value()] = upper(trim(r->str()));
            });
        } else if (sec.name == "OBJECTS") {
            each_record(sec.tags, [&](std::string_view type, Tags g) {
                if (type == "DICTIONARY") {
                    std::optional<std::string> entry;
                    for (const Tag& t : g) {
                        if (t.code == gc::kEntryName) entry = t.str();
                        else if ((t.code == gc::kEntry || t.code == gc::kHardOwner) && entry) {
                            names[upper(trim(t.str()))] = std::move(*entry);
                            entry.reset();
                        }
                    }
                } else if (type == "IMAGEDEF") {
                    const Tag* h5 = first(g, gc::kHandle);
                    if (h5 == nullptr) return;
                    const Tags body = from_marker(g, "AcDbRasterImageDef");
                    Def def;
                    const Tag* w = first(body, 11);
                    const Tag* hgt = first(body, 21);
                    if (w && hgt) {
                        def.pixel = {w->f64(), hgt->f64()};
                        def.pixel_ok = def.pixel.x > 0.0 && def.pixel.y > 0.0;
                    }
                    if (const Tag* u = first(body, 281)) {
                        const std::int64_t v = u->value.as_i64();
                        def.units = v >= 0 && v <= 255 ? static_cast<std::uint8_t>(v) : 0;
                    }
                    if (const Tag* p = first(body, 1)) def.path = p->str();
                    defs[upper(trim(h5->str()))] = std::move(def);
                }
            });
        }
    }
    for (auto& [key, def] : defs) {
        if (auto it = names.find(key); it != names.end()) def.name = it->second;
    }
    std::unordered_map<std::uint64_t, Def> by_image;
    for (const auto& [image, ref] : refs) {
        if (auto it = defs.find(ref); it != defs.end()) by_image.emplace(image, it->second);
    }
    if (by_image.empty()) return;
    fill(d.model, by_image);
    for (auto& l : d.layouts) fill(l.entities, by_image);
    for (auto& [name, b] : d.blocks) {
        if (!b) continue;
        bool mine = false;
        for (const auto& e : b->entities) {
            if (e->kind.get_if<Type::Image>() != nullptr && by_image.contains(e->handle.value())) {
                mine = true;
                break;
            }
        }
        if (!mine) continue;
        fill(brivok_doc::cow::make_mut(b)->entities, by_image);
    }
}

}  // namespace brivok_io::dxf_image
