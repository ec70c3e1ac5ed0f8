// The HEIF family: HEIF files of HEVC pictures (a phone's "heic") and AVIF files of AV1 ones,
// boxes around the coded data of one or more pictures, of which the primary is read by libheif
// (heif_read.*), its HEVC and AV1 data decoded by decoders of our own on the calling thread.
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/heif_read.h"
#include "engine/image_io/readers/mapped_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tl {

using namespace walk;

namespace {

constexpr uint32_t fourCc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// A box: its type, where its content starts (past the size, the type and, for a full box, the
// version and flags) and where it ends.
struct Box {
    uint32_t type = 0;
    uint64_t data = 0, end = 0;
    uint8_t version = 0;
    uint32_t flags = 0;
};

// Reads the box at `at`, which must end by `limit` (a size of 0 runs to it); a full box's
// version and flags too.
bool boxAt(Walker& walk, uint64_t at, uint64_t limit, Box& b, bool full = false) {
    uint8_t h[16];
    if (at >= limit || limit - at < 8 || !walk.bytes(at, h, 8)) return false;
    uint64_t size = be32(h);
    b.type = be32(h + 4);
    b.data = at + 8;
    if (size == 1) {
        if (limit - at < 16 || !walk.bytes(at + 8, h + 8, 8)) return false;
        size = uint64_t(be32(h + 8)) << 32 | be32(h + 12);
        b.data = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < b.data - at || size > limit - at) return false;
    b.end = at + size;
    if (full) {
        if (b.end - b.data < 4 || !walk.bytes(b.data, h, 4)) return false;
        b.version = h[0];
        b.flags = be32(h) & 0xFFFFFF;
        b.data += 4;
    }
    return true;
}

// Reads big-endian numbers of a box's content one after another, never past its end.
class Fields {
public:
    Fields(Walker& walk, uint64_t at, uint64_t end) : walk_(walk), at_(at), end_(end) {}
    // A number of `bytes` (0 to 8) bytes; false past the end.
    bool number(uint32_t bytes, uint64_t& out) {
        out = 0;
        uint8_t b = 0;
        for (uint32_t i = 0; i < bytes; ++i) {
            if (at_ >= end_ || !walk_.byte(at_++, b)) return false;
            out = out << 8 | b;
        }
        return true;
    }
    uint64_t at() const { return at_; }

private:
    Walker& walk_;
    uint64_t at_, end_;
};

// Where an item's data lies: pieces of the file, or of the meta box's idat.
struct Extent {
    uint64_t offset = 0, length = 0;
};

struct Item {
    uint32_t type = 0;
    std::vector<uint32_t> properties; // indices into the property list, from 1
    uint8_t construction = 0;         // 0: in the file, 1: in idat, 2: in other items
    std::vector<Extent> extents;
    bool located = false;
};

// A property box of ipco: its type and its content (a full box's version and flags first).
struct Property {
    uint32_t type = 0;
    uint64_t data = 0, end = 0;
};

// What the meta box says of the primary picture and the items it needs.
class Meta {
public:
    Meta(Walker& walk, uint64_t fileSize) : walk_(walk), size_(fileSize) {}

    // The meta box's children found, the primary item, the references, the properties and the
    // places of the items that matter. False where the boxes cannot be walked.
    bool read(const Box& meta);

    uint32_t primary = 0;
    std::vector<uint32_t> tiles;              // the primary's derived-from items, in order
    std::vector<uint32_t> auxiliary;          // items that are auxiliary to the primary
    std::unordered_map<uint32_t, Item> items; // the primary, its tiles, its auxiliaries
    std::vector<Property> properties;
    Box idat;

