#pragma once
// The file preview of the step 1 page on its controls: `ShowPictureInfo` reads a clicked file
// (FilePreview), fills the four labels and status panel 4, and `FitPreview` draws the full-size
// copy scaled and centred into `PPreview` inside the pane `Preview`. A re-fit after a resize or
// a splitter drag scales the copy again without reading the file.
#include "workbench/basket/file_preview.h"

#include <QImage>
#include <QSize>
#include <string>

namespace tl {

class ImageList;
class StatusBar;
class Step1Page;

class PreviewPane {
public:
    // `typeIcons` is `iSmallFormat`: status panel 4 shows the file's type icon from it.
    PreviewPane(Step1Page& page, StatusBar& status, const ImageList& typeIcons);

    void ShowPictureInfo(const std::string& path);
    void FitPreview();

private:
    // The copy as the source of every fit: reduced once to the screen when it is larger, so
    // that re-fitting while the window is resized stays quick for very large pictures.
    void prepareFitSource();

    Step1Page& page_;
    StatusBar& status_;
    const ImageList& typeIcons_;
    FilePreview preview_;
    QImage fitSource_;
    QSize fitted_; // the size fitSource_ was last scaled to
};

} // namespace tl
