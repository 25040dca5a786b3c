/*
 * Converts file releases to and from their code and year texts, and keeps the process-wide format
 * hooks. Each setter runs under its own once flag and publishes with a release store; the getters
 * pair that with an acquire load, so they take no lock and give null until an installation has
 * happened.
 */
#include "engine/cmd/kit/file_hooks.hpp"

#include <atomic>
#include <mutex>

#include "base/ascii.hpp"

namespace brivok_engine::cmd::kit {

namespace ascii = brivok_base::ascii;

namespace {

// `io` stays null until `io_storage` is filled, then points at it for good, so a non-null pointer
// implies a complete table.
struct Slots {
    std::once_flag io_once;
    IoHooks io_storage;
    std::atomic<const IoHooks*> io{nullptr};
    std::once_flag write_as_once;
    std::atomic<WriteAsFn> write_as{nullptr};
};

// Built on first call, which the language makes thread-safe, so a setter may run even during
// static initialisation.
Slots& slots() {
    static Slots s;
    return s;
}

}  // namespace

std::string_view release_code(Release r) {
    switch (r) {
        case Release::AC1015: return "AC1015";
        case Release::AC1018: return "AC1018";
        case Release::AC1021: return "AC1021";
        case Release::AC1024: return "AC1024";
        case Release::AC1027: return "AC1027";
        case Release::AC1032: return "AC1032";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "AC1032";
}

std::string_view release_year(Release r) {
    switch (r) {
        case Release::AC1015: return "2000";
        case Release::AC1018: return "2004";
        case Release::AC1021: return "2007";
        case Release::AC1024: return "2010";
        case Release::AC1027: return "2013";
        case Release::AC1032: return "2018";
    }
    return "2018";
}

std::optional<Release> parse_release(std::string_view text) {
    std::string_view t = ascii::trim(text);
    std::string_view year = t;
    // One R is dropped for the year comparison alone: "r2004" becomes "2004" and gives AC1018,
    // while codes are compared with the untouched `t`.
    if (!year.empty() && (year.front() == 'R' || year.front() == 'r')) year.remove_prefix(1);
    for (Release r : kReleases) {
        if (year == release_year(r) || ascii::iequals(t, release_code(r))) return r;
    }
    return std::nullopt;
}

std::optional<Release> release_for_acadver(std::string_view acadver) {
    for (Release r : kReleases) {
        if (acadver == release_code(r)) return r;
    }
    return std::nullopt;
}

void set_io(const IoHooks& hooks) {
    Slots& s = slots();
    std::call_once(s.io_once, [&] {
        // Copy first, publish second: the other order would let a reader see a half-filled table.
        s.io_storage = hooks;
        s.io.store(&s.io_storage, std::memory_order_release);
    });
}

void set_write_as(WriteAsFn writer) {
    Slots& s = slots();
    std::call_once(s.write_as_once, [&] { s.write_as.store(writer, std::memory_order_release); });
}

const IoHooks* io() { return slots().io.load(std::memory_order_acquire); }

WriteAsFn write_as() { return slots().write_as.load(std::memory_order_acquire); }

}  // namespace brivok_engine::cmd::kit
