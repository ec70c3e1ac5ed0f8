/*
 * Drives the step 2 page. It fills the function tree from the catalogue, turns a node selection
 * into a current function id, sets up the parameter panel and special frames for that function,
 * and runs the live preview through the engine. The panel, frames, controls and pick point are
 * members built in the constructor and share the workbench state. Each of their changes calls
 * sbFilter_ValueChanged, which previews the current function again. Tree selection arrives by two
 * signals, and a flag set during a mouse press stops one click from being handled twice.
 */
#include "workbench/windows/step2_controller.h"

#include <QEvent>
#include <QGuiApplication>
#include <utility>

#include "platform/qt/pending_events.h"
#include "platform/qt/picture_qt.h"
#include "ui/lux_slider.h"
#include "workbench/catalogue/function_tree.h"
#include "workbench/state/live_preview.h"
#include "workbench/state/sample_picture.h"
#include "workbench/state/workbench_state.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/colour_box.h"
#include "workbench/windows/guarded.h"
#include "workbench/windows/image_list.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/step2_page.h"
#include "workbench/windows/twips.h"
#include "workbench/windows/working_picture_box.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <utility>

namespace tl {

namespace {

// Every item carries its catalogue node index; only group items carry a key, which groupNode
// matches against.
constexpr int kNodeIndexRole = Qt::UserRole;
constexpr int kNodeKeyRole = Qt::UserRole + 1;
// The tree's pictures in IL.
constexpr int kFunctionPicture = 1, kGroupPicture = 2;

QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

Step2Controller::Step2Controller(Step2Page& page, const ImageList& treePictures,
                                 WorkbenchState& state, const Services& services, QObject* parent)
    : QObject(parent), panel(page.Frame_controls), frames(page.Frame_controls),
      controls(panel, frames, state.params, services.colourPicker,
               [this] { sbFilter_ValueChanged(); }),
      pick(*page.iOri, *page.iDst, *panel.Col[0], state, services.pendingEvents,
           [this] { sbFilter_ValueChanged(); }),
      page_(page), treePictures_(treePictures), state_(state), services_(services) {
    // The sample picture goes into the original's box here; TakeSamplePicture later takes it from
    // there as the working picture.
    page.iOri->setPicture(makeBitmapPicture(SamplePicture()));
    // Whatever moves the selection (a click, the arrow keys, a press dragged to another node)
    // shows that node's panel, so the panel and a step added from the selected node always
    // agree; a click on the node already selected sets its panel up again.
    connect(page.Lfunctions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // A change made while a mouse button is down belongs to a press, so the itemClicked that
        // follows it is skipped.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) nodeChangedByPress_ = true;
        guardedSlot([&] { Lfunctions_NodeClick(node); })();
    });
    connect(page.Lfunctions, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        // std::exchange reads and clears the flag, so only the click that follows a press-driven
        // change is skipped; a click on the node already selected causes no change and is handled
        // here.
        if (std::exchange(nodeChangedByPress_, false)) return;
        guardedSlot([&] { Lfunctions_NodeClick(node); })();
    });
    // The filter sees each viewport press before the tree does and clears any leftover flag, so a
    // stale flag cannot swallow this click.
    page.Lfunctions->viewport()->installEventFilter(this);
}

bool Step2Controller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_.Lfunctions->viewport() && event->type() == QEvent::MouseButtonPress)
        nodeChangedByPress_ = false;
    // Returning false lets the press reach the tree as usual.
    return false;
}

Step2Controller::~Step2Controller() = default;

// ---- the main window's load ----

void Step2Controller::FillFunctionTree() {
    QTreeWidget& tree = *page_.Lfunctions;
    // Filling again starts over rather than adding duplicate nodes.
    tree.clear();
    for (const catalogue::TreeNode& node : catalogue::kFunctionTree) {
        QTreeWidgetItem* item = nullptr;
        // Groups are top-level items. A function whose group has not been created yet is skipped,
        // so each group must come before its functions in kFunctionTree.
        if (node.isGroup()) {
            item = new QTreeWidgetItem(&tree);
            item->setIcon(0, treePictures_.icon(kGroupPicture));
            item->setData(0, kNodeKeyRole, qtext(node.text));
        } else {
            QTreeWidgetItem* group = groupNode(qtext(node.group));
            if (!group) continue;
            item = new QTreeWidgetItem(group);
            item->setIcon(0, treePictures_.icon(kFunctionPicture));
        }
        item->setText(0, qtext(node.text));
        // Both kinds of node carry their index; group indexes are filtered out when a node is
        // clicked.
        item->setData(0, kNodeIndexRole, node.index);
    }
}

