#pragma once
// Helpers that tie a text box holding a whole number to a range control beside it, and the
// runtime's reading of a number from a text.
#include <QLineEdit>
#include <QObject>
#include <QScrollBar>
#include <QString>
#include <cstdint>
#include <optional>

namespace tl {

class luxSlider;

// The number at the start of a text, as every number box reads it: blanks, tabs and line feeds are
// ignored anywhere; then an optional sign, decimal digits with at most one '.', and an optional
// exponent (E or D, a sign, digits); "&H" and "&O" start a hexadecimal or octal whole number.
// Reading stops at the first character that does not fit; a text without a number gives 0.
// '.' is the decimal point whatever the locale; a number beyond the range of a double gives the
// largest double of its sign.
double Val(const QString& text);

// The number a whole text stands for when the runtime converts it implicitly (a text box's text
// stored in a number): blanks around it, an optional sign, decimal digits with at most one '.'
// and an optional exponent. None for any other text, an empty one included: the store then
// fails and its target keeps its value.
std::optional<double> NumberOfText(const QString& text);

// Keeps the character codes of the digits and of backspace; every other code becomes 0, so
// that the text box drops the key.
void DigitsOnlyKey(int16_t& keyAscii);

// Corrects the box's text into the slider's range (an empty box shows Min, wholly selected, so
// the next digit replaces it), then sets the slider's Value from it. Meant for the box's
// textChanged, which re-enters it with the corrected text. A refused step is skipped.
void SyncSliderWithText(luxSlider& slider, QLineEdit& txt);

// The same with a scroll bar whose range and value are 16-bit. Unlike the slider's version it
// does not skip a failing step: it stops there and returns false.
bool SyncScrollWithText(QLineEdit& txt, QScrollBar& bar);

// Runs DigitsOnlyKey on every character typed into a line edit and drops the refused ones.
// Keys that type nothing (arrows, Home, Delete) pass, and so do the keys the window handles
// (Enter, Esc, Tab, Shift+Tab). Parented to the line edit.
class DigitsOnlyFilter : public QObject {
    Q_OBJECT
public:
    static void install(QLineEdit& txt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace tl
