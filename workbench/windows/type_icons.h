#pragma once
// The file-type icons of step 1 (`iSmallFormat`): a 16 x 16 icon for each of the 49 extensions
// of `lFormat`, drawn here (no icon theme is needed): a page with a folded corner, a small
// picture in the colour of the format's family, and a band in that colour carrying the
// extension's letters. Both lists and status panel 4 show them by their lower-case key.
#include <QImage>
#include <map>
#include <string>
#include <string_view>

namespace tl {

inline constexpr int kTypeIconSize = 16;

// One icon, ARGB with a transparent background, so it sits on any row colour.
QImage DrawTypeIcon(std::string_view extension);

// `ExtractIcon`: the icons keyed by the extensions of `lFormat`. A row whose key is missing
// (any other extension) is shown without an icon.
std::map<std::string, QImage> ExtractIcon();

} // namespace tl
