// Answers cut into pieces for the page: order, bounds and whole characters.
#include <gtest/gtest.h>

#include <string>

#include "invocation.hpp"
#include "reply_queue.hpp"

using shell::ReplyQueue;

namespace {

// Drains the queue and joins the pieces per call, checking the part numbers.
std::vector<std::pair<std::string, std::string>> drain(ReplyQueue& queue, std::size_t budget,
                                                       std::size_t* batches = nullptr) {
    // Calls next_pieces until the queue is empty. Part numbers must count up from 0 within each
    // answer and start again after a piece marked last. The joined text is stored under that last
    // piece's id.
    std::vector<std::pair<std::string, std::string>> whole;
    std::string joined;
    std::uint32_t expected_part = 0;
    while (!queue.answers.empty()) {
        auto pieces = shell::next_pieces(queue, budget);
        // An empty batch while answers are still queued would make the loop spin forever.
        EXPECT_FALSE(pieces.empty());
        if (batches) ++*batches;
        for (auto& p : pieces) {
            EXPECT_EQ(p.part, expected_part) << p.id;
            joined += p.text;
            ++expected_part;
            if (p.last) {
                whole.emplace_back(p.id, std::move(joined));
                joined.clear();
                expected_part = 0;
            }
        }
    }
    return whole;
}

}  // namespace

// Three short answers fit one batch under a 1 MiB budget. Order and the ok flag survive, and an
// empty answer still yields one piece marked last.
TEST(ReplyQueue, AnswersLeaveInTheOrderTheyCameWithTheirMarks) {
    ReplyQueue queue;
    shell::push_answer(queue, "a.1", true, "{\"status\":200}");
    shell::push_answer(queue, "a.2", false, "nicht erlaubt");
    shell::push_answer(queue, "a.3", false, "");
    auto pieces = shell::next_pieces(queue, 1 << 20);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].id, "a.1");
    EXPECT_TRUE(pieces[0].ok);
    EXPECT_EQ(pieces[1].text, "nicht erlaubt");
    EXPECT_FALSE(pieces[1].ok);
    EXPECT_TRUE(pieces[2].last);
    EXPECT_EQ(pieces[2].text, "");
    EXPECT_TRUE(queue.answers.empty());
}

TEST(ReplyQueue, LargeAnswersComeInBoundedPiecesThatJoinToTheText) {
    // 10,000,003 bytes over a 1,048,576-byte budget is about 9.54 budgets, so the text needs at
    // least 10 batches. A 'y' every 7919 bytes makes any reordered or repeated piece change the
    // joined text.
    std::string big(10'000'003, 'x');
    for (std::size_t i = 0; i < big.size(); i += 7919) big[i] = 'y';
    ReplyQueue queue;
    shell::push_answer(queue, "big", true, big);
    shell::push_answer(queue, "small", true, "1");
    constexpr std::size_t budget = 1 << 20;
    std::size_t batches = 0;
    // The copy is drained first to check each batch's text bytes against the budget, leaving the
    // original for drain.
    ReplyQueue copy = queue;
    while (!copy.answers.empty()) {
        std::size_t text_bytes = 0;
        for (auto& p : shell::next_pieces(copy, budget)) text_bytes += p.text.size();
        EXPECT_LE(text_bytes, budget);
    }
    auto whole = drain(queue, budget, &batches);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].first, "big");
    // Using == inside EXPECT_TRUE keeps a failure from printing both ten-megabyte texts.
    EXPECT_TRUE(whole[0].second == big);
    EXPECT_EQ(whole[1], (std::pair<std::string, std::string>{"small", "1"}));
    EXPECT_GE(batches, 10u);
}

