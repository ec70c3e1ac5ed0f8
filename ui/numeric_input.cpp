#include "ui/numeric_input.h"

#include "platform/core/numeric.h"
#include "ui/lux_slider.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpression>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <string>

namespace tl {

namespace {
bool ignored(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int digitValue(char c, int radix) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d >= 0 && d < radix ? d : -1;
}

double wholeNumber(const std::string& s, std::size_t i, int radix) {
    double v = 0;
    for (; i < s.size(); ++i) {
        const int d = digitValue(s[i], radix);
        if (d < 0) break;
        v = v * radix + d;
        if (v > DBL_MAX) return DBL_MAX;
    }
    return v;
}
} // namespace

double Val(const QString& text) {
    // The characters that count, as plain ASCII; anything else ends the number anyway.
    std::string s;
    s.reserve(std::size_t(text.size()));
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (ignored(c)) continue;
        if (c > 127) break;
        s.push_back(char(c));
    }
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return wholeNumber(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o') return wholeNumber(s, 2, 8);
    }

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // The mantissa as from_chars reads it: digits with at most one '.'.
    std::string number;
    bool point = false, anyDigit = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            anyDigit = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number.push_back(s[i]);
    }
    if (!anyDigit) return 0;
    const std::size_t mantissaSize = number.size();
    // An exponent counts only with at least one digit: "1e" reads as 1.
    int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
        if (j < s.size() && isDigit(s[j])) {
            number.push_back('e');
            if (expNegative) number.push_back('-');
            for (; j < s.size() && isDigit(s[j]); ++j) {
                number.push_back(s[j]);
                if (exponent < 1000000) exponent = exponent * 10 + (s[j] - '0');
            }
            if (expNegative) exponent = -exponent;
        }
    }

    double v = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), v,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a double: saturate rather than fail. The place of the first significant digit
        // and the exponent tell an overflow from an underflow.
        const std::string mantissa = number.substr(0, mantissaSize);
        const std::size_t firstNz = mantissa.find_first_not_of("0.");
        const std::size_t dot = std::min(mantissa.find('.'), mantissa.size());
        if (firstNz == std::string::npos) {
            v = 0;
        } else {
            const int64_t magnitude =
                firstNz < dot ? int64_t(dot - firstNz) : 1 - int64_t(firstNz - dot);
            v = magnitude + exponent > 0 ? DBL_MAX : 0.0;
        }
    } else if (result.ec != std::errc()) {
        v = 0;
    }
    return negative ? -v : v;
}

std::optional<double> NumberOfText(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^ *[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eEdD][+-]?[0-9]+)? *$)"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    return Val(text);
}

void DigitsOnlyKey(int16_t& keyAscii) {
    if ((keyAscii >= 48 && keyAscii <= 57) || keyAscii == 8) return;
    keyAscii = 0;
}

namespace {
// The depth of nested runs from a box's change notice. A correction re-enters once; a stored
// range with Min above Max would correct back and forth without end, so deeper runs stop.
int& syncDepth() {
    static int depth = 0;
    return depth;
}

struct DepthGuard {
    DepthGuard() { ++syncDepth(); }
    ~DepthGuard() { --syncDepth(); }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
constexpr int kMaxSyncDepth = 8;
} // namespace

void SyncSliderWithText(luxSlider& slider, QLineEdit& txt) {
    const DepthGuard guard;
    if (syncDepth() > kMaxSyncDepth) return;
    if (txt.text().isEmpty()) {
        txt.setText(QString::number(slider.Min()));
        txt.setSelection(0, int(txt.text().size())); // the next digit replaces it
    }
    if (Val(txt.text()) < slider.Min()) txt.setText(QString::number(slider.Min()));
    if (Val(txt.text()) > slider.Max()) txt.setText(QString::number(slider.Max()));
    if (const auto v = toInt32(Val(txt.text()))) slider.setValue(*v); // a refusal is skipped
}

bool SyncScrollWithText(QLineEdit& txt, QScrollBar& bar) {
    const DepthGuard guard;
    if (syncDepth() > kMaxSyncDepth) return false;
    if (txt.text().isEmpty()) {
        txt.setText(QString::number(bar.minimum()));
        txt.setSelection(0, int(txt.text().size()));
    }
    if (Val(txt.text()) < bar.minimum()) txt.setText(QString::number(bar.minimum()));
    if (Val(txt.text()) > bar.maximum()) txt.setText(QString::number(bar.maximum()));
    const auto v = toInt16(Val(txt.text()));
    if (!v) return false;
    bar.setValue(*v);
    return true;
}

void DigitsOnlyFilter::install(QLineEdit& txt) {
    txt.installEventFilter(new DigitsOnlyFilter(&txt)); // owned by the line edit
}

bool DigitsOnlyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys the window handles itself never reach the box as typed characters: Enter and Esc
    // press the default and the cancel button, Tab and Shift+Tab move the focus.
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    int code = -1;
    if (key->key() == Qt::Key_Backspace) {
        code = 8;
    } else if (key->modifiers() & Qt::ControlModifier) {
        // Control with a letter types a control code: copy, cut, paste and the rest are dropped.
        if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) code = key->key() - Qt::Key_A + 1;
    } else if (!key->text().isEmpty()) {
        const char16_t c = key->text().at(0).unicode();
        code = c <= 0x7FFF ? int(c) : 0;
    }
    if (code < 0) return false; // arrows, Home, Delete and the like type nothing
    auto keyAscii = int16_t(code);
    DigitsOnlyKey(keyAscii);
    return keyAscii == 0;
}

} // namespace tl
