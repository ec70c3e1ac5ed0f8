/*
 * Shows a file's preview on the step 1 page: ShowPictureInfo hides the preview box, has the
 * FilePreview read the file, builds a fit source from its copy, fills the labels and status panel
 * 4 from the preview's texts and then fits. FitPreview asks tl::FitPreview for the box's place
 * inside the pane, and scales fitSource_ again only when the placed size differs from fitted_;
 * otherwise it only moves the box. prepareFitSource clears fitted_, so the first fit after a new
 * file always scales.
 */
#include "workbench/windows/preview_pane.h"

#include "platform/qt/picture_qt.h"
#include "workbench/basket/preview_fit.h"
#include "workbench/windows/image_list.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/status_bar.h"
#include "workbench/windows/step1_page.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace tl {

namespace {

constexpr int kStatusPanel = 4;

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// No pane is larger than the screens together.
QSize largestPane() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize all = screen ? screen->virtualSize() : QSize();
    // Without a primary screen, or with an invalid or empty virtual size, the bound falls back to
    // 4096 by 4096.
    return all.isValid() && !all.isEmpty() ? all : QSize(4096, 4096);
}

} // namespace

PreviewPane::PreviewPane(Step1Page& page, StatusBar& status, const ImageList& typeIcons)
    : page_(page), status_(status), typeIcons_(typeIcons) {}

void PreviewPane::ShowPictureInfo(const std::string& path) {
    // FitPreview shows the box again only when the new copy can be placed; a file without a
    // picture leaves it hidden.
    page_.PPreview->hide();
    preview_.ShowPictureInfo(path);
    prepareFitSource();

    const PreviewTexts& t = preview_.Texts();
    // An extension without a type icon leaves the panel's icon as it was.
    const QImage icon = typeIcons_.image(text(t.StatusIconKey));
    if (!icon.isNull()) status_.setPanelIcon(kStatusPanel, icon);
    status_.setPanelText(kStatusPanel, text(t.Status));
    page_.LFileName->setText(text(t.FileName));
    page_.LType->setText(text(t.Type));
    page_.LResolution->setText(text(t.Resolution));
    page_.LLocation->setText(text(t.Location));
    FitPreview();
}

void PreviewPane::prepareFitSource() {
    // Cleared so that the next FitPreview rescales even when the new picture gets the same placed
    // size as the old one.
    fitted_ = QSize();
    const Bitmap32& copy = preview_.Picture();
    if (copy.empty()) {
        fitSource_ = QImage();
        return;
    }
    fitSource_ = toQImage(copy);
    const QSize bound = largestPane();
    // The aspect ratio is kept: an 8000 by 2000 copy against a 4000 by 3000 bound is scaled by
    // 0.5, to 4000 by 1000.
    if (fitSource_.width() > bound.width() || fitSource_.height() > bound.height())
        fitSource_ = fitSource_.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void PreviewPane::FitPreview() {
    PictureBoxControl& box = *page_.PPreview;
    const Bitmap32& copy = preview_.Picture();
    const PreviewPlacement p =
        tl::FitPreview(page_.Preview->width(), page_.Preview->height(), copy.width, copy.height);
    if (!p.visible || fitSource_.isNull()) {
        box.hide();
        return;
    }
    const QSize size(p.width, p.height);
    if (size != fitted_) {
        const QImage scaled =
            fitSource_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        box.setGeometry(p.left, p.top, p.width, p.height);
        box.setPicture(makeBitmapPicture(bitmapFromQImage(scaled)));
        fitted_ = size;
    } else {
        // Same size, for example the pane grew but the picture was already at its largest: only
        // the position changes and no scaling is done.
        box.move(p.left, p.top);
    }
    box.show();
}

} // namespace tl
