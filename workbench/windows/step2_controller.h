#pragma once
// The step 2 page at work: the function tree, the parameter panel with its special frames, the
// live preview and the pick point, wired to the page's controls. A click on a function node
// sets its panel up and previews it; every control of the panel previews again; the preview
// paints the engine's result one to one into the live preview box.
#include "workbench/catalogue/panel_table.h"
#include "workbench/services.h"
#include "workbench/windows/parameter_controls.h"
#include "workbench/windows/parameter_panel.h"
#include "workbench/windows/pick_point.h"
#include "workbench/windows/special_frames.h"

#include <QObject>
#include <cstdint>

class QTreeWidgetItem;

namespace tl {

class ImageList;
class Step2Page;
struct WorkbenchState;

class Step2Controller : public QObject {
    Q_OBJECT
public:
    // Builds the panel and the special frames in the page's control column and shows the sample
    // picture in the original's box, as designed.
    Step2Controller(Step2Page& page, const ImageList& treePictures, WorkbenchState& state,
                    const Services& services, QObject* parent = nullptr);
    ~Step2Controller() override;

    ParameterPanel panel;
    SpecialFrames frames;
    ParameterControls controls;
    PickPoint pick;

    // The main window's load: the tree filled from the catalogue (four groups, 69 functions);
    // the picture in the original's box taken as the working picture and handed to the engine;
    // the four groups expanded.
    void FillFunctionTree();
    void TakeSamplePicture();
    void ExpandFunctionGroups();

    // A click on a node: group nodes are ignored, any other selects its function.
    void Lfunctions_NodeClick(QTreeWidgetItem* node);
    // The node's function becomes the current one (an index without one keeps the current id),
    // its panel is set up and previewed.
    void SelectFunctionNode(int16_t index);
    // Shows the panel of a function with its set-up values; no preview runs meanwhile.
    void SetupFunctionPanel(int32_t FunctionId);
    // Reads the panel into the fields, lets pending events run, makes the engine call of `n`
    // (-1 makes none) and paints PreviewBits into the live preview box. Nothing while the panel
    // is being set up or a batch runs.
    void PreviewFunction(int32_t n);
    // The preview of the current function, whichever control asked.
    void sbFilter_ValueChanged();

    // The node index a tree item carries (0 for none).
    static int32_t nodeIndex(const QTreeWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupSlider(int32_t row, const catalogue::SliderSpec& design);
    void SetupOption(const catalogue::OptionSpec& option);
    void EnablePointPick();
    void SetupColours(int16_t hidden);
    void showSpecialFrame(catalogue::SpecialFrame frame);
    QTreeWidgetItem* groupNode(QStringView key) const;

    Step2Page& page_;
    const ImageList& treePictures_;
    WorkbenchState& state_;
    Services services_;
    // The current node changed during the mouse press now held: its click was handled then.
    bool nodeChangedByPress_ = false;
};

} // namespace tl
