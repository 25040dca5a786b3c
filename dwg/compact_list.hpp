// A vector for the many short lists of a decoded document: the operations of a
// `std::pmr::vector` that the codec uses, in 16 bytes rather than 32 (a 32-bit size and
// capacity, and the memory resource kept in the word before the values, or in place of the
// values' address while there is no room), so that a value holding a list is no larger than one
// holding a text.
//
// It follows the memory rules of `std::pmr::vector`: memory comes from the resource given at
// construction and stays with the list; a copy takes the default resource; a move takes the
// memory with it; an assignment keeps the list's own resource. A list of more than 2^32 - 1
// values is refused as a vector refuses one past its largest size, after its resource was asked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace brivok_dwg {

template <class T>
class CompactList {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using allocator_type = std::pmr::polymorphic_allocator<T>;

    CompactList() noexcept : CompactList(std::pmr::get_default_resource()) {}
    explicit CompactList(std::pmr::memory_resource* memory) noexcept : memory_(memory) {}
    CompactList(std::size_t n, std::pmr::memory_resource* memory) : memory_(memory) { resize(n); }
    CompactList(const CompactList& o) : CompactList() { append(o.begin(), o.end()); }
    CompactList(CompactList&& o) noexcept : size_(o.size_), cap_(o.cap_) {
        if (cap_) data_ = o.data_;
        else memory_ = o.memory_;
        o.memory_ = o.memory();
        o.size_ = o.cap_ = 0;
    }
    CompactList& operator=(const CompactList& o) {
        if (this != &o) {
            clear();
            append(o.begin(), o.end());
        }
        return *this;
    }
    CompactList& operator=(CompactList&& o) {
        if (this == &o) return *this;
        if (same_memory(o)) {
            // Taken before the old values go: `o` may be held inside one of them.
            const std::uint32_t size = o.size_, cap = o.cap_;
            T* const data = cap ? o.data_ : nullptr;
            if (cap) o.memory_ = header(data);
            o.size_ = o.cap_ = 0;
            std::pmr::memory_resource* const mine = memory();
            release();
            if (cap) {
                // The room's resource compares equal to the list's own, which it now names.
                header(data) = mine;
                data_ = data;
            }
            size_ = size;
            cap_ = cap;
        } else {
            clear();
            append(std::make_move_iterator(o.begin()), std::make_move_iterator(o.end()));
        }
        return *this;
    }
    ~CompactList() { release(); }

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return cap_; }
    bool empty() const noexcept { return size_ == 0; }
    static constexpr std::size_t max_size() noexcept { return UINT32_MAX; }
    allocator_type get_allocator() const noexcept { return allocator_type(memory()); }

    T* data() noexcept { return cap_ ? data_ : nullptr; }
    const T* data() const noexcept { return cap_ ? data_ : nullptr; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size_; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T& front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    void reserve(std::size_t n) {
        if (n > cap_) reallocate(n);
    }
    void resize(std::size_t n) {
        if (n > cap_) reallocate(grown(n));
        if constexpr (std::is_nothrow_default_constructible_v<T>) {
            // Made through locals: a value's bytes may alias the list's own members, which
            // would otherwise be read and written again at every value.
            if (n > size_) {
                T* const data = data_;
                for (std::size_t i = size_; i < n; ++i) ::new (static_cast<void*>(data + i)) T();
                size_ = static_cast<std::uint32_t>(n);
            }
        } else {
            for (; size_ < n; ++size_) ::new (static_cast<void*>(data_ + size_)) T();
        }
        shrink_to(n);
    }
    // The bytes and alignment of room for `n` values, as `take_room` takes it.
    static constexpr std::size_t room_size(std::size_t n) noexcept { return offset() + n * sizeof(T); }
    static constexpr std::size_t room_align = std::max(alignof(T), alignof(void*));
    // Makes `n` values in `room` (`room_size(n)` bytes at `room_align`), for a list holding no
    // room yet: room its resource handed out with something else, in one allocation, which the
    // resource must take back as if handed out alone (an arena's, that takes nothing back). No
    // room is taken for no values.
    void take_room(void* room, std::size_t n) noexcept(std::is_nothrow_default_constructible_v<T>) {
        if (n == 0) return;
        std::pmr::memory_resource* const memory = this->memory();
        T* const to = reinterpret_cast<T*>(static_cast<char*>(room) + offset());
        ::new (static_cast<void*>(&header(to))) std::pmr::memory_resource*(memory);
        data_ = to;
        cap_ = static_cast<std::uint32_t>(n);
        resize(n);
    }
    void clear() noexcept { shrink_to(0); }
    void pop_back() noexcept { shrink_to(size_ - 1); }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == cap_) {
            // Made before the move, as an argument may be one of the values.
            T v(std::forward<Args>(args)...);
            reallocate(grown(std::size_t{size_} + 1));
            ::new (static_cast<void*>(data_ + size_)) T(std::move(v));
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
        }
        return data_[size_++];
    }
    void push_back(const T& v) { emplace_back(v); }
    void push_back(T&& v) { emplace_back(std::move(v)); }

    // The values of [first, last) before `at`.
    template <class It>
    T* insert(const T* at, It first, It last) {
        const std::size_t place = static_cast<std::size_t>(at - data()), was = size_;
        append(first, last);
        std::rotate(data() + place, data() + was, data() + size_);
        return data() + place;
    }
    T* erase(const T* first, const T* last) {
        T* from = data() + (first - data());
        T* to = data() + (last - data());
        T* end = std::move(to, data() + size_, from);
        shrink_to(static_cast<std::size_t>(end - data()));
        return from;
    }
    T* erase(const T* at) { return erase(at, at + 1); }