void Step2Controller::TakeSamplePicture() {
    SetPicture(state_.picture, *page_.iOri);
    // The picture is first set from the original's box and only then handed to the engine.
    state_.picture.handToEngine();
}

void Step2Controller::ExpandFunctionGroups() {
    // Any group that is not found is skipped.
    for (const char* key : {"Deformations", "Colors", "Filters", "Adjustments"})
        if (QTreeWidgetItem* group = groupNode(QString::fromLatin1(key))) group->setExpanded(true);
}

QTreeWidgetItem* Step2Controller::groupNode(QStringView key) const {
    QTreeWidget& tree = *page_.Lfunctions;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree.topLevelItem(i);
        if (item->data(0, kNodeKeyRole).toString() == key) return item;
    }
    return nullptr;
}

int32_t Step2Controller::nodeIndex(const QTreeWidgetItem* item) {
    // A null item gives 0.
    return item ? item->data(0, kNodeIndexRole).toInt() : 0;
}

// ---- selecting a function ----

void Step2Controller::Lfunctions_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    const int32_t index = nodeIndex(node);
    // A click on a group node selects nothing and leaves the panel as it is.
    for (const int32_t group : catalogue::kGroupNodeIndexes)
        if (index == group) return;
    SelectFunctionNode(int16_t(index));
}

void Step2Controller::SelectFunctionNode(int16_t index) {
    ParameterFields& f = state_.params;
    f.CurrentFunctionId = catalogue::selectFunctionNode(index, f.CurrentFunctionId);
    SetupFunctionPanel(f.CurrentFunctionId);
    PreviewFunction(f.CurrentFunctionId);
}

void Step2Controller::SetupFunctionPanel(int32_t FunctionId) {
    // All special frames and the factors frame start hidden; showSpecialFrame and SetupSlider show
    // only the ones the function needs.
    for (QWidget* frame : {frames.frBanks, frames.FrmGlass, frames.FrmCurtain, frames.FrRotate,
                           frames.FrResize, panel.frFactors})
        frame->hide();
    // The pick timer stops here; EnablePointPick restarts it only for functions that pick a point.
    pick.tmrSelect.stop();
    // Picking off and the panel not ready until the set-up ends, even by an error.
    const PanelSetupScope setup(state_.params, state_.pick);
    // The slider rows and the option and colour frames are hidden, and each one is shown again
    // only by its own set-up.
    for (QWidget* row : panel.frFilter) row->hide();
    panel.frOption->hide();
    panel.frColor->hide();

    const QTreeWidgetItem* selected = page_.Lfunctions->currentItem();
    // With no current item, the header is built from an empty node text.
    const std::string nodeText = selected ? selected->text(0).toStdString() : std::string();
    page_.CLab->setText(QString::fromStdString(catalogue::panelHeader(FunctionId, nodeText)));

    const catalogue::PanelSpec& design = catalogue::panelSpec(FunctionId);
    // Rows are set up in order, because each row's set-up also places the rows above it.
    for (int32_t i = 0; i < design.rowCount(); ++i) SetupSlider(i, design.rows[size_t(i)]);
    if (!design.option.caption.empty()) SetupOption(design.option);
    if (design.pick) EnablePointPick();
    if (design.colours != catalogue::ColourBoxes::None)
        SetupColours(catalogue::hiddenColourBox(design.colours));
    showSpecialFrame(design.frame);
}