    // The item's property of the type, or null.
    const Property* property(uint32_t item, uint32_t type) const;
    // The item's width and height as its ispe declares; false where it declares none.
    bool size(uint32_t item, uint64_t& width, uint64_t& height);
    // The item's data (at most `most` bytes) where it lies whole in the file or in idat.
    bool data(uint32_t item, uint8_t* out, size_t most, size_t& got);
    // The bytes a file needs for every extent of the item to lie in it.
    uint64_t extentsEnd(uint32_t item) const;

private:
    bool references(const Box& iref);
    bool itemTypes(const Box& iinf);
    bool propertyList(const Box& iprp);
    bool locations(const Box& iloc);
    Walker& walk_;
    uint64_t size_;
};

bool Meta::read(const Box& meta) {
    Box pitm, iinf, iprp, iref, iloc;
    Box child;
    for (uint64_t at = meta.data; boxAt(walk_, at, meta.end, child); at = child.end) {
        switch (child.type) {
        case fourCc("pitm"):
            pitm = child;
            break;
        case fourCc("iinf"):
            iinf = child;
            break;
        case fourCc("iprp"):
            iprp = child;
            break;
        case fourCc("iref"):
            iref = child;
            break;
        case fourCc("iloc"):
            iloc = child;
            break;
        case fourCc("idat"):
            idat = child;
            break;
        default:
            break;
        }
    }
    uint8_t h[8];
    if (pitm.end == 0 || !walk_.bytes(pitm.data, h, 1)) return false;
    const uint64_t idBytes = h[0] == 0 ? 2 : 4;
    if (pitm.end - pitm.data < 4 + idBytes || !walk_.bytes(pitm.data + 4, h, size_t(idBytes)))
        return false;
    primary = idBytes == 2 ? be16(h) : be32(h);
    items[primary];
    return (iref.end == 0 || references(iref)) && iinf.end != 0 && itemTypes(iinf) &&
           iprp.end != 0 && propertyList(iprp) && iloc.end != 0 && locations(iloc);
}

// dimg: the items a derived picture is made of (a grid's tiles); auxl: an item auxiliary to
// another (an alpha plane, a depth map).
bool Meta::references(const Box& iref) {
    uint8_t h[4];
    if (!walk_.bytes(iref.data, h, 4)) return false;
    const uint32_t idBytes = h[0] == 0 ? 2 : 4;
    Box r;
    for (uint64_t at = iref.data + 4; boxAt(walk_, at, iref.end, r); at = r.end) {
        Fields f(walk_, r.data, r.end);
        uint64_t from = 0, count = 0, to = 0;
        if (!f.number(idBytes, from) || !f.number(2, count)) return false;
        for (uint64_t i = 0; i < count; ++i) {
            if (!f.number(idBytes, to)) return false;
            if (r.type == fourCc("dimg") && from == primary) {
                tiles.push_back(uint32_t(to));
                items[uint32_t(to)];
            } else if (r.type == fourCc("auxl") && to == primary) {
                auxiliary.push_back(uint32_t(from));
                items[uint32_t(from)];
            }
        }
    }
    return true;
}

bool Meta::itemTypes(const Box& iinf) {
    uint8_t h[4];
    if (!walk_.bytes(iinf.data, h, 1)) return false;
    Box infe;
    for (uint64_t at = iinf.data + (h[0] == 0 ? 6 : 8); boxAt(walk_, at, iinf.end, infe, true);
         at = infe.end) {
        if (infe.type != fourCc("infe") || infe.version < 2) continue;
        Fields f(walk_, infe.data, infe.end);
        uint64_t id = 0, protection = 0, type = 0;
        if (!f.number(infe.version == 2 ? 2 : 4, id) || !f.number(2, protection) ||
            !f.number(4, type))
            return false;
        if (const auto it = items.find(uint32_t(id)); it != items.end())
            it->second.type = uint32_t(type);
    }
    return true;
}

bool Meta::propertyList(const Box& iprp) {
    Box ipco, ipma, child;
    for (uint64_t at = iprp.data; boxAt(walk_, at, iprp.end, child); at = child.end) {
        if (child.type == fourCc("ipco")) ipco = child;
        if (child.type == fourCc("ipma")) ipma = child;
    }
    if (ipco.end == 0 || ipma.end == 0) return false;
    // Indices are at most 15 bits: later properties can be named by no item.
    Box p;
    for (uint64_t at = ipco.data; properties.size() < 0x7FFF && boxAt(walk_, at, ipco.end, p);
         at = p.end)
        properties.push_back({p.type, p.data, p.end});
    uint8_t h[4];
    if (!walk_.bytes(ipma.data, h, 4)) return false;
    const bool longIds = h[0] >= 1, longIndices = (be32(h) & 1) != 0;
    Fields f(walk_, ipma.data + 4, ipma.end);
    uint64_t entries = 0;
    if (!f.number(4, entries)) return false;
    for (uint64_t e = 0; e < entries; ++e) {
        uint64_t id = 0, count = 0, index = 0;
        if (!f.number(longIds ? 4 : 2, id) || !f.number(1, count)) return false;
        const auto it = items.find(uint32_t(id));
        for (uint64_t i = 0; i < count; ++i) {
            if (!f.number(longIndices ? 2 : 1, index)) return false;
            index &= longIndices ? 0x7FFF : 0x7F; // less the essential bit
            if (it != items.end() && index != 0) it->second.properties.push_back(uint32_t(index));
        }
    }
    return true;
}

bool Meta::locations(const Box& box) {
    Box iloc = box;
    uint8_t version = 0;
    if (!walk_.byte(iloc.data, version)) return false;
    iloc.version = version;
    Fields f(walk_, iloc.data + 4, iloc.end);
    uint64_t sizes = 0, ignored = 0, count = 0;
    if (!f.number(2, sizes)) return false;
    const uint32_t offsetBytes = uint32_t(sizes >> 12), lengthBytes = uint32_t(sizes >> 8 & 15),
                   baseBytes = uint32_t(sizes >> 4 & 15),
                   indexBytes = iloc.version >= 1 ? uint32_t(sizes & 15) : 0;
    const uint32_t idBytes = iloc.version >= 2 ? 4 : 2;
    if (offsetBytes > 8 || lengthBytes > 8 || baseBytes > 8 || indexBytes > 8) return false;
    if (!f.number(iloc.version >= 2 ? 4 : 2, count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t id = 0, method = 0, base = 0, extents = 0;
        if (!f.number(idBytes, id) || (iloc.version >= 1 && !f.number(2, method)) ||
            !f.number(2, ignored) || !f.number(baseBytes, base) || !f.number(2, extents))
            return false;
        Item* item = nullptr;
        if (const auto it = items.find(uint32_t(id)); it != items.end()) item = &it->second;
        if (item) {
            item->construction = uint8_t(method & 15);
            item->located = true;
            item->extents.clear();
        }
        for (uint64_t e = 0; e < extents; ++e) {
            uint64_t offset = 0, length = 0;
            if (!f.number(indexBytes, ignored) || !f.number(offsetBytes, offset) ||
                !f.number(lengthBytes, length))
                return false;
            if (item) item->extents.push_back({add(base, offset), length});
        }
    }
    return true;
}

const Property* Meta::property(uint32_t item, uint32_t type) const {
    const auto it = items.find(item);
    if (it == items.end()) return nullptr;
    for (const uint32_t index : it->second.properties)
        if (index <= properties.size() && properties[index - 1].type == type)
            return &properties[index - 1];
    return nullptr;
}

bool Meta::size(uint32_t item, uint64_t& width, uint64_t& height) {
    const Property* ispe = property(item, fourCc("ispe"));
    uint8_t h[12];
    if (!ispe || ispe->end - ispe->data < 12 || !walk_.bytes(ispe->data, h, 12)) return false;
    width = be32(h + 4); // past the version and flags
    height = be32(h + 8);
    return width > 0 && height > 0;
}

bool Meta::data(uint32_t item, uint8_t* out, size_t most, size_t& got) {
    got = 0;
    const auto it = items.find(item);
    if (it == items.end() || !it->second.located || it->second.construction > 1) return false;
    const bool inIdat = it->second.construction == 1;
    for (const Extent& e : it->second.extents) {
        const uint64_t start = inIdat ? add(idat.data, e.offset) : e.offset;
        const uint64_t limit = inIdat ? idat.end : size_;
        const uint64_t length = e.length == 0 ? limit - std::min(start, limit) : e.length;
        if (start > limit || length > limit - start) return false;
        const size_t n = size_t(std::min<uint64_t>(length, most - got));
        if (!walk_.bytes(start, out + got, n)) return false;
        got += n;
        if (got == most) break;
    }
    return true;
}

uint64_t Meta::extentsEnd(uint32_t item) const {
    const auto it = items.find(item);
    if (it == items.end() || !it->second.located) return kNeverEnough;
    if (it->second.construction == 1) {
        for (const Extent& e : it->second.extents)
            if (add(add(idat.data, e.offset), e.length) > idat.end) return kNeverEnough;
        return idat.end;
    }
    uint64_t end = 0;
    for (const Extent& e : it->second.extents) end = std::max(end, add(e.offset, e.length));
    return end;
}

bool codedPicture(uint32_t type) {
    return type == fourCc("hvc1") || type == fourCc("av01");
}

// An auxiliary item that is the primary's alpha plane.
bool isAlpha(Walker& walk, const Meta& m, uint32_t item) {
    const Property* auxC = m.property(item, fourCc("auxC"));
    if (!auxC || auxC->end - auxC->data < 4) return false;
    char urn[64] = {}; // past the version and flags, up to its end or a zero
    const uint64_t n = std::min<uint64_t>(sizeof urn - 1, auxC->end - auxC->data - 4);
    if (!walk.bytes(auxC->data + 4, reinterpret_cast<uint8_t*>(urn), size_t(n))) return false;
    return std::strcmp(urn, "urn:mpeg:hevc:2015:auxid:1") == 0 ||
           std::strcmp(urn, "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha") == 0;
}

// The primary grid's tiles: rows x columns items of one size, each coded and declaring it,
// which cover the output picture and reach past it by less than a tile. libheif allocates the
// output the grid declares and decodes every tile: both bounded so by the size the primary's
// ispe declares, as it stands or turned (libheif's own writer puts a turned grid's shown size
// there). `width` and `height` become the grid's output. The bytes the tiles need, or
// kNeverEnough.
uint64_t gridNeeds(Meta& m, uint64_t& width, uint64_t& height) {
    uint8_t g[12];
    size_t got = 0;
    if (!m.data(m.primary, g, sizeof g, got) || got < 8) return kNeverEnough;
    const bool wide = (g[1] & 1) != 0;
    const uint64_t rows = uint64_t(g[2]) + 1, columns = uint64_t(g[3]) + 1;
    if (wide && got < 12) return kNeverEnough;
    const uint64_t outW = wide ? be32(g + 4) : be16(g + 4), outH = wide ? be32(g + 8) : be16(g + 6);
    if (!((outW == width && outH == height) || (outW == height && outH == width)) ||
        m.tiles.size() != rows * columns)
        return kNeverEnough;
    width = outW;
    height = outH;
    uint64_t tileW = 0, tileH = 0, end = 0;
    for (const uint32_t tile : m.tiles) {
        uint64_t w = 0, h = 0;
        if (!codedPicture(m.items[tile].type) || !m.size(tile, w, h) ||
            (tileW != 0 && (w != tileW || h != tileH)))
            return kNeverEnough;
        tileW = w;
        tileH = h;
        end = std::max(end, m.extentsEnd(tile));
    }
    if (columns * tileW < outW || rows * tileH < outH || (columns - 1) * tileW >= outW ||
        (rows - 1) * tileH >= outH)
        return kNeverEnough;
    return end;
}

} // namespace

// The boxes: ftyp, then meta (the primary item, the items' types, their properties: ispe the
// size, irot a turn, pixi the depth, auxC an alpha plane; where their data lies), the data.
// Refused (kNeverEnough): a primary that declares no size (libheif would size it from its coded
// data), a grid that does not match it, an alpha plane of another size, and data outside the
// file. Coded data can make a large picture from few bytes, so the picture is not bounded by it.
uint64_t HeifCheck(const FileBytes& f, Declared& d) {
    Walker walk(f);
    Box box;
    if (!boxAt(walk, 0, f.size(), box) || box.type != fourCc("ftyp")) return 0;
    Box meta;
    for (uint64_t at = box.end; boxAt(walk, at, f.size(), box); at = box.end)
        if (box.type == fourCc("meta")) {
            if (!boxAt(walk, at, f.size(), meta, true)) return 0;
            break;
        }
    Meta m(walk, f.size());
    if (meta.end == 0 || !m.read(meta)) return 0; // libheif says what it lacks
    uint64_t width = 0, height = 0;
    if (!m.size(m.primary, width, height)) return kNeverEnough;
    uint64_t bits = 8;
    if (const Property* pixi = m.property(m.primary, fourCc("pixi"))) {
        uint8_t p[2]; // past the version and flags: the channels, the first one's bits
        if (pixi->end - pixi->data >= 6 && walk.bytes(pixi->data + 4, p, 2) && p[0] > 0 && p[1] > 8)
            bits = 16;
    }
    bool alpha = false;
    for (const uint32_t aux : m.auxiliary) {
        if (!isAlpha(walk, m, aux)) continue;
        uint64_t w = 0, h = 0;
        if (!m.size(aux, w, h) || w != width || h != height) return kNeverEnough;
        alpha = true;
    }
    const uint32_t type = m.items[m.primary].type;
    const uint64_t needs = type == fourCc("grid") ? gridNeeds(m, width, height)
                           : codedPicture(type)   ? m.extentsEnd(m.primary)
                                                  : 0; // libheif decides
    // The size before the picture's turn: a quarter turn shows it the other way round.
    uint8_t turn = 0;
    const Property* irot = m.property(m.primary, fourCc("irot"));
    if (irot && irot->end > irot->data && walk.byte(irot->data, turn) && (turn & 1))
        std::swap(width, height);
    d = {int64_t(width), int64_t(height), int32_t(bits * (alpha ? 4 : 3))};
    d.bounded = false;
    return needs;
}

void HeifRoad(Decode& d, const Format& format) {
    MappedRoad<ReadHeif>(d, format);
}

} // namespace tl
