#pragma once
// fBatch, the main window: a tab strip over the four step pages, the status bar, the three
// buttons at the top right and the hidden auxiliary controls. This class builds the design,
// runs the window's own handlers (load, close, tabs, top buttons, the folder button of step 3,
// "Batch All >>" and "Stop") and lays the window out; the pages' behaviour lives in the classes
// wired to their controls.
//
// It is created hidden by the start-up routine, which places and shows it; closing it stores
// the settings and ends the program.
#include "platform/qt/file_dialog.h"
#include "workbench/services.h"
#include "workbench/windows/image_list.h"

#include <QSize>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace tl {

class FunctionBasketController;
class PageView;
class PictureBoxControl;
class Splitter;
class StatusBar;
class Step1Controller;
class Step1Page;
class Step2Controller;
class Step2Page;
class Step3Page;
class Step4Page;
class TabStrip;
struct StartupConfig;
class StartupConfigStore;
struct WorkbenchState;

class fBatch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kProgressHeight = 17;

    fBatch(const Services& services, StartupConfig& config, StartupConfigStore& store,
           QWidget* parent = nullptr);
    ~fBatch() override;

    // Image lists; the pages take their pictures from them.
    ImageList iTab; // tab pictures 1 to 4, the program's icon, the drag picture "drop"
    ImageList iTB;  // toolbar pictures
    ImageList IL;   // function tree pictures

    TabStrip* sTab;
    // Each page in a view of its own: the views share the page rectangle, one shown at a time,
    // and scroll a page that the window is too small for.
    std::array<PageView*, 4> pageViews{};
    Step1Page* Frame_step1;
    Step2Page* Frame_step2;
    Step3Page* Frame_step3;
    Step4Page* Frame_step4;
    QPushButton* cmdHelp;
    QPushButton* cmdOnline;
    QPushButton* cmdAbout;
    StatusBar* SB;
    QProgressBar* pb; // hidden; lies over status panel 2 during a batch run
    CommonDialog CD;  // the list files' open and save dialogs

    // Hidden auxiliaries.
    QListWidget* lFormat; // the 49 extensions that have file-type pictures, sorted
    PictureBoxControl* p16;
    ImageList iSmallFormat; // file-type pictures by lower-case extension
    QListWidget* LTemp;
    PictureBoxControl* iSrc; // the batch run's working picture box

    // The window's handlers.
    void Form_Initialize();
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void sTab_Click();
    void cmdHelp_Click();
    void cmdOnline_Click();
    void cmdAbout_Click();
    void cmdBrowse_Click();
    // "Batch All >>": clears StopRequested and runs the batch over the image basket. While it
    // runs the baskets, the step 2 and 3 pages and "Batch All >>" are disabled; Stop stays live.
    void CmdBatchAll_Click();
    // "Stop": the run ends before its next picture.
    void CmdStop_Click();
    // 0 or -1 (asked); cleared by every start, left as it is by the end of a run.
    int16_t StopRequested = 0;
    bool BatchInProgress() const { return batchInProgress_; }
    void bs11_SplitComplete();
    void bs12_SplitComplete();
    void bs13_SplitComplete();
    void bs14_SplitComplete();
    void bs21_SplitComplete();

    // The window's size with its frame and caption. Setting it before the window manager has
    // framed the window is corrected once the frame is known.
    QSize outerSize() const;
    void setOuterSize(QSize outer);

    // Runs a modal window (the about box); exec() unless replaced, so tests answer without a
    // modal loop.
    std::function<void(QDialog&)> runModal;

    // The function basket beside the tree, its toolbar and its list files.
    FunctionBasketController& functionBasketController() { return *functionBasket_; }
    const Services& services() const { return services_; }
    // The working picture, its engine and the parameter fields, for the window's life.
    WorkbenchState& workbench() { return *workbench_; }
    // The step 2 page at work: function tree, parameter panel, live preview, pick point.
    Step2Controller& step2() { return *step2_; }
    // The step 1 page at work: folder list, image basket and file preview.
    Step1Controller& step1() const { return *step1_; }
    StartupConfig& config() { return config_; }

signals:
    // The window has closed: its settings are stored and the program ends.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildDesign();
    void connectHandlers();
    void placeStep1Lists();                     // rows 8 and 9
    void placeFunctionBasket(int gapBelowTray); // rows 12 and 13
    // The smallest size at which each page shows all its controls whole.
    std::array<QSize, 4> pageMinimums() const;
    // Sets the minimum client size from the frame, and a stored outer size once the frame is
    // known.
    void correctOuterSize();

    Services services_;
    StartupConfig& config_;
    StartupConfigStore& store_;
    std::unique_ptr<WorkbenchState> workbench_; // made by Form_Initialize
    std::unique_ptr<Step2Controller> step2_;
    std::unique_ptr<Step1Controller> step1_;
    std::optional<QSize> pendingOuter_; // set before the frame was known
    bool unloaded_ = false;
    bool batchInProgress_ = false;
    bool closeAfterBatch_ = false; // closed during a run: closes once the run has ended
    // Last: it goes before the step 2 controller it works with.
    std::unique_ptr<FunctionBasketController> functionBasket_;
};

} // namespace tl