void Step2Controller::SetupSlider(int32_t row, const catalogue::SliderSpec& design) {
    const auto setup = tl::SetupSlider(state_.params, row, design);
    // A row that the slider set-up rejects stays hidden.
    if (!setup) return;
    const size_t r = size_t(row);
    panel.lblFInfo[r]->setText(QString::fromStdString(setup->caption));
    panel.lblFInfo[r]->adjustSize();
    panel.sbFilterTag[r] = QString::fromStdString(setup->factorTag);
    luxSlider& slider = *panel.sbFilter[r];
    applySliderRange(slider, *setup);
    {
        // The fine bar only follows the slider here; its own change would set the slider back
        // and forth on the way.
        QScrollBar& fine = *panel.sbFilterV[r];
        const QSignalBlocker quiet(&fine);
        fine.setMaximum(slider.Max());
        fine.setMinimum(slider.Min());
        fine.setValue(slider.Value());
    }
    // Rows 0 up to row are moved to the tops that this set-up gives, so the last row set up
    // decides where all the rows above it sit; setting up row 2, for example, moves rows 0, 1 and
    // 2.
    for (int32_t k = 0; k <= row; ++k) {
        QWidget* frame = panel.frFilter[size_t(k)];
        frame->move(frame->x(), pixelsOfTwips(setup->rowTops[size_t(k)]));
    }
    panel.frFilter[r]->show();
    panel.frFactors->show();
}

void Step2Controller::SetupOption(const catalogue::OptionSpec& option) {
    panel.lblOption->setText(qtext(option.caption));
    panel.lblOption->adjustSize();
    panel.chkOption->setValue(option.ticked ? 1 : 0);
    // The frame is widened to fit the label, the checkbox and a 150-twip margin; its height stays
    // the same.
    panel.frOption->resize(panel.lblOption->width() + panel.chkOption->width() + pixelsOfTwips(150),
                           panel.frOption->height());
    panel.frOption->show();
}

void Step2Controller::EnablePointPick() {
    tl::EnablePointPick(state_.pick, state_.picture.PictureWidth, state_.picture.PictureHeight);
    // The timer runs only while a picking function is shown.
    pick.tmrSelect.start();
}

void Step2Controller::SetupColours(int16_t hidden) {
    panel.Col[0]->show();
    panel.Col[1]->show();
    // The previous function's result is still on show: Col(0) takes its colour at the point.
    const WorkingPicture& wp = state_.picture;
    // When there is no colour at the pick point, Col(0) keeps its previous colour.
    if (const auto colour =
            colourUnderPickPoint(wp.PreviewBits, state_.pick, wp.PictureWidth, wp.PictureHeight))
        panel.Col[0]->setBackColor(uint32_t(*colour));
    // A value of 0 or 1 hides that box; any other value shows both.
    if (hidden == 0 || hidden == 1) panel.Col[size_t(hidden)]->hide();
    panel.frColor->show();
}

void Step2Controller::showSpecialFrame(catalogue::SpecialFrame frame) {
    using F = catalogue::SpecialFrame;
    // The Resize and Rotate frames are only shown; the other three also prepare the controls for
    // their frame.
    switch (frame) {
    case F::Banks:
        frames.frBanks->show();
        controls.enterBanks();
        break;
    case F::Glass:
        frames.FrmGlass->show();
        controls.enterGlassFrame();
        break;
    case F::Curtain:
        frames.FrmCurtain->show();
        controls.enterCurtainFrame();
        break;
    case F::Resize:
        frames.FrResize->show();
        break;
    case F::Rotate:
        frames.FrRotate->show();
        break;
    case F::None:
        break;
    }
}

// ---- the live preview ----

void Step2Controller::PreviewFunction(int32_t n) {
    PreviewHooks hooks;
    // The hooks let the state-level preview read the panel, run pending events and get the live
    // controls sized to the live preview box.
    hooks.readPanel = [this](Prologue p) { controls.readPanel(p); };
    hooks.pendingEvents = [this] { services_.pendingEvents.DoEvents(); };
    hooks.liveControls = [this] {
        return controls.liveControls({page_.iDst->width(), page_.iDst->height()});
    };
    // PreviewBits is read again after the call: previews may have nested in its events.
    if (tl::PreviewFunction(state_, n, hooks))
        PaintPixelArray(*page_.iDst, state_.picture.PreviewBits);
}

void Step2Controller::sbFilter_ValueChanged() {
    // Which control changed does not matter, because the current function is previewed with all of
    // the panel's values.
    PreviewFunction(state_.params.CurrentFunctionId);
}

} // namespace tl
