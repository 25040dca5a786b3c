#include "fonts/subst.hpp"

#include <mutex>

#include "fonts/environment.hpp"

namespace brivok_fonts::subst {

namespace {

struct State {
    std::mutex mutex;
    bool seeded = false;
    std::string fontalt;
    std::string fontfallback;
};

State& state() {
    static State s;
    return s;
}

// Seeds from the process environment on first use, under the lock.
State& seeded_state() {
    State& s = state();
    if (!s.seeded) {
        s.seeded = true;
        const Environment& env = Environment::system();
        s.fontalt = env.get("BRIVOK_FONTALT").value_or("");
        s.fontfallback = env.get("BRIVOK_FONTFALLBACK").value_or("");
    }
    return s;
}

}  // namespace

std::string fontalt() {
    std::lock_guard lock(state().mutex);
    return seeded_state().fontalt;
}

void set_fontalt(std::string name) {
    std::lock_guard lock(state().mutex);
    seeded_state().fontalt = std::move(name);
}

std::string fontfallback() {
    std::lock_guard lock(state().mutex);
    return seeded_state().fontfallback;
}

void set_fontfallback(std::string name) {
    std::lock_guard lock(state().mutex);
    seeded_state().fontfallback = std::move(name);
}

void seed(const Environment& env) {
    std::lock_guard lock(state().mutex);
    State& s = state();
    s.seeded = true;
    s.fontalt = env.get("BRIVOK_FONTALT").value_or("");
    s.fontfallback = env.get("BRIVOK_FONTFALLBACK").value_or("");
}

}  // namespace brivok_fonts::subst
