/*
 * Tests the helpers that turn text into numbers and the code that keeps a text box in step with a
 * slider or scroll bar. Val reads a number from the start of a text and is lenient about what
 * follows, while NumberOfText accepts only a text that is wholly a number. DigitsOnlyKey and
 * DigitsOnlyFilter drop keystrokes that are not digits. The sync tests call SyncSliderWithText or
 * SyncScrollWithText from textChanged, so a correction the sync writes back into the box runs the
 * sync again. Each case first resets the box to a known middle value, so setting the case text is
 * always a change.
 */
#include "ui/numeric_input.h"

#include "ui/lux_slider.h"

#include <QTest>
#include <cfloat>
#include <gtest/gtest.h>

namespace tl {
namespace {

// Val skips blanks, tabs and line feeds anywhere, takes D as well as E for the exponent, and reads
// &H and &O prefixes. It stops at the first character it cannot use: "&H1G" reads 1 and "1.2.3"
// reads 1.2. A sign before a prefix gives 0, as in "-&H10". Overflow saturates at ±DBL_MAX, and
// underflow gives 0.
TEST(Val, ReadsTheNumberAtTheStartOfAText) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  12 34", 1234}, // blanks anywhere are ignored
        {"1\t2\n3", 123},  // so are tabs and line feeds
        {"\r5", 0},        // but not a carriage return
        {"-5", -5},
        {"+7", 7},
        {"- 3", -3},
        {"--1", 0},
        {"99.6", 99.6},
        {"1.2.3", 1.2}, // one decimal point only
        {".5", 0.5},
        {"1,5", 1}, // a comma is no decimal point
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"1D2", 100},
        {"1d+2", 100},
        {"1e", 1},
        {"1e+", 1},
        {"e5", 0},
        {"&HFF", 255},
        {"&hff", 255},
        {"&H1G", 1},
        {"&HFFFF", 65535},
        {"&O17", 15},
        {"&o8", 0},
        {"&H", 0},
        {"-&H10", 0},
        {"1e400", DBL_MAX}, // saturates
        {"-1e400", -DBL_MAX},
        {"0.00001e-400", 0},
        {"1e-400", 0},
        {"0e999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The comparison is exact, so a case such as 99.6 passes only if Val gives the same double
        // the compiler makes from the literal.
        EXPECT_EQ(Val(QString::fromUtf8(c.text)), c.expected);
    }
    EXPECT_EQ(Val(QStringLiteral("7\u00B2")), 7); // a character beyond ASCII ends the number
}

