#pragma once
// The stored design of a user control: its properties by name. A control reads each property
// with a default that stands when the name is absent, and writes it with the same default; a
// value equal to its default is not kept, so the store holds only what the design changed.
// The workbench builds its windows in code and fills these stores as their design's values.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <vector>

namespace tl {

class PropertyStore {
public:
    // The stored value, or `def` when the name is absent.
    QVariant readProperty(const QString& name, const QVariant& def) const;
    // Keeps `value` under `name` unless it equals `def`; an equal value drops an older entry so
    // that reading gives the same value back.
    void writeProperty(const QString& name, const QVariant& value, const QVariant& def);

    // Typed readers: a value of the wrong kind reads as the default.
    int32_t readInt(const QString& name, int32_t def) const;
    bool readBool(const QString& name, bool def) const;
    uint32_t readColor(const QString& name, uint32_t def) const;
    QImage readPicture(const QString& name) const;  // default: no picture (a null image)
    QObject* readObject(const QString& name) const; // default: none

    void writeInt(const QString& name, int32_t value, int32_t def);
    void writeBool(const QString& name, bool value, bool def);
    void writeColor(const QString& name, uint32_t value, uint32_t def);
    void writePicture(const QString& name, const QImage& value); // default: no picture
    void writeObject(const QString& name, QObject* value);       // default: none

    bool contains(const QString& name) const;
    // The names held, in the order they were first written.
    QStringList names() const;
    void clear() { entries_.clear(); }

private:
    // Object references are held weakly: the store never keeps a pane alive.
    struct Entry {
        QString name;
        QVariant value;
        QPointer<QObject> object;
        bool isObject = false;
    };
    const Entry* find(const QString& name) const;
    void put(Entry entry);
    void drop(const QString& name);

    std::vector<Entry> entries_;
};

} // namespace tl
