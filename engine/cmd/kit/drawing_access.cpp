#include "engine/cmd/kit/drawing_access.hpp"

#include <cstring>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/name.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

std::expected<DrawingAccess, EngineError> DrawingAccess::of(Session& session) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return DrawingAccess(**doc);
}

const brivok_doc::Drawing& DrawingAccess::read() const { return *doc_->current; }

brivok_doc::Drawing& DrawingAccess::write() {
    if (written_ == nullptr) written_ = brivok_doc::cow::make_mut(doc_->current);
    return *written_;
}

namespace {

// The name with A-Z folded to a-z, eight bytes at a time, hashed: names that match ignoring ASCII
// case hash alike. A byte with its top bit set (UTF-8) is never folded.
std::uint64_t folded_hash(std::string_view name) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kTops = 0x8080808080808080ull;
    auto fold = [](std::uint64_t w) {
        const std::uint64_t low = w & ~kTops;
        const std::uint64_t from_a = low + (0x80 - 'A') * kOnes;      // top bit: byte >= 'A'
        const std::uint64_t past_z = low + (0x80 - 'Z' - 1) * kOnes;  // top bit: byte > 'Z'
        const std::uint64_t upper = (from_a ^ past_z) & ~w & kTops;
        return w | (upper >> 2);
    };
    auto mix = [](std::uint64_t h) {
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    };
    std::uint64_t h = mix(name.size() + 1);
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, name.data() + i, 8);
        h = mix(h ^ fold(w));
    }
    if (i < name.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, name.data() + i, name.size() - i);
        h = mix(h ^ fold(w));
    }
    return h;
}

}  // namespace

LayerIndex::LayerIndex(const brivok_doc::Drawing& drawing)
    : layers_(drawing.layers.data()), count_(drawing.layers.size()) {
    std::size_t size = 16;
    while (size < 2 * count_) size *= 2;
    slots_.resize(size);
    mask_ = size - 1;
    for (std::size_t place = 0; place < count_; ++place) {
        any_locked_ = any_locked_ || layers_[place].locked;
        any_off_or_frozen_ = any_off_or_frozen_ || !layers_[place].on || layers_[place].frozen;
        const std::string& name = layers_[place].name;
        const std::uint64_t h = folded_hash(name);
        std::size_t at = h & mask_;
        bool taken = false;
        while (slots_[at].place != 0) {
            // A later layer of a name already met is never found, as in a search from the front.
            const Slot& s = slots_[at];
            if (s.hash == static_cast<std::uint32_t>(h >> 32) &&
                brivok_doc::tables::same_name(layers_[s.place - 1].name, name)) {
                taken = true;
                break;
            }
            at = (at + 1) & mask_;
        }
        if (!taken) slots_[at] = {static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(place + 1)};
    }
}

const brivok_doc::tables::Layer* LayerIndex::find(std::string_view name) const {
    const std::uint64_t h = folded_hash(name);
    const auto key = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
        const Slot& s = slots_[at];
        if (s.place == 0) return nullptr;
        if (s.hash == key && brivok_doc::tables::same_name(layers_[s.place - 1].name, name)) return &layers_[s.place - 1];
    }
}

bool LayerIndex::serves(const brivok_doc::Drawing& drawing) const {
    return drawing.layers.data() == layers_ && drawing.layers.size() == count_;
}

bool LockTest::locked(const brivok_doc::Drawing& drawing, const std::string& layer) {
    if (!index_ || !index_->serves(drawing)) index_.emplace(drawing);
    if (!index_->any_locked()) return false;
    const brivok_doc::tables::Layer* found = index_->find(layer);
    return found != nullptr && found->locked;
}

}  // namespace brivok_engine::cmd::kit
