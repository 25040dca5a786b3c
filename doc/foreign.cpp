#include "doc/foreign.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <span>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_doc {

std::string identity_name(std::string_view name) {
    return brivok_base::ascii::upper(brivok_base::utf8::trim_white_space(name));
}

namespace {
constexpr std::string_view kScaleListTable = "NOD/ACAD_SCALELIST";
constexpr std::string_view kListedScale = "SCALE ";
}  // namespace

Identity listed_scale_identity(std::string_view scale_name) {
    return Identity(std::string(kScaleListTable), std::string(kListedScale) + identity_name(scale_name));
}

std::optional<std::string_view> listed_scale_name(const Identity& id) {
    if (id.first != kScaleListTable || !id.second.starts_with(kListedScale)) return std::nullopt;
    return std::string_view(id.second).substr(kListedScale.size());
}

void put_named_key(std::string& k, const Identity& id) {
    k += 'N';
    k += kKeySep;
    k += id.first;
    k += kKeySep;
    k += id.second;
}

std::optional<Identity> named_identity(std::string_view key) {
    if (key.size() < 2 || key[0] != 'N' || key[1] != kKeySep) return std::nullopt;
    const std::string_view rest = key.substr(2);
    const std::size_t sep = rest.find(kKeySep);
    if (sep == std::string_view::npos) return std::nullopt;
    return Identity{std::string(rest.substr(0, sep)), std::string(rest.substr(sep + 1))};
}

bool xdata_names_handles(const std::vector<entity::RawTag>& xdata) {
    return std::any_of(xdata.begin(), xdata.end(), [](const entity::RawTag& t) { return t.code == kXdataHandleCode; });
}

bool groups_name_handles(const std::vector<entity::RawTag>& groups) {
    return std::any_of(groups.begin(), groups.end(), [](const entity::RawTag& t) { return t.code == kMaterialHandleCode; });
}

namespace {

// Where the named key `named` stands in `key` (the key itself or that of a record below it):
// after the owners' marks, and followed by nothing or a separator; npos where it does not.
std::size_t named_part(std::string_view key, std::string_view named) {
    std::size_t at = 0;
    while (at + 1 < key.size() && key[at] == 'O' && key[at + 1] == kKeySep) at += 2;
    const std::string_view rest = key.substr(at);
    if (!rest.starts_with(named)) return std::string_view::npos;
    if (rest.size() > named.size() && rest[named.size()] != kKeySep) return std::string_view::npos;
    return at;
}

// The named key a key begins with after the owners' marks (that of the record itself, or of the
// named record it lies below): up to the separator after the name, or the whole rest.
std::string_view named_root(std::string_view key) {
    while (key.size() > 1 && key[0] == 'O' && key[1] == kKeySep) key.remove_prefix(2);
    std::size_t end = 0;
    for (int field = 0; field < 3 && end != std::string_view::npos; ++field) end = key.find(kKeySep, field == 0 ? 0 : end + 1);
    return key.substr(0, end);
}

std::set<std::string, std::less<>> named_keys(std::span<const Identity> ids) {
    std::set<std::string, std::less<>> keys;
    for (const Identity& id : ids) {
        std::string key;
        put_named_key(key, id);
        keys.insert(std::move(key));
    }
    return keys;
}

constexpr std::int32_t kXdataLayerCode = 1003, kXdataStringCode = 1000;
constexpr std::int32_t kXdataAppCode = 1001;
constexpr std::int32_t kOwnerCode = 330;
constexpr std::int32_t kFirstOwningCode = 350;

}  // namespace

bool xdata_names_layer(const std::vector<entity::RawTag>& xdata, std::string_view layer) {
    const std::string wanted = identity_name(layer);
    return std::any_of(xdata.begin(), xdata.end(),
                       [&](const entity::RawTag& t) { return t.code == kXdataLayerCode && identity_name(t.value) == wanted; });
}

namespace {

// Each group of the code whose text is `from` (compared as identities are) becomes `to`.
bool rename_xdata_texts(std::vector<entity::RawTag>& xdata, std::int32_t code, std::string_view from, std::string_view to) {
    const std::string wanted = identity_name(from);
    bool changed = false;
    for (auto& t : xdata) {
        if (t.code != code || identity_name(t.value) != wanted) continue;
        t.value = std::string(to);
        changed = true;
    }
    return changed;
}

}  // namespace

bool rename_xdata_layer(std::vector<entity::RawTag>& xdata, std::string_view from, std::string_view to) {
    return rename_xdata_texts(xdata, kXdataLayerCode, from, to);
}

