// The function basket: Add, Remove, Start Over and the moves with their rules, the rows each
// entry names, and the chain replays from the unprocessed picture, also when the basket changes
// in the middle of a walk.
#include "workbench/steps/function_basket.h"

#include "platform/core/gdi_region.h"
#include "tests/workbench/steps/steps_test_util.h"
#include "workbench/state/live_preview.h"
#include "workbench/state/sample_picture.h"
#include "workbench/steps/chain_preview.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tl {
namespace {

// Tree nodes and their FunctionIds.
constexpr int32_t kBrightnessNode = 2, kResizeNode = 8, kBlurNode = 12, kNegativeNode = 23;

// Each test starts from the sample picture already in the engine, with the panel marked ready.
// OriginalBits is kept as the reference that every replay starts from.
class Basket : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state.picture.SetPicture(SamplePicture()));
        state.picture.handToEngine();
        state.params.PanelReady = true;
        original = state.picture.OriginalBits;
    }
    // Previews the node with these parameters and then adds it, so the step starts from a preview,
    // the same way a user adds one.
    bool add(int32_t node, std::array<int32_t, 3> params, bool option = false) {
        return test::previewThenAdd(state, basket, node, params, option);
    }
    // These helpers apply one engine call directly to the given pixels. They give the expected
    // result without going through the basket.
    static PixelArray bright(const PixelArray& in) {
        return test::directCall(in, [](cBitFilter& e) { return e.BRIGHTNESS(50); });
    }
    static PixelArray negative(const PixelArray& in) {
        return test::directCall(in, [](cBitFilter& e) { return e.Invert(); });
    }
    static PixelArray blur(const PixelArray& in) {
        return test::directCall(in, [](cBitFilter& e) { return e.Blurs(1); });
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const BasketEntry& e : basket.Entries()) t.push_back(e.text);
        return t;
    }
    // The row in the step table that each entry points to, in display order.
    std::vector<int16_t> rows() const {
        std::vector<int16_t> r;
        for (const BasketEntry& e : basket.Entries()) r.push_back(e.row);
        return r;
    }
    // Both the preview and the engine's copy must hold the picture, because every preview or
    // replay leaves the two equal.
    void expectShows(const PixelArray& picture) {
        EXPECT_TRUE(state.picture.PreviewBits == picture);
        EXPECT_TRUE(state.picture.cFilter.bitsRef() == picture);
    }
    // Brightness 50, Negative, Blur 1 in rows 1 to 3.
    void addThree() {
        ASSERT_TRUE(add(kBrightnessNode, {50, 0, 0}));
        ASSERT_TRUE(add(kNegativeNode, {0, 0, 0}));
        ASSERT_TRUE(add(kBlurNode, {1, 0, 0}));
    }

    WorkbenchState state;
    FunctionBasket basket;
    StepHooks hooks;
    PixelArray original;
};

TEST_F(Basket, AddWithoutAFunctionNodeChangesNothing) {
    state.params.Params = {50, 0, 0};
    // Node 1 is previewed first, so the engine's picture is checked after a preview of a node that
    // is no function.
    PreviewFunction(state, 1, PreviewHooks{});
    for (const std::optional<int32_t> node :
         {std::optional<int32_t>{}, std::optional<int32_t>{1}, std::optional<int32_t>{11},
          std::optional<int32_t>{31}, std::optional<int32_t>{61}, std::optional<int32_t>{0},
          std::optional<int32_t>{74}}) {
        // None of these nodes (no node, 0, 1, 11, 31, 61, 74) names a function, so Add and
        // AddableNodeText refuse them all.
        EXPECT_FALSE(basket.Add(state, node, {})) << node.value_or(-1);
        EXPECT_FALSE(AddableNodeText(node));
    }
    EXPECT_TRUE(basket.Empty());
    EXPECT_EQ(basket.Ltray().RowCount(), 0);
    EXPECT_TRUE(state.picture.cFilter.bitsRef() == original);
}

