#include "io/dxf_write/writer.hpp"

#include <algorithm>
#include <cstdint>

#include "base/pages.hpp"
#include "base/parallel.hpp"

#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_raw/keys.hpp"

namespace brivok_io::dxf_write {

namespace gc = brivok_dxf::gc;

std::size_t hex_to(char* buf, std::uint64_t v) noexcept {
    static constexpr char digits[] = "0123456789ABCDEF";
    char tmp[16];
    std::size_t n = 0;
    do {
        tmp[n++] = digits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    for (std::size_t k = 0; k < n; ++k) buf[k] = tmp[n - 1 - k];
    return n;
}

std::string hex(std::uint64_t v) {
    char buf[16];
    return std::string(buf, hex_to(buf, v));
}

const std::string* W::plot_style_handle(std::string_view name) {
    if (!last_style_asked_ || name != last_style_) {
        const auto it = plot_style_handles.find(upper(brivok_dxf::trim(name)));
        last_style_found_ = it != plot_style_handles.end();
        last_style_handle_ = last_style_found_ ? it->second : std::string();
        last_style_.assign(name);
        last_style_asked_ = true;
    }
    return last_style_found_ ? &last_style_handle_ : nullptr;
}

void W::group(std::string_view name, std::int32_t code, std::string_view text) {
    std::string open;
    open.reserve(name.size() + 1);
    open += '{';
    open += name;
    s(gc::kAppGroup, open);
    s(code, text);
    s(gc::kAppGroup, "}");
}

void W::dimval(std::int32_t code, const DimVal& v, bool xdata) {
    switch (v.kind) {
    case DimVal::Kind::Real: f(xdata ? gc::kXdataReal : code, v.real); break;
    case DimVal::Kind::Int: i(xdata ? gc::kXdataInt16 : code, v.integer); break;
    case DimVal::Kind::Text:
        if (xdata) {
            s(gc::kXdataString, v.text);
        } else if (!v.text.empty()) {
            s(code, v.text);
        }
        break;
    case DimVal::Kind::Handle:
        if (xdata) {
            s(gc::kXdataHandle, v.text);
        } else if (v.text != "0") {
            s(code, v.text);
        }
        break;
    }
}

std::string W::h() { return hex(h_value()); }

void W::merge_deferred() {
    if (deferred.empty()) return;
    const std::size_t n = deferred.size();
    // Where each part goes in the joined list, and by how much each stretch of the list moves.
    std::vector<std::size_t> at(n);
    std::size_t total = 0;
    for (std::size_t k = 0; k < n; ++k) {
        at[k] = deferred_pos[k] + total;
        total += deferred[k].size();
    }
    // The seed's record moves by the parts that go in at or before it.
    if (seed_record != SIZE_MAX) {
        std::size_t moved = 0;
        for (std::size_t k = 0; k < n && deferred_pos[k] <= seed_record; ++k) moved += deferred[k].size();
        seed_record += moved;
    }
    const std::size_t old_size = tags.size();
    brivok_base::resize_populated(tags, old_size + total);
    // The stretches after each part, from the last one back, to their places.
    std::size_t end = old_size, shift = total;
    for (std::size_t k = n; k-- > 0;) {
        const std::size_t from = deferred_pos[k];
        std::move_backward(tags.begin() + static_cast<std::ptrdiff_t>(from), tags.begin() + static_cast<std::ptrdiff_t>(end),
                           tags.begin() + static_cast<std::ptrdiff_t>(end + shift));
        end = from;
        shift -= deferred[k].size();
    }
    brivok_base::parallel_tasks(n, [&](std::size_t k) {
        std::move(deferred[k].begin(), deferred[k].end(), tags.begin() + static_cast<std::ptrdiff_t>(at[k]));
        TagList().swap(deferred[k]);
    });
    deferred.clear();
    deferred_pos.clear();
}

std::vector<TagList> W::take_parts() {
    std::vector<TagList> out;
    out.reserve(2 * deferred.size() + 1);
    out.emplace_back();  // the stretch before the first part, the list itself once cut short
    for (std::size_t k = 0; k < deferred.size(); ++k) {
        out.push_back(std::move(deferred[k]));
        const std::size_t from = deferred_pos[k], to = k + 1 < deferred.size() ? deferred_pos[k + 1] : tags.size();
        if (to > from)
            out.emplace_back(std::make_move_iterator(tags.begin() + static_cast<std::ptrdiff_t>(from)),
                             std::make_move_iterator(tags.begin() + static_cast<std::ptrdiff_t>(to)));
    }
    if (!deferred.empty()) tags.resize(deferred_pos.front());
    out.front() = std::move(tags);
    tags.clear();
    deferred.clear();
    deferred_pos.clear();
    return out;
}

namespace {

template <class T, class List, class Parts>
std::vector<std::span<T>> runs_of(List& tags, Parts& deferred, const std::vector<std::size_t>& pos,
                                  std::vector<std::size_t>* parts = nullptr) {
    const std::span<T> all(tags);
    std::vector<std::span<T>> out;
    auto put = [&](std::span<T> run, std::size_t part) {
        out.push_back(run);
        if (parts != nullptr) parts->push_back(part);
    };
    std::size_t from = 0;
    for (std::size_t k = 0; k < deferred.size(); ++k) {
        // The list before the first part is a run even when empty, as the list's tail is.
        if (k == 0 || pos[k] > from) put(all.subspan(from, pos[k] - from), SIZE_MAX);
        from = pos[k];
        put(std::span<T>(deferred[k]), k);
    }
    put(all.subspan(from), SIZE_MAX);
    return out;
}

}  // namespace

std::vector<std::span<const std::uint64_t>> W::record_handle_runs() const {
    const std::span<const std::uint64_t> all(record_handles);
    std::vector<std::span<const std::uint64_t>> out;
    std::size_t from = 0;
    for (const auto& [at, part] : handle_parts) {
        if (at > from) out.push_back(all.subspan(from, at - from));
        from = at;
        if (!part.empty()) out.emplace_back(part);
    }
    if (all.size() > from) out.push_back(all.subspan(from));
    return out;
}

std::vector<std::span<const Tag>> W::runs() const { return runs_of<const Tag>(tags, deferred, deferred_pos); }

std::vector<std::span<Tag>> W::mutable_runs() { return runs_of<Tag>(tags, deferred, deferred_pos); }

std::vector<std::size_t> W::run_parts() const {
    std::vector<std::size_t> parts;
    (void)runs_of<const Tag>(tags, deferred, deferred_pos, &parts);
    return parts;
}

void W::release() {
    std::vector<TagList> lists = std::move(deferred);
    deferred.clear();
    deferred_pos.clear();
    lists.push_back(std::move(tags));
    tags.clear();
    brivok_base::parallel_tasks(lists.size(), [&](std::size_t k) { TagList().swap(lists[k]); });
}

void W::note(std::string_view t) {
    // A text that is no hexadecimal number cannot collide with the handles made here.
    if (auto v = dxf_raw::hex_number(t)) record_handles.push_back(*v);
}

std::optional<std::string> Ctx::style(std::string_view name) const {
    auto it = text_style_handles.find(upper(name));
    if (it == text_style_handles.end()) return std::nullopt;
    return it->second;
}

std::string Ctx::named(const NamedHandles& list, std::string_view name) {
    if (list.empty()) return "0";
    for (const auto& [n, h] : list) {
        if (brivok_doc::tables::same_name(n, name)) return h;
    }
    return list.front().second;
}

std::string table_head(W& w, std::string_view name, std::int64_t count) {
    std::string handle = w.h();
    w.s(gc::kType, "TABLE");
    w.s(gc::kName, name);
    w.s(gc::kHandle, handle);
    w.s(gc::kOwner, "0");
    w.s(gc::kSubclass, "AcDbSymbolTable");
    w.i(70, count);
    return handle;
}

std::string record_head(W& w, std::string_view type, std::string_view owner, std::string_view subclass) {
    std::string handle = w.h();
    w.s(gc::kType, type);
    w.s(type == "DIMSTYLE" ? 105 : 5, handle);
    w.s(gc::kOwner, owner);
    w.s(gc::kSubclass, "AcDbSymbolTableRecord");
    w.s(gc::kSubclass, subclass);
    return handle;
}

bool is_dim_block(std::string_view name) { return name.size() >= 2 && name[0] == '*' && (name[1] == 'D' || name[1] == 'd'); }

}  // namespace brivok_io::dxf_write
