// The live preview of every FunctionId on the 200 x 174 sample picture: the dispatch, the
// engine call and the paint into a shown 200 x 174 picture box, once with the panel's defaults
// and once with every slider at its maximum, beside a plain copy of the same array and the
// paint alone.
#include "engine/bit_filter.h"
#include "qt_application.h"
#include "workbench/catalogue/dispatch_table.h"
#include "workbench/catalogue/function_tree.h"
#include "workbench/catalogue/panel_table.h"
#include "workbench/state/live_preview.h"
#include "workbench/state/sample_picture.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/working_picture_box.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

using namespace tl;

std::string functionName(int32_t id) {
    for (const catalogue::TreeNode& n : catalogue::kFunctionTree)
        if (n.functionId == id) return std::string(n.text);
    return id == catalogue::kThresholdId ? "Threshold" : "none";
}

// The working picture and the fields as the panel sets them up for one id.
std::unique_ptr<WorkbenchState> preparedState(int32_t id, bool maxima) {
    auto s = std::make_unique<WorkbenchState>();
    s->picture.SetPicture(SamplePicture());
    s->picture.handToEngine();
    s->params.PanelReady = true;
    const catalogue::PanelSpec& p = catalogue::panelSpec(id);
    for (int32_t i = 0; i < p.rowCount(); ++i) {
        const catalogue::SliderSpec& r = p.rows[size_t(i)];
        SetupSlider(s->params, i, r);
        s->params.takeSliderValue(i, maxima ? r.maximum : r.defaultValue);
    }
    s->params.OptionFlag = p.option.ticked;
    if (p.frame == catalogue::SpecialFrame::Banks) enterSwapRgb(s->params, {2, 1, 0});
    if (p.frame == catalogue::SpecialFrame::Glass) enterGlass(s->params, maxima ? 3 : 0, 0);
    if (p.frame == catalogue::SpecialFrame::Curtain) enterCurtain(s->params, maxima ? 3 : 0);
    EnablePointPick(s->pick, 200, 174);
    s->params.Colours = {
        colourUnderPickPoint(s->picture.PreviewBits, s->pick, 200, 174).value_or(0), 0x0000C0};
    return s;
}

// The live preview box, shown on the offscreen platform so that its repaint really paints.
PictureBoxControl& previewBox() {
    bench::ensureQtApplication();
    static PictureBoxControl box;
    static const bool shown = [] {
        box.resize(200, 174);
        box.show();
        return true;
    }();
    (void)shown;
    return box;
}

void BM_ArrayCopy(benchmark::State& state) {
    const auto s = preparedState(0, false);
    const PixelArray& src = s->picture.cFilter.bitsRef();
    for (auto _ : state) {
        PixelArray copy = src;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_ArrayCopy)->Unit(benchmark::kMicrosecond);

void BM_Preview(benchmark::State& state, int32_t id, bool maxima) {
    const auto s = preparedState(id, maxima);
    LiveControls live;
    live.rotateDegrees = maxima ? 45 : 30;
    live.rotateAntialias = maxima;
    const catalogue::DispatchContext ctx = previewContext(*s, live);
    PictureBoxControl& box = previewBox();
    for (auto _ : state) {
        if (auto result = catalogue::dispatch(s->picture.cFilter, id, ctx))
            s->picture.PreviewBits = std::move(*result);
        PaintPixelArray(box, s->picture.PreviewBits);
    }
}

void BM_Paint(benchmark::State& state) {
    const auto s = preparedState(0, false);
    PictureBoxControl& box = previewBox();
    for (auto _ : state) PaintPixelArray(box, s->picture.PreviewBits);
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
    for (int32_t id = 0; id < catalogue::kFunctionIdCount; ++id)
        for (bool maxima : {false, true}) {
            const std::string name = "BM_Preview/" + std::to_string(id) + "_" + functionName(id) +
                                     (maxima ? "/max" : "/default");
            benchmark::RegisterBenchmark(name.c_str(), BM_Preview, id, maxima)
                ->Unit(benchmark::kMicrosecond);
        }
    return true;
}();

} // namespace
