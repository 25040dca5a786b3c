// Text layout runs on whichever thread draws; the font caches are shared between them.
#include <thread>

#include <gtest/gtest.h>

#include "fonts/mtext.hpp"
#include "fonts/place.hpp"
#include "fonts/tests/support.hpp"

using namespace brivok_fonts;

TEST(FontThreads, ConcurrentLayoutMatchesSequential) {
    // A face of its own, so that its glyph outlines are first flattened while threads race.
    TextFont font(ttf::Face::from_bytes(*fonts_test::dejavu_face().bytes));
    std::vector<std::string> texts;
    for (int i = 0; i < 64; ++i) texts.push_back("Text " + std::to_string(i * 7919) + " \xD7\xA9\xD7\x9C %%d");
    auto run = [&](std::vector<std::size_t>& out) {
        for (const auto& t : texts) {
            TextPlacement tp;
            tp.height = 2;
            Shaped s = place(font, t, tp);
            MTextParams p;
            p.font = font;
            p.width = 10;
            MTextLayout m = mtext::layout_mtext_with("{\\C1;" + t + "}\\P" + t, p);
            std::size_t points = 0;
            for (const auto& o : s.outlines)
                for (const auto& c : o) points += c.size();
            for (const auto& piece : m.pieces)
                for (const auto& o : piece.shaped.outlines)
                    for (const auto& c : o) points += c.size();
            out.push_back(points);
        }
    };
    std::vector<std::vector<std::size_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back(run, std::ref(r));
    for (auto& t : threads) t.join();
    std::vector<std::size_t> sequential;
    run(sequential);
    for (const auto& r : results) EXPECT_EQ(r, sequential);
}
