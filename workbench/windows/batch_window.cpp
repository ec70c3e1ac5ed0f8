#include "workbench/windows/batch_window.h"

#include "platform/core/blanks.h"
#include "platform/qt/folder_chooser.h"
#include "platform/qt/fso.h"
#include "platform/qt/message_box.h"
#include "platform/qt/shell.h"
#include "ui/colour_picker.h"
#include "ui/splitter.h"
#include "workbench/batch/batch_run.h"
#include "workbench/product.h"
#include "workbench/state/startup_config.h"
#include "workbench/state/startup_config_file.h"
#include "workbench/state/workbench_state.h"
#include "workbench/windows/about_box.h"
#include "workbench/windows/batch_window_host.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/design_pictures.h"
#include "workbench/windows/folder_tree.h"
#include "workbench/windows/function_basket_controller.h"
#include "workbench/windows/guarded.h"
#include "workbench/windows/list_view.h"
#include "workbench/windows/main_layout.h"
#include "workbench/windows/page_view.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/status_bar.h"
#include "workbench/windows/step1_controller.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/step2_controller.h"
#include "workbench/windows/step2_page.h"
#include "workbench/windows/step3_page.h"
#include "workbench/windows/step4_page.h"
#include "workbench/windows/tab_strip.h"
#include "workbench/windows/toolbar.h"
#include "workbench/windows/twips.h"
#include "workbench/windows/type_icons.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace tl {

