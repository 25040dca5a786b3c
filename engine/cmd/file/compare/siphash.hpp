// SipHash with a 128-bit key, fed incrementally: the keyed 64-bit hash behind the drawing
// comparison's signatures. SipHash-1-3 (one compression round per word, three finalisation
// rounds) is fast and still spreads every input bit; the comparison uses it with both keys zero,
// since its signatures are only compared with one another inside one comparison.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace brivok_engine::cmd::file::compare {

template <int CompressionRounds, int FinalRounds>
class SipHasher {
public:
    explicit SipHasher(std::uint64_t k0 = 0, std::uint64_t k1 = 0)
        : v0_(k0 ^ 0x736f6d6570736575ULL),
          v1_(k1 ^ 0x646f72616e646f6dULL),
          v2_(k0 ^ 0x6c7967656e657261ULL),
          v3_(k1 ^ 0x7465646279746573ULL) {}

    void write(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        len_ += n;
        // Fill the pending word first.
        while (n > 0 && tail_len_ != 0) {
            tail_ |= std::uint64_t{*p++} << (8 * tail_len_);
            --n;
            if (++tail_len_ == 8) {
                compress(tail_);
                tail_ = 0;
                tail_len_ = 0;
            }
        }
        while (n >= 8) {
            std::uint64_t m;
            std::memcpy(&m, p, 8);
            if constexpr (std::endian::native == std::endian::big) m = byteswap(m);
            compress(m);
            p += 8;
            n -= 8;
        }
        while (n > 0) {
            tail_ |= std::uint64_t{*p++} << (8 * tail_len_++);
            --n;
        }
    }
    void write(std::string_view s) { write(s.data(), s.size()); }
    void write(std::span<const std::uint8_t> b) { write(b.data(), b.size()); }
    void write_byte(std::uint8_t b) { write(&b, 1); }
    // Eight bytes, little-endian.
    void write_u64(std::uint64_t v) {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
        write(b, 8);
    }

    std::uint64_t finish() const {
        std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
        const std::uint64_t last = (static_cast<std::uint64_t>(len_) << 56) | tail_;
        v3 ^= last;
        for (int i = 0; i < CompressionRounds; ++i) round(v0, v1, v2, v3);
        v0 ^= last;
        v2 ^= 0xff;
        for (int i = 0; i < FinalRounds; ++i) round(v0, v1, v2, v3);
        return v0 ^ v1 ^ v2 ^ v3;
    }

private:
    static constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
    static constexpr std::uint64_t byteswap(std::uint64_t x) {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r |= ((x >> (8 * i)) & 0xff) << (8 * (7 - i));
        return r;
    }
    static void round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    void compress(std::uint64_t m) {
        v3_ ^= m;
        for (int i = 0; i < CompressionRounds; ++i) round(v0_, v1_, v2_, v3_);
        v0_ ^= m;
    }

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;   // the bytes of an incomplete word, little-endian
    std::size_t tail_len_ = 0;
    std::size_t len_ = 0;      // only its low byte enters the hash
};

using SipHasher13 = SipHasher<1, 3>;

}  // namespace brivok_engine::cmd::file::compare
