/*
 * Keeps a control's properties as a vector of named entries that is searched linearly. Every write
 * goes through put, which replaces an entry of the same name in place, so names stay unique and
 * keep the order of their first write; drop removes the entry. Writers drop the entry when the
 * value equals its default, and typed readers return the default for a missing entry, an object
 * entry, or a value that does not convert.
 */
#include "platform/qt/property_store.h"

#include <algorithm>

namespace tl {

const PropertyStore::Entry* PropertyStore::find(const QString& name) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.name == name; });
    // The pointer points into entries_ and is valid only until the next put or drop.
    return it == entries_.end() ? nullptr : &*it;
}

void PropertyStore::put(Entry entry) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.name == entry.name; });
    // Replacing in place leaves the name where it was in names().
    if (it == entries_.end())
        entries_.push_back(std::move(entry));
    else
        *it = std::move(entry);
}

void PropertyStore::drop(const QString& name) {
    // A name that is absent is a no-op.
    std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
}

bool PropertyStore::contains(const QString& name) const {
    return find(name) != nullptr;
}

QStringList PropertyStore::names() const {
    QStringList out;
    for (const Entry& e : entries_) out << e.name;
    return out;
}

QVariant PropertyStore::readProperty(const QString& name, const QVariant& def) const {
    const Entry* e = find(name);
    if (!e) return def;
    // QPointer gives null once the object is destroyed, so a dead object reads as a null QObject*.
    if (e->isObject) return QVariant::fromValue<QObject*>(e->object.data());
    return e->value;
}

void PropertyStore::writeProperty(const QString& name, const QVariant& value, const QVariant& def) {
    // QVariant equality decides: writeInt(name, 5, 5) drops any entry, and a later readInt(name,
    // 5) gives 5 again.
    if (value == def) {
        drop(name);
        return;
    }
    put(Entry{name, value, {}, false});
}

int32_t PropertyStore::readInt(const QString& name, int32_t def) const {
    const Entry* e = find(name);
    if (!e || e->isObject) return def;
    bool ok = false;
    // A value that does not convert, such as a non-numeric string written through writeProperty,
    // reads as def.
    const int v = e->value.toInt(&ok);
    return ok ? int32_t(v) : def;
}

bool PropertyStore::readBool(const QString& name, bool def) const {
    const Entry* e = find(name);
    // Only convertibility is checked; a value that converts reads as its toBool() result.
    if (!e || e->isObject || !e->value.canConvert<bool>()) return def;
    return e->value.toBool();
}

uint32_t PropertyStore::readColor(const QString& name, uint32_t def) const {
    const Entry* e = find(name);
    if (!e || e->isObject) return def;
    bool ok = false;
    const uint v = e->value.toUInt(&ok);
    return ok ? uint32_t(v) : def;
}

QImage PropertyStore::readPicture(const QString& name) const {
    const Entry* e = find(name);
    // The stored type must be exactly QImage; any other value reads as a null image.
    if (!e || e->isObject || e->value.metaType() != QMetaType::fromType<QImage>()) return {};
    return e->value.value<QImage>();
}

QObject* PropertyStore::readObject(const QString& name) const {
    const Entry* e = find(name);
    return e && e->isObject ? e->object.data() : nullptr;
}

void PropertyStore::writeInt(const QString& name, int32_t value, int32_t def) {
    writeProperty(name, QVariant(int(value)), QVariant(int(def)));
}

void PropertyStore::writeBool(const QString& name, bool value, bool def) {
    writeProperty(name, QVariant(value), QVariant(def));
}

void PropertyStore::writeColor(const QString& name, uint32_t value, uint32_t def) {
    // Stored as uint so that readColor's toUInt reads it back unchanged.
    writeProperty(name, QVariant(uint(value)), QVariant(uint(def)));
}

void PropertyStore::writePicture(const QString& name, const QImage& value) {
    // A null image is the default, so it removes the entry.
    if (value.isNull()) {
        drop(name);
        return;
    }
    put(Entry{name, QVariant(value), {}, false});
}

void PropertyStore::writeObject(const QString& name, QObject* value) {
    if (!value) {
        drop(name);
        return;
    }
    // An object entry keeps no value; the store holds the object only weakly.
    put(Entry{name, {}, QPointer<QObject>(value), true});
}

} // namespace tl