namespace {

// The designed client area: 13,215 x 11,010 twips.
constexpr double kDesignWidthTwips = 13215, kDesignHeightTwips = 11010;
// The report box beside the command frame is never narrower than this.
constexpr int kReportMinimumWidth = 120;

// A control that refuses a computed place keeps its previous one.
void place(QWidget* w, const QRect& r) {
    if (r.width() < 0 || r.height() < 0) return;
    w->setGeometry(r);
}

// Moves a splitter's panes now, also while the window is hidden (a hidden widget's resize
// event waits for its showing, and the rows after a splitter read its panes' sizes).
void layOutPanes(Splitter* s) {
    s->setSplitterPosition(s->SplitterPosition());
}

// The top buttons' design places: Help, Online, About.
constexpr std::array<double, 3> kTopButtonLeftTwips{8640, 9480, 10320};

QRect topButtonPlace(size_t k) {
    return twipsRect(kTopButtonLeftTwips[k], 15, 735, 300);
}

QPushButton* pictureButton(QWidget* parent, const QImage& picture, size_t k) {
    auto* b = new QPushButton(parent);
    b->setIcon(QIcon(QPixmap::fromImage(picture)));
    b->setIconSize(picture.size());
    b->setGeometry(topButtonPlace(k));
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

fBatch::fBatch(const Services& services, StartupConfig& config, StartupConfigStore& store,
               QWidget* parent)
    : QWidget(parent), iTab(tabImages()), iTB(toolbarImages()), IL(treeImages()),
      CD(services.fileDialogs), runModal([](QDialog& d) { d.exec(); }), services_(services),
      config_(config), store_(store) {
    // The dialogs this window opens belong to it: the colour picker (the colour boxes of step
    // 2), the list files' open and save dialogs, the folder chooser of step 3.
    services_.colourPicker.setOwner(this);
    services_.fileDialogs.setOwner(this);
    services_.folderChooser.setOwner(this);
    buildDesign();
    Form_Initialize();
    connectHandlers();
    // Enter presses the push button that has the focus, as Space does (outside a dialog Qt
    // leaves Enter to a default button, which this window has none of).
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(true);
}

fBatch::~fBatch() = default;

void fBatch::buildDesign() {
    setWindowTitle(QString::fromUtf8(kMainCaption));
    setWindowIcon(windowIcon());
    resize(pixelsOfTwips(kDesignWidthTwips), pixelsOfTwips(kDesignHeightTwips));
    setMinimumSize(minimumClientSize(QSize())); // less the frame once it is known

    sTab = new TabStrip(this);
    sTab->addTab(QStringLiteral("Step 1 : Select Images"), iTab, 1);
    sTab->addTab(QStringLiteral("Step 2 : Select Functions"), iTab, 2);
    sTab->addTab(QStringLiteral("Step 3 : Save Settings"), iTab, 3);
    sTab->addTab(QStringLiteral("Step 4 : Get Ready"), iTab, 4);

    Frame_step1 = new Step1Page(iTB);
    Frame_step2 = new Step2Page(iTB, IL);
    Frame_step3 = new Step3Page(iTB);
    Frame_step4 = new Step4Page();
    const std::array<QWidget*, 4> pages{Frame_step1, Frame_step2, Frame_step3, Frame_step4};
    for (size_t k = 0; k < pages.size(); ++k) pageViews[k] = new PageView(pages[k], this);
    // The step 1 page is the one in front at start.
    for (size_t k = 1; k < pageViews.size(); ++k) pageViews[k]->hide();

    // Top right, at their design places wherever the window is wide enough (Form_Resize).
    cmdHelp = pictureButton(this, helpButtonPicture(), 0);
    cmdOnline = pictureButton(this, onlineButtonPicture(), 1);
    cmdAbout = pictureButton(this, aboutButtonPicture(), 2);
    sTab->setTabRowWidth(cmdHelp->x() - 2); // the tabs end where the buttons begin

    SB = new StatusBar(this);
    SB->addPanel(pixelsOfTwips(1800), pixelsOfTwips(1800), QString::fromUtf8(kMainCaption));
    SB->addPanel(pixelsOfTwips(2400), pixelsOfTwips(2400));
    SB->addPanel(pixelsOfTwips(1500), pixelsOfTwips(1500));
    SB->addPanel(pixelsOfTwips(2250), pixelsOfTwips(2250));
    SB->addPanel(pixelsOfTwips(4905), pixelsOfTwips(1440));

    pb = new QProgressBar(this);
    pb->setRange(0, 100);
    pb->setValue(0);
    pb->setTextVisible(false);
    pb->resize(pb->width(), kProgressHeight);
    pb->hide();

    lFormat = new QListWidget(this); // filled with the type-icon extensions at creation
    lFormat->setSortingEnabled(true);
    lFormat->hide();
    p16 = new PictureBoxControl(this);
    p16->setBackColor(0x80000005u); // window background
    p16->resize(16, 16);
    p16->hide();
    LTemp = new QListWidget(this);
    LTemp->hide();
    // Fil, the file list box of the current folder, comes with the folder listing.
    iSrc = new PictureBoxControl(this);
    iSrc->setAutoSize(true);
    iSrc->hide();
}

void fBatch::connectHandlers() {
    step2_ = std::make_unique<Step2Controller>(*Frame_step2, IL, *workbench_, services_);
    step1_ = std::make_unique<Step1Controller>(*Frame_step1, *SB, iSmallFormat, iTab, CD, services_,
                                               config_);
    connect(sTab, &TabStrip::Click, this, guardedSlot([this] { sTab_Click(); }));
    connect(cmdHelp, &QPushButton::clicked, this, guardedSlot([this] { cmdHelp_Click(); }));
    connect(cmdOnline, &QPushButton::clicked, this, guardedSlot([this] { cmdOnline_Click(); }));
    connect(cmdAbout, &QPushButton::clicked, this, guardedSlot([this] { cmdAbout_Click(); }));
    connect(Frame_step3->cmdBrowse, &QPushButton::clicked, this,
            guardedSlot([this] { cmdBrowse_Click(); }));
    connect(Frame_step4->CmdBatchAll, &QPushButton::clicked, this,
            guardedSlot([this] { CmdBatchAll_Click(); }));
    connect(Frame_step4->CmdStop, &QPushButton::clicked, this,
            guardedSlot([this] { CmdStop_Click(); }));
    connect(Frame_step1->bs11, &Splitter::SplitComplete, this,
            guardedSlot([this] { bs11_SplitComplete(); }));
    connect(Frame_step1->bs12, &Splitter::SplitComplete, this,
            guardedSlot([this] { bs12_SplitComplete(); }));
    connect(Frame_step1->bs13, &Splitter::SplitComplete, this,
            guardedSlot([this] { bs13_SplitComplete(); }));
    connect(Frame_step1->bs14, &Splitter::SplitComplete, this,
            guardedSlot([this] { bs14_SplitComplete(); }));
    connect(Frame_step2->bs21, &Splitter::SplitComplete, this,
            guardedSlot([this] { bs21_SplitComplete(); }));
    functionBasket_ = std::make_unique<FunctionBasketController>(
        *Frame_step2, *step2_, *workbench_, services_, CD, iTab.image(QStringLiteral("drop")));
}

void fBatch::Form_Initialize() {
    // The engine objects cFilter and PreviewRegion come with the working picture.
    workbench_ = std::make_unique<WorkbenchState>();
    for (const auto& [extension, icon] : ExtractIcon()) {
        const QString key = text(extension);
        lFormat->addItem(key);
        iSmallFormat.add(icon, key);
    }
}

void fBatch::Form_Load() {
    Step1Page& p1 = *Frame_step1;
    Step2Page& p2 = *Frame_step2;

    // 1. The panes, splitter by splitter, then the stored positions (each splitter clamps).
    p1.bs11->setLeftOrTopControl(p1.FT);
    p1.bs11->setRightOrBottomControl(p1.bs12);
    p1.bs12->setLeftOrTopControl(p1.bs13);
    p1.bs12->setRightOrBottomControl(p1.bs14);
    p1.bs13->setLeftOrTopControl(p1.plvFolder);
    p1.bs13->setRightOrBottomControl(p1.plvSelected);
    p1.bs14->setLeftOrTopControl(p1.Preview);
    p1.bs14->setRightOrBottomControl(p1.Frame_Preview);
    p2.bs21->setLeftOrTopControl(p2.Lfunctions);
    p2.bs21->setRightOrBottomControl(p2.pLSelectedFunctions);
    p1.bs11->setSplitterPosition(config_.SplitBs11);
    p1.bs12->setSplitterPosition(config_.SplitBs12);
    p1.bs13->setSplitterPosition(config_.SplitBs13);
    p1.bs14->setSplitterPosition(config_.SplitBs14);
    p2.bs21->setSplitterPosition(config_.SplitBs21);

    // 2. The function tree is filled from the catalogue.
    step2_->FillFunctionTree();

    // 3.
    p2.LSelectedFunctions->clear();

    // 4.
    workbench_->params.CurrentFunctionId = catalogue::kStartFunctionId;

    // 5. Folders. The tree is handed the source folder again with a separator appended,
    // whether it exists or not.
    const std::string source = config_.SourceFolder.trimmed();
    if (FSO().FolderExists(source)) p1.FT->SelectFolder(text(source));
    const std::string destination = config_.DestFolder.trimmed();
    if (FSO().FolderExists(destination)) Frame_step3->txtDestination->setText(text(destination));
    p1.FT->SelectFolder(text(source + "/"));

    // 6. The sample picture in iOri becomes the engine's input, masked by its rectangle.
    step2_->TakeSamplePicture();

    // 7. Settings into the controls; a value a control refuses leaves it as designed.
    Step3Page& p3 = *Frame_step3;
    if (config_.FormatIndex >= 0 && config_.FormatIndex < p3.cboFormat->count())
        p3.cboFormat->setCurrentIndex(config_.FormatIndex);
    Frame_step4->chkShowDestination->setValue(config_.ShowDestination);
    if (config_.BatchWorkers >= 0 && config_.BatchWorkers <= kMaxBatchWorkers)
        Frame_step4->sbWorkers->setValue(config_.BatchWorkers);
    p3.chkOverwrite->setValue(config_.Overwrite);
    p3.txtName->setText(text(config_.OutputName.trimmed()));

    // 8. The four group nodes of the function tree are expanded.
    step2_->ExpandFunctionGroups();
}

void fBatch::Form_Unload() {
    Step1Page& p1 = *Frame_step1;
    config_.SplitBs13 = p1.bs13->SplitterPosition();
    config_.SplitBs12 = p1.bs12->SplitterPosition();
    config_.SplitBs11 = p1.bs11->SplitterPosition();
    config_.SplitBs14 = p1.bs14->SplitterPosition();
    config_.SplitBs21 = Frame_step2->bs21->SplitterPosition();

    // A minimized window changes nothing; a maximized one keeps the last normal size.
    if (!isMinimized()) {
        if (isMaximized()) {
            config_.Maximized = -1;
        } else {
            const QSize outer = outerSize();
            config_.WindowHeight = outer.height() * kTwipsPerPixel;
            config_.WindowWidth = outer.width() * kTwipsPerPixel;
            config_.Maximized = 0;
        }
    }

    Step3Page& p3 = *Frame_step3;
    config_.FormatIndex = int16_t(p3.cboFormat->currentIndex()); // 0 to 17, or -1
    config_.ShowDestination = Frame_step4->chkShowDestination->Value();
    config_.BatchWorkers = int16_t(Frame_step4->sbWorkers->value());
    config_.Overwrite = p3.chkOverwrite->Value();
    config_.OutputName.assign(trimBlanks(p3.txtName->text().toStdString()));

    store_.SaveStartupConfig(config_);
}

void fBatch::sTab_Click() {
    const int selected = sTab->SelectedItem();
    for (int k = 1; k <= 4; ++k) {
        if (k != selected) continue;
        for (int other = 1; other <= 4; ++other)
            if (other != k) pageViews[size_t(other - 1)]->hide();
        pageViews[size_t(k - 1)]->show();
        pageViews[size_t(k - 1)]->raise();
        // Rather than on whatever follows the page that was hidden (the Help button).
        pageViews[size_t(k - 1)]->focusFirstControl();
        break;
    }
}

void fBatch::cmdHelp_Click() {
    const std::string help = services_.programFolder + kHelpPage;
    if (FSO().FileExists(help)) {
        // Without a browser (or any program for the page) the request goes nowhere: say so, and
        // where the page is, so the person can open it some other way.
        if (!services_.shell.OpenPath(help))
            services_.messages.MsgBox(QStringLiteral("The help page could not be opened.\nIt is "
                                                     "at: %1")
                                          .arg(text(help)),
                                      MessageIcon::Exclamation);
    } else {
        services_.messages.MsgBox(
            QStringLiteral("Help Files are Missing! Please Re-install Tessaloom Again"),
            MessageIcon::Information, QStringLiteral("Help Files Missing!"));
    }
}

void fBatch::cmdOnline_Click() {
    // Without a browser the request goes nowhere: the person gets the address to use elsewhere.
    if (!services_.shell.OpenAddress(kMakerWebPage))
        services_.messages.MsgBox(QStringLiteral("The web page could not be opened.\nIts address "
                                                 "is: %1")
                                      .arg(QString::fromLatin1(kMakerWebPage)),
                                  MessageIcon::Exclamation);
}

void fBatch::cmdAbout_Click() {
    fAbout about(this);
    runModal(about);
}

void fBatch::cmdBrowse_Click() {
    // The chooser's answer, BrowsedFolder: a folder, or "" when it was cancelled.
    const std::string chosen =
        services_.folderChooser.BrowseFolder(Frame_step3->txtDestination->text().toStdString());
    if (FSO().FolderExists(chosen)) Frame_step3->txtDestination->setText(text(chosen));
}

void fBatch::CmdBatchAll_Click() {
    // Disabled while a run goes on; a second run inside the first would share its pictures.
    if (batchInProgress_) return;
    StopRequested = 0;
    const BatchSettings settings = BatchSettingsOf(*this);
    {
        // What the run has read must not change under it; Stop and the report stay live.
        const std::array<QWidget*, 5> locked{Frame_step1, Frame_step2, Frame_step3,
                                             Frame_step4->CmdBatchAll, Frame_step4->sbWorkers};
        std::array<bool, 5> wasEnabled{};
        for (size_t k = 0; k < locked.size(); ++k) {
            wasEnabled[k] = locked[k]->isEnabled();
            locked[k]->setEnabled(false);
        }
        batchInProgress_ = true;
        const auto unlock = qScopeGuard([&] {
            for (size_t k = 0; k < locked.size(); ++k) locked[k]->setEnabled(wasEnabled[k]);
            batchInProgress_ = false;
        });
        BatchWindowHost host(*this);
        BatchRun run(*workbench_, host);
        run.Run(settings, functionBasket_->stepHooks());
    }
    if (std::exchange(closeAfterBatch_, false)) close();
}

void fBatch::CmdStop_Click() {
    StopRequested = -1;
}

QSize fBatch::outerSize() const {
    return frameGeometry().size();
}

void fBatch::setOuterSize(QSize outer) {
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull()) pendingOuter_ = outer; // to be corrected once the frame is known
    resize(outer - frame);
}

void fBatch::correctOuterSize() {
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(minimumClientSize(frame)); // first, so the corrected size may reach it
    if (!pendingOuter_ || !isVisible() || frame.isNull()) return;
    const QSize outer = *pendingOuter_;
    pendingOuter_.reset();
    if (!isMaximized() && !isMinimized()) resize(outer - frame);
}

void fBatch::Form_Resize() {
    // The minimum size is the window's own (correctOuterSize), never a resize issued while the
    // window manager resizes the window.
    if (isMinimized()) return;

    WindowSizes sizes;
    sizes.client = size();
    sizes.statusHeight = SB->height();
    sizes.stepThreePicture = Frame_step3->iB->size();
    sizes.controlsWidth = Frame_step2->Frame_controls->width();
    sizes.reportTop = Frame_step4->RTF->y();
    sizes.commandWidth = Frame_step4->Frame_command->width();
    sizes.progressHeight = pb->height();
    sizes.statusPanel2 = SB->panelRect(2);
    sizes.topButtons = topButtonPlace(0) | topButtonPlace(2);
    sizes.pageMinimum = pageMinimums();
    sizes.scrollBar = pageViews[0]->scrollBarExtent();
    const WindowLayout L = windowLayout(sizes);

    place(SB, L.statusBar); // the status bar docks itself along the bottom edge

    place(sTab, L.sTab);
    const std::array<QPushButton*, 3> top{cmdHelp, cmdOnline, cmdAbout};
    for (size_t k = 0; k < top.size(); ++k)
        top[k]->move(topButtonPlace(k).topLeft() + QPoint(L.topButtonsShift, 0));
    sTab->setTabRowWidth(L.tabRowWidth);
    for (size_t k = 0; k < pageViews.size(); ++k) pageViews[k]->place(L.page, L.pages[k]);
    Frame_step3->iB->move(L.iB);

    Step1Page& p1 = *Frame_step1;
    place(p1.bs11, L.bs11);
    for (Splitter* s : {p1.bs11, p1.bs12, p1.bs13, p1.bs14}) layOutPanes(s);
    placeStep1Lists();

    place(Frame_step2->bs21, L.bs21);
    layOutPanes(Frame_step2->bs21);
    place(Frame_step2->Frame_controls, L.frameControls);
    placeFunctionBasket(1);

    place(Frame_step4->RTF, L.rtf);
    Frame_step4->Frame_command->move(L.frameCommandLeft, Frame_step4->Frame_command->y());
    place(pb, L.pb);

    step1_->FitPreview();
}

namespace {
// The extent of a container's children at their design places, hidden ones included (the
// parameter panel shows different frames in one place), less those the layout stretches.
QSize designExtent(const QWidget& container, std::initializer_list<const QWidget*> stretched) {
    constexpr int kMargin = 2; // so a focus frame on the edge shows too
    QSize extent;
    for (const QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() ||
            std::find(stretched.begin(), stretched.end(), child) != stretched.end())
            continue;
        extent = extent.expandedTo(QSize(child->geometry().right() + 1 + kMargin,
                                         child->geometry().bottom() + 1 + kMargin));
    }
    return extent;
}
} // namespace

