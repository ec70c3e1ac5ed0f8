/*
 * Tests PropertyStore, a map from property names to values. Each read takes a default from the
 * caller, and each write takes the default it is compared against. A write equal to its default
 * removes the entry instead of storing it. Typed reads return the default when the name is absent
 * or holds a value of another kind. Pictures are stored by value, but object references do not
 * keep their objects alive.
 */
#include "platform/qt/property_store.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tl {
namespace {

TEST(PropertyStore, AbsentNamesReadAsTheirDefault) {
    PropertyStore store;
    EXPECT_EQ(store.readInt(QStringLiteral("Max"), 10), 10);
    EXPECT_TRUE(store.readBool(QStringLiteral("Enabled"), true));
    EXPECT_EQ(store.readColor(QStringLiteral("BackColor"), 0x8000000Fu), 0x8000000Fu);
    EXPECT_TRUE(store.readPicture(QStringLiteral("SliderIcon")).isNull());
    EXPECT_EQ(store.readObject(QStringLiteral("LeftOrTopControl")), nullptr);
}

TEST(PropertyStore, KeepsOnlyValuesThatDifferFromTheirDefault) {
    PropertyStore store;
    store.writeInt(QStringLiteral("Max"), 10, 10);
    store.writeBool(QStringLiteral("Enabled"), false, true);
    store.writeColor(QStringLiteral("BackColor"), 0x8000000Fu, 0x8000000Fu);
    store.writeInt(QStringLiteral("Min"), -3, 0);
    // Max and BackColor were written with their own defaults, so they left no entry and only the
    // two differing names remain.
    EXPECT_EQ(store.names(), (QStringList{"Enabled", "Min"}));
    EXPECT_FALSE(store.readBool(QStringLiteral("Enabled"), true));
    EXPECT_EQ(store.readInt(QStringLiteral("Min"), 0), -3);
    // Writing the default again drops the entry, so reading still gives that value.
    store.writeInt(QStringLiteral("Min"), 0, 0);
    EXPECT_FALSE(store.contains(QStringLiteral("Min")));
    EXPECT_EQ(store.readInt(QStringLiteral("Min"), 0), 0);
    // A colour with the top bit set survives the round trip.
    store.writeColor(QStringLiteral("SplitterColor"), 0x80000012u, 0x8000000Fu);
    EXPECT_EQ(store.readColor(QStringLiteral("SplitterColor"), 0), 0x80000012u);
}

TEST(PropertyStore, WrongKindsReadAsTheDefault) {
    PropertyStore store;
    // The null QVariant default never matches, so these mismatched values are stored: text under
    // an integer name, and a number under a picture name.
    store.writeProperty(QStringLiteral("Max"), QStringLiteral("ten"), QVariant());
    store.writeProperty(QStringLiteral("SliderIcon"), 5, QVariant());
    EXPECT_EQ(store.readInt(QStringLiteral("Max"), 10), 10);
    EXPECT_TRUE(store.readPicture(QStringLiteral("SliderIcon")).isNull());
    EXPECT_EQ(store.readObject(QStringLiteral("Max")), nullptr);
}

TEST(PropertyStore, PicturesAndObjectReferences) {
    PropertyStore store;
    QImage pic(3, 2, QImage::Format_ARGB32);
    pic.fill(Qt::blue);
    store.writePicture(QStringLiteral("RailPicture"), pic);
    EXPECT_EQ(store.readPicture(QStringLiteral("RailPicture")), pic);

    auto pane = std::make_unique<QWidget>();
    store.writeObject(QStringLiteral("LeftOrTopControl"), pane.get());
    EXPECT_EQ(store.readObject(QStringLiteral("LeftOrTopControl")), pane.get());
    // The store does not keep a pane alive, nor hand back a dangling one.
    pane.reset();
    EXPECT_EQ(store.readObject(QStringLiteral("LeftOrTopControl")), nullptr);
    // A null image matches the picture default, so RailPicture is dropped. LeftOrTopControl stays
    // listed even though its widget is gone.
    store.writePicture(QStringLiteral("RailPicture"), QImage());
    EXPECT_EQ(store.names(), QStringList{"LeftOrTopControl"});
}

} // namespace
} // namespace tl
