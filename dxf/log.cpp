#include "dxf/log.hpp"

#include <atomic>

namespace brivok_dxf::log {

namespace {
std::atomic<Sink> installed{nullptr};
}

Sink set_sink(Sink sink) noexcept { return installed.exchange(sink); }

void write(Level level, std::string_view target, std::string_view message) {
    if (Sink s = installed.load(std::memory_order_acquire)) s(level, target, message);
}

}  // namespace brivok_dxf::log