namespace {

constexpr std::int32_t kXdataWorldPos = 1011, kXdataDisplacement = 1012, kXdataDirection = 1013,
                       kXdataDistance = 1041, kXdataScale = 1042;

std::optional<double> xdata_real(const entity::RawTag& t) {
    double v = 0.0;
    const char* end = t.value.data() + t.value.size();
    const char* first = t.value.data();
    while (first != end && (*first == ' ' || *first == '\t')) ++first;
    auto [ptr, ec] = std::from_chars(first, end, v);
    if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string xdata_text(double v) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

}  // namespace

bool xdata_follows_transform(const std::vector<entity::RawTag>& xdata) {
    return std::any_of(xdata.begin(), xdata.end(), [](const entity::RawTag& t) {
        return t.code == kXdataWorldPos || t.code == kXdataDisplacement || t.code == kXdataDirection ||
               t.code == kXdataDistance || t.code == kXdataScale;
    });
}

bool transform_xdata(std::vector<entity::RawTag>& xdata, const brivok_geom::Mat3& m) {
    const double s = std::sqrt(std::abs(m.det()));
    bool changed = false;
    for (std::size_t i = 0; i < xdata.size(); ++i) {
        entity::RawTag& t = xdata[i];
        if (t.code == kXdataDistance || t.code == kXdataScale) {
            if (auto v = xdata_real(t)) {
                t.value = xdata_text(*v * s);
                changed = true;
            }
            continue;
        }
        if (t.code != kXdataWorldPos && t.code != kXdataDisplacement && t.code != kXdataDirection) continue;
        // Its y is the group of the code 10 above, directly after it; a point without one is left.
        if (i + 1 >= xdata.size() || xdata[i + 1].code != t.code + 10) continue;
        const auto x = xdata_real(t), y = xdata_real(xdata[i + 1]);
        if (!x || !y) continue;
        brivok_geom::Vec2 p{*x, *y};
        if (t.code == kXdataWorldPos) {
            p = m.apply(p);
        } else {
            p = m.apply_vector(p);
            // A direction stays a unit vector; its z is left as it is.
            if (t.code == kXdataDirection) {
                const double len = std::hypot(p.x, p.y), was = std::hypot(*x, *y);
                if (len > 0.0 && was > 0.0) p = {p.x * was / len, p.y * was / len};
            }
        }
        t.value = xdata_text(p.x);
        xdata[i + 1].value = xdata_text(p.y);
        changed = true;
        ++i;
    }
    return changed;
}

bool Foreign::unchanged(const entity::Entity& e) const {
    const auto it = as_read.find(e.handle);
    return it != as_read.end() && it->second != nullptr && (it->second.get() == &e || *it->second == e);
}

bool Foreign::names_layer(std::string_view layer) const {
    const auto names = [&](const auto& entry) { return xdata_names_layer(entry.second.xdata, layer); };
    return std::any_of(by_handle.begin(), by_handle.end(), names) || std::any_of(by_name.begin(), by_name.end(), names);
}

void Foreign::rename_layer_refs(std::string_view from, std::string_view to) {
    // Copies: `from` may be the text of a kept group renamed here.
    const std::string old_name(from), new_name(to);
    for (auto& [h, x] : by_handle) rename_xdata_layer(x.xdata, old_name, new_name);
    for (auto& [id, x] : by_name) rename_xdata_layer(x.xdata, old_name, new_name);
}

std::vector<std::string> Foreign::named_in_kept_data(std::string_view table) const {
    std::vector<std::string> out;
    if (refs.empty()) return out;
    for (const auto& [h, x] : by_handle) {
        for (const entity::RawTag& t : x.xdata) {
            if (t.code != kXdataHandleCode) continue;
            const auto v = Handle::parse_hex(t.value);
            if (!v) continue;
            const auto it = refs.find(*v);
            if (it != refs.end() && it->second.first == table) out.push_back(it->second.second);
        }
    }
    for (const ForeignObject& o : objects) {
        for (std::string& n : names_in(o.tags, table)) out.push_back(std::move(n));
    }
    return out;
}

std::vector<std::string> Foreign::names_in(std::span<const entity::RawTag> groups, std::string_view table) const {
    std::vector<std::string> out;
    if (refs.empty()) return out;
    // The record's pointers, such as a section view style's linetype; not the pointers back to
    // its owner and reactors (330) nor those to what it owns (350 to 369).
    for (const entity::RawTag& t : groups) {
        if (!((t.code > kOwnerCode && t.code < kFirstOwningCode) || t.code == kXdataHandleCode)) continue;
        const auto v = Handle::parse_hex(t.value);
        if (!v) continue;
        const auto it = refs.find(*v);
        if (it != refs.end() && it->second.first == table) out.push_back(it->second.second);
    }
    return out;
}

bool Foreign::keeps(std::string_view table, std::string_view name) const {
    const Identity id{std::string(table), identity_name(name)};
    if (by_name.contains(id)) return true;
    if (std::any_of(refs.begin(), refs.end(), [&](const auto& r) { return r.second == id; })) return true;
    std::string named;
    put_named_key(named, id);
    return std::any_of(handles.begin(), handles.end(),
                       [&](const auto& h) { return named_part(h.first, named) != std::string_view::npos; });
}

void Foreign::forget(std::string_view table, std::string_view name) {
    const Identity id{std::string(table), identity_name(name)};
    forget(std::span<const Identity>(&id, 1));
}

bool Foreign::keeps_any(std::span<const Identity> ids) const {
    if (ids.empty()) return false;
    const std::set<Identity> wanted(ids.begin(), ids.end());
    if (std::any_of(by_name.begin(), by_name.end(), [&](const auto& x) { return wanted.contains(x.first); })) return true;
    if (std::any_of(refs.begin(), refs.end(), [&](const auto& r) { return wanted.contains(r.second); })) return true;
    const auto keys = named_keys(ids);
    return std::any_of(handles.begin(), handles.end(), [&](const auto& h) { return keys.contains(named_root(h.first)); });
}

void Foreign::forget(std::span<const Identity> gone) {
    if (gone.empty()) return;
    const std::set<Identity> ids(gone.begin(), gone.end());
    std::erase_if(by_name, [&](const auto& x) { return ids.contains(x.first); });
    std::erase_if(refs, [&](const auto& r) { return ids.contains(r.second); });
    const auto keys = named_keys(gone);
    std::erase_if(handles, [&](const auto& h) { return keys.contains(named_root(h.first)); });
}

namespace {

bool opens_xdata_app(const entity::RawTag& t, std::string_view app) {
    return t.code == kXdataAppCode && brivok_base::ascii::iequals(brivok_base::utf8::trim_white_space(t.value), app);
}

}  // namespace

bool Foreign::keeps_app(std::string_view table, std::string_view name, std::string_view app) const {
    const auto it = by_name.find(Identity{std::string(table), identity_name(name)});
    return it != by_name.end() &&
           std::any_of(it->second.xdata.begin(), it->second.xdata.end(), [&](const auto& t) { return opens_xdata_app(t, app); });
}

bool Foreign::forget_app(std::string_view table, std::string_view name, std::string_view app) {
    const auto it = by_name.find(Identity{std::string(table), identity_name(name)});
    if (it == by_name.end()) return false;
    std::vector<entity::RawTag>& xdata = it->second.xdata;
    const std::size_t was = xdata.size();
    bool in_app = false;
    std::erase_if(xdata, [&](const entity::RawTag& t) {
        if (t.code == kXdataAppCode) in_app = opens_xdata_app(t, app);
        return in_app;
    });
    if (xdata.size() == was) return false;
    if (it->second.empty()) by_name.erase(it);
    return true;
}

void Foreign::rename(std::string_view table, std::string_view from, std::string_view to) {
    const Identity old_id{std::string(table), identity_name(from)};
    const Identity new_id{std::string(table), identity_name(to)};
    if (old_id == new_id) return;
    if (auto node = by_name.extract(old_id)) {
        // The record's own data that names it by its old name (a block's kept original name, by
        // which other readers know the block) names it by the new one.
        rename_xdata_texts(node.mapped().xdata, kXdataStringCode, from, to);
        by_name.insert_or_assign(new_id, std::move(node.mapped()));
    }
    for (auto& [h, id] : refs)
        if (id == old_id) id = new_id;
    std::string old_key, new_key;
    put_named_key(old_key, old_id);
    put_named_key(new_key, new_id);
    // Keys left by a record of the new name that is gone give way to the renamed record's.
    std::erase_if(handles, [&](const auto& h) { return named_part(h.first, new_key) != std::string_view::npos; });
    bool moved = false;
    for (auto& [key, h] : handles) {
        const std::size_t at = named_part(key, old_key);
        if (at == std::string_view::npos) continue;
        key.replace(at, old_key.size(), new_key);
        moved = true;
    }
    if (!moved) return;
    // Kept sorted by key.
    std::sort(handles.begin(), handles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace brivok_doc
