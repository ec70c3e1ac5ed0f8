#include "engine/image_io/readers/format_table.h"

#include "engine/image_io/readers/devil_read.h"
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/freeimage_read.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tl {

namespace {

// One row a format: a file named with one of its extensions takes its road; where FreeImage's
// detection or DevIL's choice finds the format in a file of another name, the row's FreeImage
// or DevIL fields say how that library's reading of it is bounded and put right. Formats with no
// extension of their own are found only so. A new format: its file under formats/ (its
// functions declared in formats.h) and its row here.
constexpr std::array kFormats{
    // FreeImage's formats, by their names.
    Format{.name = "BMP",
           .extensions = "bmp",
           .road = BmpRoad,
           .freeImage = FIF_BMP,
           .check = BmpCheck,
           .rows = ReadBmpRows,
           .fallback = BmpFallback,
           .devil = IL_BMP,
           .devilCheck = BmpCheck},
    Format{.name = "Targa",
           .extensions = "tga vda icb vst targa",
           .road = TargaRoad,
           .freeImage = FIF_TARGA,
           .flags = TARGA_LOAD_RGB888,
           .check = TargaCheck,
           .rows = ReadTargaRows,
           .fallback = TargaFallback,
           .devil = IL_TGA,
           .devilCheck = TargaCheck},
    Format{.name = "TIFF",
           .extensions = "tif tiff",
           .road = ByFreeImage,
           .freeImage = FIF_TIFF,
           .check = TiffCheck,
           .rows = ReadTiffRows,
           .prepare = TiffPrepare,
           .fixUp = TiffFixUp,
           .fixPixels = TiffFixPixels,
           .fallback = TiffFallback,
           .devil = IL_TIF}, // named, where DevIL finds one by content: not read so
    Format{.name = "PCX",
           .extensions = "pcx",
           .road = PcxRoad,
           .freeImage = FIF_PCX,
           .check = PcxCheck,
           .prepare = PcxPrepare,
           .devil = IL_PCX,
           .devilCheck = PcxCheck},
    Format{.name = "JPEG",
           .extensions = "jpg jpeg",
           .road = ByFreeImage,
           .freeImage = FIF_JPEG,
           .flags = JPEG_ACCURATE,
           .check = JpegCheck,
           .rows = ReadJpegRows,
           .prepare = JpegPrepare,
           .devil = IL_JPG,
           .devilCheck = JpegCheck},
    Format{.name = "PNG",
           .extensions = "png",
           .road = ByFreeImage,
           .freeImage = FIF_PNG,
           .check = PngCheck,
           .rows = ReadPngRows,
           .devil = IL_PNG,
           .devilCheck = PngCheck},
    Format{.name = "MNG",
           .extensions = "mng",
           .road = ByFreeImage,
           .freeImage = FIF_MNG,
           .check = PngCheck},
    // Whatever FreeImage finds in the file: JNG, or any other of its formats.
    Format{.name = "JNG",
           .extensions = "jng",
           .road = ByFreeImageDetection,
           .freeImage = FIF_JNG,
           .check = PngCheck},
    Format{.name = "Photoshop",
           .extensions = "psd pdd",
           .road = ByFreeImage,
           .freeImage = FIF_PSD,
           .check = PsdCheck,
           .devil = IL_PSD,
           .devilCheck = PsdCheck},
    Format{.name = "IFF",
           .extensions = "iff lbm",
           .road = ByFreeImage,
           .freeImage = FIF_IFF,
           .check = IffCheck,
           .devil = IL_ILBM,
           .devilCheck = IffCheck},
    Format{.name = "Dr. Halo",
           .extensions = "cut",
           .road = ByFreeImage,
           .freeImage = FIF_CUT,
           .check = DrHaloCheck,
           .devil = IL_CUT,
           .devilCheck = DrHaloCheck},
    Format{.name = "Sun raster",
           .extensions = "ras",
           .road = ByFreeImage,
           .freeImage = FIF_RAS,
           .check = SunRasterCheck,
           .fixPixels = SunRasterFixPixels,
           .devil = IL_SUN,
           .devilCheck = SunRasterCheck},
    Format{.name = "Koala",
           .extensions = "koa",
           .road = ByFreeImage,
           .freeImage = FIF_KOALA,
           .check = KoalaCheck},
    Format{.name = "Photo CD",
           .extensions = "pcd",
           .road = ByFreeImage,
           .freeImage = FIF_PCD,
           .check = PhotoCdCheck,
           .fixUp = PhotoCdFixUp},
    Format{.name = "WBMP",
           .extensions = "wbmp",
           .road = ByFreeImage,
           .freeImage = FIF_WBMP,
           .check = WbmpCheck},
    // XPM goes to FreeImage: DevIL's reader crashes on valid files.
    Format{.name = "XPM",
           .extensions = "xpm",
           .road = ByFreeImage,
           .freeImage = FIF_XPM,
           .check = XpmCheck,
           .devil = IL_XPM,
           .devilCheck = XpmCheck},
    Format{.name = "PBM",
           .extensions = "pbm",
           .road = ByFreeImage,
           .freeImage = FIF_PBM,
           .check = PnmCheck},
    Format{.name = "PGM",
           .extensions = "pgm",
           .road = ByFreeImage,
           .freeImage = FIF_PGM,
           .check = PnmCheck},
    Format{.name = "PPM",
           .extensions = "ppm",
           .road = ByFreeImage,
           .freeImage = FIF_PPM,
           .check = PnmCheck},
    Format{.name = "JPEG 2000",
           .extensions = "jp2",
           .road = Jpeg2000Road,
           .freeImage = FIF_JP2,
           .check = Jpeg2000Check},
    Format{.name = "JPEG 2000 codestream",
           .extensions = "j2k j2c jpc",
           .road = Jpeg2000Road,
           .freeImage = FIF_J2K,
           .check = Jpeg2000Check},
    // High dynamic range: colours of floating point, tone-mapped to 8 bits by the bridge.
    Format{.name = "OpenEXR",
           .extensions = "exr",
           .road = OpenExrRoad,
           .freeImage = FIF_EXR,
           .check = OpenExrCheck},
    Format{.name = "Radiance HDR",
           .extensions = "hdr",
           .road = ByFreeImage,
           .freeImage = FIF_HDR,
           .check = RadianceCheck,
           .fixUp = RadianceFixUp,
           .devil = IL_HDR,
           .devilCheck = RadianceCheck},
    // Developed by LibRaw: the extensions of the cameras LibRaw 0.20 reads (not Sigma's own
    // X3F, nor Rawzor's packing; "raw" stays DevIL's format).
    Format{.name = "Camera raw",
           .extensions = "3fr arw bay bmq cap cine cr2 cr3 crw cs1 dc2 dcr dng drf dsc erf fff ia "
                         "iiq k25 kc2 kdc mdc mef mos mrw nef nrw orf pef ptx pxn qtk raf rdc rw2 "
                         "rwl sr2 srf srw sti",
           .road = CameraRawRoad,
           .freeImage = FIF_RAW,
           .flags = RAW_DISPLAY},

    // Readers of our own on the libraries of today's formats.
    Format{.name = "WebP",
           .extensions = "webp",
           .road = WebpRoad,
           .freeImage = FIF_WEBP,
           .check = WebpCheck},
    Format{.name = "JPEG XR",
           .extensions = "jxr wdp hdp",
           .road = JpegXrRoad,
           .freeImage = FIF_JXR,
           .check = JpegXrCheck},
    Format{.name = "HEIF", .extensions = "heic heif", .road = HeifRoad, .check = HeifCheck},
    Format{.name = "AVIF", .extensions = "avif", .road = HeifRoad, .check = HeifCheck},

    // DevIL's formats, by their names, and the names DevIL reads by the content alone.
    Format{.name = "Silicon Graphics",
           .extensions = "sgi bw rgb rgba",
           .road = ByDevil,
           .freeImage = FIF_SGI,
           .check = SgiCheck,
           .devil = IL_SGI,
           .devilCheck = SgiDevilCheck,
           .devilFixUp = SgiDevilHighBytes},
    Format{.name = "DirectDraw surface",
           .extensions = "dds",
           .road = ByDevil,
           .freeImage = FIF_DDS,
           .check = DdsCheck,
           .devil = IL_DDS,
           .devilCheck = DdsDevilCheck},
    Format{.name = "Alias PIX",
           .extensions = "pix",
           .road = ByDevil,
           .devil = IL_PIX,
           .devilCheck = AliasPixCheck},
    Format{.name = "Quake II texture",
           .extensions = "wal",
           .road = ByDevil,
           .devil = IL_WAL,
           .devilCheck = QuakeTextureCheck},
    Format{.name = "Paint Shop Pro", .extensions = "psp", .road = ByDevil, .devil = IL_PSP},
    Format{.name = "Softimage PIC", .extensions = "pic", .road = ByDevil, .devil = IL_PIC},
    Format{.name = "Pixar",
           .extensions = "pxr",
           .road = ByDevil,
           .devil = IL_PXR,
           .devilCheck = PixarCheck},
    Format{.name = "Raw", .extensions = "raw", .road = ByDevil, .devil = IL_RAW},
    Format{.name = "DCX", .extensions = "dcx", .road = ByDevil, .devil = IL_DCX},
    Format{.name = "Homeworld", .extensions = "lif", .road = ByDevil, .devil = IL_LIF},
    Format{.name = "Half-Life model", .extensions = "mdl", .road = ByDevil, .devil = IL_MDL},
    Format{.name = "Doom lump", .extensions = "lmp", .road = ByDevil},
    Format{.name = "Palette", .extensions = "oil act pal", .road = ByDevil},

    // Found only by the libraries, in files of the names above.
    Format{.name = "PBM", .freeImage = FIF_PBMRAW, .check = PnmCheck},
    Format{.name = "PGM", .freeImage = FIF_PGMRAW, .check = PnmCheck},
    Format{.name = "PPM", .freeImage = FIF_PPMRAW, .check = PnmCheck},
    Format{
        .name = "PNM", .devil = IL_PNM, .devilCheck = DevilPnmCheck, .devilFixUp = DevilPnmLevels},
    Format{.name = "PFM", .freeImage = FIF_PFM, .check = PfmCheck},
    Format{.name = "Windows icon", .freeImage = FIF_ICO, .check = IconCheck},
    Format{.name = "GIF",
           .freeImage = FIF_GIF,
           .check = GifCheck,
           .devil = IL_GIF,
           .devilCheck = GifDevilCheck},
    Format{.name = "XBM", .freeImage = FIF_XBM, .check = XbmCheck},
    Format{.name = "Valve texture", .devil = IL_VTF, .devilCheck = ValveTextureCheck},
};

// The words of a row's extensions, one at a time.
constexpr bool holds(std::string_view extensions, std::string_view extension) {
    while (!extensions.empty()) {
        const size_t space = extensions.find(' ');
        if (extensions.substr(0, space) == extension) return true;
        if (space == std::string_view::npos) break;
        extensions.remove_prefix(space + 1);
    }
    return false;
}

// Each extension, FreeImage format and DevIL reader belongs to one row at most, so a lookup
// never depends on the rows' order.
constexpr bool eachInOneRow() {
    for (size_t i = 0; i < kFormats.size(); ++i)
        for (size_t j = i + 1; j < kFormats.size(); ++j) {
            const Format &a = kFormats[i], &b = kFormats[j];
            if ((a.freeImage != FIF_UNKNOWN && a.freeImage == b.freeImage) ||
                (a.devil != IL_TYPE_UNKNOWN && a.devil == b.devil))
                return false;
            std::string_view words = a.extensions;
            while (!words.empty()) {
                const size_t space = words.find(' ');
                if (holds(b.extensions, words.substr(0, space))) return false;
                if (space == std::string_view::npos) break;
                words.remove_prefix(space + 1);
            }
        }
    return true;
}
static_assert(eachInOneRow(), "an extension, FreeImage format or DevIL reader in two rows");

} // namespace

std::span<const Format> Formats() {
    return kFormats;
}

const Format* FormatOfExtension(const std::string& extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.empty() || lower.find(' ') != std::string::npos) return nullptr;
    for (const Format& f : kFormats)
        if (holds(f.extensions, lower)) return &f;
    return nullptr;
}

const Format* FormatOfFreeImage(FREE_IMAGE_FORMAT format) {
    for (const Format& f : kFormats)
        if (format != FIF_UNKNOWN && f.freeImage == format) return &f;
    return nullptr;
}

const Format* FormatOfDevil(ILenum type) {
    for (const Format& f : kFormats)
        if (type != IL_TYPE_UNKNOWN && f.devil == type) return &f;
    return nullptr;
}

} // namespace tl