// Budgets run from 0 up to one past the text size. Even a budget of 0 must yield a non-empty
// piece, and no piece may start with a continuation byte.
TEST(ReplyQueue, PiecesNeverSplitACharacter) {
    // Two-, three- and four-byte characters after one ASCII byte, at every budget.
    const std::string text = "a\xC3\xA4\xE2\x80\x93\xF0\x9F\x98\x80z\xC3\xB6";
    for (std::size_t budget = 0; budget <= text.size() + 1; ++budget) {
        ReplyQueue queue;
        shell::push_answer(queue, "u", true, text);
        std::string joined;
        while (!queue.answers.empty()) {
            for (auto& p : shell::next_pieces(queue, budget)) {
                ASSERT_FALSE(p.text.empty()) << budget;
                // A byte whose top two bits are 10 (mask 0xC0 gives 0x80) is a UTF-8 continuation
                // byte.
                EXPECT_NE(static_cast<unsigned char>(p.text.front()) & 0xC0, 0x80) << budget;
                joined += p.text;
            }
        }
        EXPECT_EQ(joined, text) << budget;
    }
}

// 10,000 one-byte texts are well under a 64 KiB budget, so needing more than one batch shows that
// batches are limited by more than the text bytes alone.
TEST(ReplyQueue, ManyTinyAnswersSpreadOverSeveralBatches) {
    ReplyQueue queue;
    for (int i = 0; i < 10'000; ++i) shell::push_answer(queue, std::to_string(i), true, "0");
    std::size_t batches = 0;
    auto whole = drain(queue, 64 * 1024, &batches);
    ASSERT_EQ(whole.size(), 10'000u);
    for (int i = 0; i < 10'000; ++i) ASSERT_EQ(whole[i].first, std::to_string(i));
    EXPECT_GT(batches, 1u);
}

// bridge_text turns NUL and every invalid UTF-8 part into the replacement character's three bytes.
// A cut-off sequence gives one replacement, and an encoded surrogate gives one per byte.
TEST(ReplyQueue, BridgeTextIsUtf8WithoutNul) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Rückruf – 09:00", "Rückruf – 09:00"},
        {"", ""},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
        {"host \xFF\xFE!", "host \xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"cut \xE2\x80", "cut \xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(shell::bridge_text(c.in), c.out) << c.in;
}

TEST(ReplyQueue, BatchTextIsAHeaderLineAndThePiecesTexts) {
    ReplyQueue queue;
    // The four-argument form gives a head JSON, a kind and a text. In the header line, each
    // piece's array ends with the text's length in UTF-16 units: 4 for "QUJD", and 22 for the
    // second text because its four-byte character counts as two.
    shell::push_answer(queue, "p.1", "{\"status\":200,\"headers\":{}}", "body", "QUJD");
    shell::push_answer(queue, "p.2", false, "Rückruf \xF0\x9F\x98\x80 – \"quoted\"\n");
    const std::string batch = shell::batch_text(shell::next_pieces(queue, 1 << 20));
    const auto line = batch.find('\n');
    const auto header = shell::Json::parse(batch.substr(0, line));
    EXPECT_EQ(header, shell::Json::parse(R"([["p.1",0,1,1,"{\"status\":200,\"headers\":{}}","body",4],)"
                                         R"(["p.2",0,1,0,"","",22]])"));
    // The texts follow the header line back to back with no separator, so only the lengths in the
    // header split them.
    EXPECT_EQ(batch.substr(line + 1), "QUJDRückruf \xF0\x9F\x98\x80 – \"quoted\"\n");
}

// A character of up to three UTF-8 bytes counts as one code unit, and a four-byte one counts as a
// surrogate pair, two units.
TEST(ReplyQueue, Utf16LengthCountsSurrogatePairs) {
    EXPECT_EQ(shell::utf16_length(""), 0u);
    EXPECT_EQ(shell::utf16_length("abc"), 3u);
    EXPECT_EQ(shell::utf16_length("\xC3\xA4\xE2\x80\x93"), 2u);  // ä –
    EXPECT_EQ(shell::utf16_length("\xF0\x9F\x98\x80x"), 3u);     // 😀 x
}