// Unlike Val, surrounding blanks are the only extra text allowed. Trailing letters, inner blanks
// ("1 2", which Val reads as 12), a lone sign, a dangling exponent and hex prefixes all make the
// result test false.
TEST(NumberOfText, OnlyAWholeNumberConverts) {
    const std::pair<const char*, double> numbers[] = {
        {"0", 0}, {"150", 150}, {" 42 ", 42}, {"-7", -7}, {"2.5", 2.5}, {".5", 0.5}, {"1e3", 1000}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(NumberOfText(QString::fromLatin1(text)), value) << text;
    for (const char* text : {"", " ", "12a", "a12", "1.2.3", "-", "1e", "&H10", "1 2"})
        EXPECT_FALSE(NumberOfText(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(NumberOfText(QStringLiteral("\u0663"))); // a digit, but not an ASCII one
}

TEST(DigitsOnlyKey, KeepsDigitsAndBackspaceOnly) {
    // All 256 byte codes are checked. Only '0' to '9' (48 to 57) and backspace (8) survive, and
    // every other code is set to 0 through the reference.
    for (int code = 0; code < 256; ++code) {
        auto key = int16_t(code);
        DigitsOnlyKey(key);
        const bool kept = (code >= 48 && code <= 57) || code == 8;
        EXPECT_EQ(key, kept ? code : 0) << code;
    }
}

// Typing "1-2.3a 4" loses the minus, point, letter and blank. Backspace still deletes, and cursor
// keys that type nothing move the caret, so the 9 lands before the 3.
TEST(DigitsOnlyFilter, TypingDropsAllButDigits) {
    QLineEdit txt;
    DigitsOnlyFilter::install(txt);
    txt.show();
    QTest::keyClicks(&txt, QStringLiteral("1-2.3a 4"));
    EXPECT_EQ(txt.text(), QStringLiteral("1234"));
    QTest::keyClick(&txt, Qt::Key_Backspace);
    EXPECT_EQ(txt.text(), QStringLiteral("123"));
    QTest::keyClick(&txt, Qt::Key_Left); // keys that type nothing pass
    QTest::keyClick(&txt, Qt::Key_9);
    EXPECT_EQ(txt.text(), QStringLiteral("1293"));
    QTest::keyClick(&txt, Qt::Key_A, Qt::ControlModifier); // a control code: dropped
    QTest::keyClick(&txt, Qt::Key_5);
    EXPECT_EQ(txt.text(), QStringLiteral("12953"));
}

// A text box wired to a slider from 1 to 100 the way the parameter panel wires it.
class SyncSliderTest : public ::testing::Test {
protected:
    // Max is set before Min, and the connection is made before the first setText, so the initial
    // "50" goes through the sync and the slider starts at 50.
    void SetUp() override {
        slider.setMax(100);
        slider.setMin(1);
        QObject::connect(&txt, &QLineEdit::textChanged, &txt,
                         [this] { SyncSliderWithText(slider, txt); });
        txt.setText(QStringLiteral("50"));
    }
    luxSlider slider;
    QLineEdit txt;
};

// Text outside 1..100 is replaced by the nearest limit, and "abc" reads as 0, so it becomes "1".
// Text inside the range stays as typed, trailing letters included, while the slider takes the
// value rounded with halves to even: 2.5 gives 2 and 3.5 gives 4.
TEST_F(SyncSliderTest, CorrectsTheTextIntoRangeAndSetsTheValue) {
    struct Case {
        const char* text;
        const char* shown;
        int32_t value;
    };
    const Case cases[] = {
        {"250", "100", 100},    {"0", "1", 1},     {"-7", "1", 1},
        {"99.6", "99.6", 100},  {"2.5", "2.5", 2}, {"3.5", "3.5", 4},
        {"12abc", "12abc", 12}, {"abc", "1", 1},   {"100", "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        txt.setText(QStringLiteral("50"));
        txt.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(txt.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(slider.Value(), c.value);
    }
}

// An empty box reads as 0 and is corrected to "1", wholly selected so the next keystroke replaces
// it. The corrected text re-enters the sync and sets 1. The outer call then sets the same value,
// which raises no signal.
TEST_F(SyncSliderTest, EmptiedBoxShowsMinWhollySelected) {
    int changes = 0;
    QObject::connect(&slider, &luxSlider::ValueChanged, &slider, [&] { ++changes; });
    txt.clear();
    EXPECT_EQ(txt.text(), QStringLiteral("1"));
    EXPECT_EQ(txt.selectionStart(), 0);
    EXPECT_EQ(txt.selectedText(), QStringLiteral("1"));
    EXPECT_EQ(slider.Value(), 1);
    EXPECT_EQ(changes, 1); // the outer run sets the same value again: no second change
}

// The stored Min 10 and Max 3 are crossed. The test ending at all shows that the correction
// written back does not keep re-entering the sync.
TEST(SyncSlider, CrossedStoredRangeDoesNotCorrectForever) {
    luxSlider slider;
    PropertyStore store;
    store.writeInt(QStringLiteral("Min"), 10, 0);
    store.writeInt(QStringLiteral("Max"), 3, 10);
    slider.readProperties(store);
    QLineEdit txt;
    QObject::connect(&txt, &QLineEdit::textChanged, &txt, [&] { SyncSliderWithText(slider, txt); });
    txt.setText(QStringLiteral("5"));
    EXPECT_EQ(slider.Value(), 0); // every value is refused in a crossed range
}

TEST(SyncScroll, CorrectsTheTextIntoTheBarsRange) {
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 359);
    QLineEdit txt;
    bool completed = true;
    QObject::connect(&txt, &QLineEdit::textChanged, &txt,
                     [&] { completed = SyncScrollWithText(txt, bar) && completed; });
    struct Case {
        const char* text;
        const char* shown;
        int value;
    };
    // The bar takes the rounded Val, so hex text "&H10" moves it to 16 and stays as typed. Halves
    // round to even: 12.5 gives 12 and 13.5 gives 14.
    const Case cases[] = {
        {"400", "359", 359},  {"", "0", 0},         {"-3", "0", 0},
        {"12.5", "12.5", 12}, {"13.5", "13.5", 14}, {"&H10", "&H10", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        txt.setText(QStringLiteral("100"));
        txt.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(txt.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(bar.value(), c.value);
    }
    EXPECT_TRUE(completed);
}

// 40000 lies inside the bar's range but above 32767, the largest signed 16-bit value. The sync
// reports failure and leaves the bar at 5. It is called directly, with no textChanged connection.
TEST(SyncScroll, ValueBeyondSixteenBitsFails) {
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100000);
    bar.setValue(5);
    QLineEdit txt;
    txt.setText(QStringLiteral("40000"));
    EXPECT_FALSE(SyncScrollWithText(txt, bar));
    EXPECT_EQ(bar.value(), 5);
}

} // namespace
} // namespace tl