TEST_F(Basket, AddRecordsThePanelAndHandsThePreviewOn) {
    state.pick.PickPixelX = 98.5f;
    state.pick.PickPixelY = 3;
    state.params.Colours = {0, 255};
    state.params.Pattern = "squary";
    basket.Select(-1);
    ASSERT_TRUE(add(kBrightnessNode, {50, 7, -8}, true));
    EXPECT_EQ(basket.Entries(), (std::vector<BasketEntry>{{"Brightness", 1}}));
    const FunctionStep* row = basket.Ltray().Row(1);
    ASSERT_NE(row, nullptr);
    // The step records the name, FunctionId 1, the three parameters, both colours, the option, the
    // pattern and the pick point, as they stood on the panel when the step was added.
    EXPECT_EQ(*row,
              (FunctionStep{"Brightness", 1, {50, 7, -8}, {0, 255}, true, "squary", 98.5f, 3}));
    // The previewed result is handed on, so the basket's first step already shows in the preview
    // and in the engine.
    expectShows(bright(original));

    // The same function again starts from the first one's result; the selection stays.
    basket.Select(0);
    ASSERT_TRUE(add(kBrightnessNode, {50, 0, 0}));
    EXPECT_EQ(rows(), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(basket.Selected(), 0);
    expectShows(bright(bright(original)));
    // Replaying the chain from the original gives the same pixels as the two adds one after the
    // other.
    EXPECT_EQ(PreviewChain(state, basket, hooks), Repaint::ThroughPreview);
    expectShows(bright(bright(original)));
}

TEST_F(Basket, RemovingAMiddleStepKeepsItsRowButNoReaderReachesIt) {
    addThree();
    // Before any Select, RemoveSelected answers Nothing and removes nothing.
    EXPECT_EQ(basket.RemoveSelected(), BasketFollowUp::Nothing);
    basket.Select(1);
    EXPECT_EQ(basket.RemoveSelected(), BasketFollowUp::PreviewChain);
    EXPECT_EQ(basket.Selected(), -1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Brightness", "Blur"}));
    // The entries keep rows 1 and 3, and row 2 stays in the table with no entry pointing to it.
    EXPECT_EQ(rows(), (std::vector<int16_t>{1, 3}));
    EXPECT_EQ(basket.Ltray().RowCount(), 3);
    const std::vector<FunctionStep> steps = basket.Steps();
    ASSERT_EQ(steps.size(), 2u);
    // Steps are read through the entries' rows, so the stranded row 2 is skipped. Brightness comes
    // back as FunctionId 1 and Blur as FunctionId 6.
    EXPECT_EQ(steps[0].FunctionId, 1);
    EXPECT_EQ(steps[1].FunctionId, 6);
    EXPECT_EQ(CarryOut(BasketFollowUp::PreviewChain, state, basket, hooks),
              Repaint::ThroughPreview);
    // The replay skips Negative and gives Blur applied to Brightness applied to the original.
    expectShows(blur(bright(original)));
}

TEST_F(Basket, RemovingTheOnlyStepShowsTheUnprocessedPicture) {
    ASSERT_TRUE(add(kResizeNode, {100, 0, 0}, true));
    ASSERT_EQ(PreviewChain(state, basket, hooks), Repaint::ThroughPreview);
    // The Resize step has shrunk the preview to 100 wide before the removal.
    ASSERT_EQ(state.picture.PreviewBits.width(), 100);
    basket.Select(0);
    const BasketFollowUp followUp = basket.RemoveSelected();
    EXPECT_EQ(followUp, BasketFollowUp::ShowUnprocessed);
    EXPECT_EQ(CarryOut(followUp, state, basket, hooks), Repaint::ThroughPreview);
    expectShows(original);
    // The header is back to 204 x -178, the bordered size of the 200 x 174 sample, and the engine
    // is pointed at the main region again.
    EXPECT_EQ(state.picture.PreviewHeader().biWidth, 204);
    EXPECT_EQ(state.picture.PreviewHeader().biHeight, -178);
    Rect box{};
    GetRgnBox(state.picture.PreviewRegion->RegionMain(), box);
    EXPECT_EQ(box, (Rect{0, 0, 200, 174}));
    EXPECT_EQ(state.picture.cFilter.regionHandle(), state.picture.PreviewRegion->RegionMain());
    // The entry is gone, but its row stays in the table.
    EXPECT_EQ(basket.Ltray().RowCount(), 1);
    EXPECT_EQ(PreviewChain(state, basket, hooks), Repaint::None); // "Refresh" on an empty basket
}

TEST_F(Basket, StartOverEmptiesBothListsOnlyWhenThereIsAStep) {
    // Clearing an empty basket asks for nothing.
    EXPECT_EQ(basket.Clear(), BasketFollowUp::Nothing);
    addThree();
    basket.Select(2);
    // With steps present, Clear empties both the entries and the table, drops the selection and
    // asks for the unprocessed picture.
    EXPECT_EQ(basket.Clear(), BasketFollowUp::ShowUnprocessed);
    EXPECT_TRUE(basket.Empty());
    EXPECT_EQ(basket.Ltray().RowCount(), 0);
    EXPECT_EQ(basket.Selected(), -1);
    EXPECT_EQ(CarryOut(BasketFollowUp::ShowUnprocessed, state, basket, hooks),
              Repaint::ThroughPreview);
    expectShows(original);
    ASSERT_TRUE(add(kNegativeNode, {0, 0, 0}));
    EXPECT_EQ(rows(), (std::vector<int16_t>{1})); // rows count from 1 again
}

TEST_F(Basket, MovesFollowTheirRules) {
    struct Case {
        int32_t selected;
        bool up;
        BasketFollowUp followUp;
        std::vector<std::string> order;
        int32_t selectedAfter;
    };
    const std::vector<std::string> unchanged = {"Brightness", "Negative", "Blur"};
    // A move with no selection, or one past the top or the bottom, asks for Nothing. A valid move
    // swaps two neighbours, and the selection follows the moved entry. For example, moving index 2
    // up puts Negative at index 1 and selects 1.
    const Case cases[] = {
        {-1, true, BasketFollowUp::Nothing, unchanged, -1},
        {-1, false, BasketFollowUp::Nothing, unchanged, -1},
        {0, true, BasketFollowUp::Nothing, unchanged, 0},
        {2, false, BasketFollowUp::Nothing, unchanged, 2},
        {0, false, BasketFollowUp::PreviewChain, {"Negative", "Brightness", "Blur"}, 1},
        {2, true, BasketFollowUp::PreviewChain, {"Brightness", "Blur", "Negative"}, 1},
        {1, true, BasketFollowUp::PreviewChain, {"Negative", "Brightness", "Blur"}, 0},
    };
    addThree();
    for (const Case& c : cases) {
        // Each case starts from a new basket loaded from the same steps, so earlier cases cannot
        // change later ones.
        FunctionBasket fresh;
        ASSERT_TRUE(fresh.Replace(basket.Steps()));
        fresh.Select(c.selected);
        EXPECT_EQ(c.up ? fresh.MoveUp() : fresh.MoveDown(), c.followUp) << c.selected << c.up;
        std::vector<std::string> order;
        for (const BasketEntry& e : fresh.Entries()) {
            order.push_back(e.text);
            // After a move, each entry's row must still hold the step with that entry's name.
            EXPECT_EQ(fresh.Ltray().Row(e.row)->name, e.text) << "an entry left its row";
        }
        EXPECT_EQ(order, c.order) << c.selected << c.up;
        EXPECT_EQ(fresh.Selected(), c.selectedAfter) << c.selected << c.up;
    }
}

TEST_F(Basket, TheChainFollowsTheOrderShownAndResetsTheSizeOfResizeSteps) {
    ASSERT_TRUE(add(kResizeNode, {100, 0, 0}, true));
    ASSERT_TRUE(add(kNegativeNode, {0, 0, 0}));
    ASSERT_TRUE(add(kBrightnessNode, {50, 0, 0}));
    basket.Select(2);
    ASSERT_EQ(basket.MoveUp(), BasketFollowUp::PreviewChain); // Resize, Brightness, Negative
    ASSERT_EQ(PreviewChain(state, basket, hooks), Repaint::ThroughPreview);
    EXPECT_EQ(state.picture.PreviewBits.width(), 100);
    // The Resize step at the front halves the 200 x 174 sample to 100 x 87.
    EXPECT_EQ(state.picture.PreviewBits.height(), 87);
    basket.Select(0);
    ASSERT_EQ(basket.RemoveSelected(), BasketFollowUp::PreviewChain);
    // With Resize removed, no step shrinks the picture, so the result comes back at full size.
    EXPECT_EQ(ShowChainResult(state, basket, hooks), Repaint::Direct);
    expectShows(negative(bright(original)));
    EXPECT_EQ(state.params.Params[0], 0); // the fields hold the last step
}

TEST_F(Basket, AWalkStartsAgainWhenTheBasketChangesDuringAStep) {
    addThree();
    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<PixelArray()> shows;
    };
    const std::vector<Change> changes = {
        {"remove a later step",
         [&] {
             basket.Select(2);
             EXPECT_EQ(CarryOut(basket.RemoveSelected(), state, basket, hooks), Repaint::None);
         },
         [&] { return negative(bright(original)); }},
        {"move",
         [&] {
             basket.Select(0);
             EXPECT_EQ(CarryOut(basket.MoveDown(), state, basket, hooks), Repaint::None);
         },
         [&] { return bright(negative(original)); }},
        {"refresh", [&] { EXPECT_EQ(PreviewChain(state, basket, hooks), Repaint::None); },
         [&] { return bright(negative(original)); }},
        {"start over", [&] { CarryOut(basket.Clear(), state, basket, hooks); },
         [&] { return original; }},
    };
    // The changes act on the same basket one after the other. The move turns the Brightness,
    // Negative left by the removal into Negative, Brightness, and the refresh keeps that order.
    for (const Change& change : changes) {
        bool once = true;
        // The walk calls pendingEvents between steps. The flag makes the change happen only once,
        // during the first call.
        hooks.pendingEvents = [&] {
            if (once) {
                once = false;
                // Inside a running walk, the change's own CarryOut or PreviewChain repaints
                // nothing.
                change.make();
            }
        };
        // The outer walk starts again and shows the result of the basket as it is after the
        // change.
        EXPECT_EQ(PreviewChain(state, basket, hooks), Repaint::ThroughPreview) << change.what;
        EXPECT_TRUE(state.picture.PreviewBits == change.shows()) << change.what;
        EXPECT_TRUE(state.picture.cFilter.bitsRef() == state.picture.PreviewBits) << change.what;
    }
}

TEST_F(Basket, WhileABatchRunsThePictureIsTheBatchs) {
    addThree();
    // While a batch runs, PreviewBits holds the batch's picture in work.
    state.BatchRunning = true;
    state.picture.PreviewBits = PixelArray(5, 5); // the batch picture in work
    const PixelArray batchPicture = state.picture.PreviewBits;
    // A copy of the engine's bits, taken before the basket calls, to check that they leave the
    // engine untouched.
    const PixelArray engine = state.picture.cFilter.Bits();
    // Adding is still allowed during a batch. The replay and the Clear follow-up repaint nothing,
    // so neither picture changes.
    EXPECT_TRUE(basket.Add(state, kNegativeNode, {}));
    EXPECT_EQ(PreviewChain(state, basket, hooks), Repaint::None);
    EXPECT_EQ(CarryOut(basket.Clear(), state, basket, hooks), Repaint::None);
    EXPECT_TRUE(state.picture.PreviewBits == batchPicture);
    EXPECT_TRUE(state.picture.cFilter.bitsRef() == engine);
}

TEST_F(Basket, TheStepTableHoldsAtMost32767Rows) {
    FunctionStep step;
    step.name = "Negative";
    step.FunctionId = 51;
    // Rows are int16_t and count from 1, so 32767 is the largest row. A list of 32768 is refused
    // whole, and the basket stays empty.
    EXPECT_FALSE(basket.Replace(std::vector<FunctionStep>(32768, step)));
    EXPECT_TRUE(basket.Empty());
    ASSERT_EQ(basket.Replace(std::vector<FunctionStep>(32767, step)), BasketFollowUp::Nothing);
    EXPECT_EQ(basket.Entries().back(), (BasketEntry{"Negative", 32767}));
    // A full basket refuses one more add, and the count stays at 32767.
    EXPECT_FALSE(add(kNegativeNode, {0, 0, 0}));
    EXPECT_EQ(basket.Count(), 32767);
    StepTable table;
    // Append returns the new row number, from 1 up to kMaxRows, and refuses the row after that.
    for (int32_t r = 1; r <= StepTable::kMaxRows; ++r) ASSERT_EQ(table.Append(step), r);
    EXPECT_FALSE(table.Append(step));
    // Row 0 and row 32768 lie outside 1 to 32767, so both give nullptr.
    EXPECT_EQ(table.Row(0), nullptr);
    EXPECT_EQ(table.Row(32768), nullptr);
}

} // namespace
} // namespace tl