private:
    // The room begins with the resource it came from; the values follow, at `offset`.
    static constexpr std::size_t offset() noexcept {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return std::max(sizeof(void*), alignof(T));
    }
    static std::pmr::memory_resource*& header(T* data) noexcept {
        return *reinterpret_cast<std::pmr::memory_resource**>(reinterpret_cast<char*>(data) - offset());
    }
    std::pmr::memory_resource* memory() const noexcept { return cap_ ? header(data_) : memory_; }
    bool same_memory(const CompactList& o) const noexcept {
        std::pmr::memory_resource* const a = memory();
        std::pmr::memory_resource* const b = o.memory();
        return a == b || a->is_equal(*b);
    }
    // A vector's growth: at least twice the size, so that appending one by one stays linear.
    std::size_t grown(std::size_t n) const noexcept {
        return std::max(n, std::min<std::size_t>(2 * std::size_t{size_}, max_size()));
    }
    template <class It>
    void append(It first, It last) {
        const auto n = static_cast<std::size_t>(std::distance(first, last));
        if (size_ + n > cap_) reallocate(grown(size_ + n));
        for (; first != last; ++first, ++size_) ::new (static_cast<void*>(data_ + size_)) T(*first);
    }
    void shrink_to(std::size_t n) noexcept {
        while (size_ > n) data_[--size_].~T();
    }
    void reallocate(std::size_t n) {
        std::pmr::memory_resource* const memory = this->memory();
        if (n > max_size()) {
            // The resource decides first, as it would for a vector short of its largest size: a
            // limited one refuses.
            if (n <= PTRDIFF_MAX / sizeof(T))
                memory->deallocate(memory->allocate(n * sizeof(T), alignof(T)), n * sizeof(T), alignof(T));
            throw std::length_error("list too long");
        }
        constexpr std::size_t align = std::max(alignof(T), alignof(void*));
        void* room = memory->allocate(offset() + n * sizeof(T), align);
        T* to = reinterpret_cast<T*>(static_cast<char*>(room) + offset());
        ::new (static_cast<void*>(&header(to))) std::pmr::memory_resource*(memory);
        for (std::uint32_t i = 0; i < size_; ++i) {
            ::new (static_cast<void*>(to + i)) T(std::move(data_[i]));
            data_[i].~T();
        }
        if (cap_) free_room(data_, cap_);
        data_ = to;
        cap_ = static_cast<std::uint32_t>(n);
    }
    static void free_room(T* data, std::size_t cap) noexcept {
        constexpr std::size_t align = std::max(alignof(T), alignof(void*));
        header(data)->deallocate(reinterpret_cast<char*>(data) - offset(), offset() + cap * sizeof(T), align);
    }
    void release() noexcept {
        clear();
        if (cap_) {
            std::pmr::memory_resource* const memory = header(data_);
            free_room(data_, cap_);
            memory_ = memory;
        }
        cap_ = 0;
    }

    // The values' address while there is room (`cap_` > 0), else the resource the room will come
    // from.
    union {
        T* data_;
        std::pmr::memory_resource* memory_;
    };
    std::uint32_t size_ = 0, cap_ = 0;
};

}  // namespace brivok_dwg