std::array<QSize, 4> fBatch::pageMinimums() const {
    const Step2Page& p2 = *Frame_step2;
    // The basket's buttons whole beside as much of the tree, at the middle position the window
    // first opens with (a bar moved from there narrows one pane, and stays in reach to move
    // back); the tree and the lists scroll on their own.
    int buttons = 0;
    for (int k = 1; k <= p2.TBTray->buttonCount(); ++k)
        if (const QWidget* b = p2.TBTray->button(k))
            buttons = std::max(buttons, b->x() + b->width());
    const int treeAndBasket = splitterSpan(50, buttons, buttons, p2.bs21->SplitterWidth());
    const QSize column = designExtent(*p2.Frame_controls, {});

    const Step4Page& p4 = *Frame_step4;
    QSize step4 = designExtent(p4, {p4.RTF, p4.Frame_command});
    step4 = step4.expandedTo(QSize(Step4Page::kCommandWidth + 10 + kReportMinimumWidth,
                                   p4.Frame_command->geometry().bottom() + 1));
    // Step 1's splitters share whatever room there is; its tree and lists scroll on their own.
    return {QSize(), QSize(treeAndBasket + 5 + p2.Frame_controls->width(), column.height()),
            designExtent(*Frame_step3, {Frame_step3->iB}), step4};
}

