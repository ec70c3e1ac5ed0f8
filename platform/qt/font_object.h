#pragma once
// Font objects as the user-interface components exchange them: name, size in points (kept to
// four decimal places), weight, character set and the style flags. Bold is read from the weight
// and setting it sets the weight, so whichever of the two is set last decides.
#include <QFont>
#include <QString>
#include <cstdint>

namespace tl {

struct FontObject {
    QString name = QStringLiteral("Sans Serif");
    int16_t weight = 400;
    int16_t charset = 0;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    double size() const { return size_; }
    // Sizes are held to four decimal places, rounded half to even.
    void setSize(double points);
    bool bold() const { return weight > 550; }
    void setBold(bool b) { weight = b ? 700 : 400; }

    // A Qt font of this description at the given vertical dots per inch.
    QFont toQFont(int dpiY = 96) const;
    static FontObject fromQFont(const QFont& f, int dpiY = 96);

private:
    double size_ = 8.25;
};

} // namespace tl
