/*
 * Gives the document's values their lenient reads, its repeated groups their indexing, and its
 * record names their single shared copies. A read that asks a value for a kind it does not hold
 * gets zero or a shared empty object, not an exception, so callers need no check of the kind
 * first. Names go through a per-thread map and then a locked, process-wide set, which lets
 * equality compare pointers alone.
 */
#include "dwg/document.hpp"

#include <mutex>
#include <ostream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace brivok_dwg {

namespace {
// The accessors below return references, so what they give for a value of another kind must
// outlive the call.
const Text empty_text;
const Items empty_items;
const std::vector<std::uint8_t> empty_bytes;
}  // namespace

std::int64_t Value::integer() const {
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    return 0;
}

// An integer 3 reads as 3.0 here, but `integer` does not convert back: a real 2.5 gives 0 there.
double Value::real() const {
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    return 0;
}

Point3 Value::point() const {
    if (auto p = std::get_if<Point3>(&v)) return *p;
    return {};
}

const Text& Value::text() const {
    if (auto p = std::get_if<Text>(&v)) return *p;
    return empty_text;
}

std::uint64_t Value::handle() const {
    if (auto p = std::get_if<HandleRef>(&v)) return p->value;
    return 0;
}

const Items& Value::items() const {
    if (auto p = std::get_if<Items>(&v)) return *p;
    return empty_items;
}

const std::vector<std::uint8_t>& Value::bytes() const {
    if (auto p = std::get_if<std::vector<std::uint8_t>>(&v)) return *p;
    return empty_bytes;
}

Items::Items(std::size_t n, std::size_t w, std::pmr::memory_resource* memory)
    : values(n * w, memory), width(static_cast<std::uint32_t>(w)), count(static_cast<std::uint32_t>(n)) {
    // The values' list refuses more than it holds; a count without values is refused here.
    constexpr std::size_t most = CompactList<Value>::max_size();
    // With n = 2^32 and w = 0 the product is 0, so the list accepts it, while `count` has been cut
    // to 0.
    if (n > most || w > most) throw std::length_error("list too long");
}

std::span<const Value> Items::operator[](std::size_t i) const {
    // With a width of 3, item 2 is values[6, 9). `i` must be below `count`, as nothing checks it.
    return std::span<const Value>(values).subspan(i * width, width);
}

std::span<Value> Items::operator[](std::size_t i) { return std::span<Value>(values).subspan(i * width, width); }

const std::string& RecordName::none() noexcept {
    static const std::string text;
    return text;
}

namespace {
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
}  // namespace

const std::string& RecordName::kept(std::string_view s) {
    // Default-made names point at `none` too, so empty names compare equal by pointer.
    if (s.empty()) return none();
    // Each thread remembers the names it has met, so that the many records of a read find
    // theirs without the lock.
    thread_local std::unordered_map<std::string_view, const std::string*, NameHash> met;
    if (auto it = met.find(s); it != met.end()) return *it->second;
    // Never freed: records of any document, on any thread, may point at them.
    static std::mutex mutex;
    static auto* all = new std::unordered_set<std::string, NameHash, std::equal_to<>>();
    const std::string* at;
    {
        std::lock_guard lock(mutex);
        auto it = all->find(s);
        if (it == all->end()) it = all->emplace(s).first;
        // Stays valid as the set grows: rehashing an `unordered_set` does not move its elements.
        at = &*it;
    }
    // The key views the kept text, not `s`, whose bytes may be gone after the call.
    met.emplace(std::string_view(*at), at);
    return *at;
}

std::ostream& operator<<(std::ostream& out, const RecordName& n) { return out << *n.s_; }

std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.view(); }

const Value* Header::find(std::string_view name) const {
    for (const auto& h : vars)
        if (h.name == name) return &h.value;
    return nullptr;
}

}  // namespace brivok_dwg