void fBatch::placeStep1Lists() {
    Step1Page& p = *Frame_step1;
    place(p.lvFolder, listUnderToolbar(p.plvFolder->contentsRect().size(), p.TBFolder->y(),
                                       p.TBFolder->height(), 0));
    place(p.lvSelected, listUnderToolbar(p.plvSelected->contentsRect().size(), p.TBSelected->y(),
                                         p.TBSelected->height(), 17));
}

void fBatch::placeFunctionBasket(int gapBelowTray) {
    Step2Page& p = *Frame_step2;
    place(p.LSelectedFunctions, functionBasket(p.pLSelectedFunctions->contentsRect().size(),
                                               p.TBTray->height(), gapBelowTray));
    place(p.TBTray, trayToolbar(p.pLSelectedFunctions->width(), p.TBTray->height()));
}

void fBatch::bs11_SplitComplete() {
    bs12_SplitComplete();
}

void fBatch::bs12_SplitComplete() {
    bs13_SplitComplete();
}

void fBatch::bs13_SplitComplete() {
    placeStep1Lists();
    step1_->FitPreview();
}

void fBatch::bs14_SplitComplete() {
    step1_->FitPreview();
}

void fBatch::bs21_SplitComplete() {
    placeFunctionBasket(0);
}

void fBatch::closeEvent(QCloseEvent* e) {
    // A close during a batch run stops it; the window closes when the picture in work is
    // done, and the run's own button handler closes it then.
    if (batchInProgress_) {
        StopRequested = -1;
        closeAfterBatch_ = true;
        e->ignore();
        return;
    }
    // Otherwise the close is never refused.
    if (!unloaded_) {
        unloaded_ = true;
        guardedSlot([this] { Form_Unload(); })();
        e->accept();
        emit Unloaded();
        return;
    }
    e->accept();
}

void fBatch::resizeEvent(QResizeEvent*) {
    correctOuterSize();
    guardedSlot([this] { Form_Resize(); })();
}

void fBatch::moveEvent(QMoveEvent*) {
    correctOuterSize();
}

void fBatch::showEvent(QShowEvent*) {
    correctOuterSize();
    // The pages are shown by now, so their splitters have laid out their panes.
    guardedSlot([this] { Form_Resize(); })();
}

void fBatch::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) guardedSlot([this] { Form_Resize(); })();
    QWidget::changeEvent(e);
}

} // namespace tl
