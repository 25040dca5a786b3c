#include "io/dxf_write/writer.hpp"

#include <algorithm>

#include "base/pages.hpp"
#include "base/parallel.hpp"

#include "doc/tables/name.hpp"

namespace brivok_io::dxf_write {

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

void W::group(std::string_view name, std::int32_t code, std::string_view text) {
    std::string open;
    open.reserve(name.size() + 1);
    open += '{';
    open += name;
    s(102, open);
    s(code, text);
    s(102, "}");
}

void W::dimval(std::int32_t code, const DimVal& v, bool xdata) {
    switch (v.kind) {
    case DimVal::Kind::Real: f(xdata ? 1040 : code, v.real); break;
    case DimVal::Kind::Int: i(xdata ? 1070 : code, v.integer); break;
    case DimVal::Kind::Text:
        if (xdata) {
            s(1000, v.text);
        } else if (!v.text.empty()) {
            s(code, v.text);
        }
        break;
    case DimVal::Kind::Handle:
        if (xdata) {
            s(1005, v.text);
        } else if (v.text != "0") {
            s(code, v.text);
        }
        break;
    }
}

std::string W::h() { return hex(h_value()); }

void W::merge_deferred() {
    if (deferred.empty()) return;
    std::size_t total = 0;
    for (const TagList& part : deferred) total += part.size();
    const std::size_t tail = tags.size() - deferred_at;
    tags.reserve(tags.size() + total);
    brivok_base::populate_pages(tags.data() + tags.size(), total * sizeof(Tag));
    tags.resize(tags.size() + total);
    std::move_backward(tags.begin() + static_cast<std::ptrdiff_t>(deferred_at),
                       tags.begin() + static_cast<std::ptrdiff_t>(deferred_at + tail), tags.end());
    std::vector<std::size_t> at(deferred.size());
    std::size_t next = deferred_at;
    for (std::size_t k = 0; k < deferred.size(); ++k) {
        at[k] = next;
        next += deferred[k].size();
    }
    brivok_base::parallel_tasks(deferred.size(), [&](std::size_t k) {
        std::move(deferred[k].begin(), deferred[k].end(), tags.begin() + static_cast<std::ptrdiff_t>(at[k]));
        TagList().swap(deferred[k]);
    });
    if (seed_record != SIZE_MAX && seed_record >= deferred_at) seed_record += total;
    deferred.clear();
}

namespace {

template <class T, class List, class Parts>
std::vector<std::span<T>> runs_of(List& tags, Parts& deferred, std::size_t deferred_at) {
    const std::span<T> all(tags);
    std::vector<std::span<T>> out{all.first(deferred.empty() ? all.size() : deferred_at)};
    if (deferred.empty()) return out;
    for (auto& part : deferred) out.emplace_back(part);
    out.push_back(all.subspan(deferred_at));
    return out;
}

}  // namespace

std::vector<std::span<const Tag>> W::runs() const { return runs_of<const Tag>(tags, deferred, deferred_at); }

std::vector<std::span<Tag>> W::mutable_runs() { return runs_of<Tag>(tags, deferred, deferred_at); }

void W::release() {
    std::vector<TagList> lists = std::move(deferred);
    deferred.clear();
    lists.push_back(std::move(tags));
    tags.clear();
    brivok_base::parallel_tasks(lists.size(), [&](std::size_t k) { TagList().swap(lists[k]); });
}

void W::note(std::string_view t) {
    if (t.empty() || t.size() > 16) return;
    std::uint64_t v = 0;
    for (char c : t) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else return;  // no hexadecimal number: it cannot collide with the handles made here
        v = v << 4 | d;
    }
    record_handles.push_back(v);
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
    w.s(0, "TABLE");
    w.s(2, name);
    w.s(5, handle);
    w.s(330, "0");
    w.s(100, "AcDbSymbolTable");
    w.i(70, count);
    return handle;
}

std::string record_head(W& w, std::string_view type, std::string_view owner, std::string_view subclass) {
    std::string handle = w.h();
    w.s(0, type);
    w.s(type == "DIMSTYLE" ? 105 : 5, handle);
    w.s(330, owner);
    w.s(100, "AcDbSymbolTableRecord");
    w.s(100, subclass);
    return handle;
}

bool is_dim_block(std::string_view name) { return name.size() >= 2 && name[0] == '*' && (name[1] == 'D' || name[1] == 'd'); }

}  // namespace brivok_io::dxf_write
