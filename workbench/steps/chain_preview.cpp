/*
 * Replays the basket's steps from the unprocessed picture. ChainWalk marks the basket as walking
 * for exactly as long as a run lasts; a replay asked for during a step only sets walkAgain_, and
 * the running walk restarts. PreviewChain and ShowChainResult differ only in the Repaint value
 * they return, and CarryOut turns a basket follow-up into one of these calls.
 */
#include "workbench/steps/chain_preview.h"

namespace tl {

// Runs the basket's steps from the unprocessed picture, once more whenever the basket changed
// or another replay was asked for during a step.
class ChainWalk {
public:
    static bool run(WorkbenchState& state, FunctionBasket& basket, const StepHooks& hooks) {
        if (basket.Empty() || state.BatchRunning) return false;
        if (basket.walking_) {
            // A call that arrives during a step, from pending events, only raises the flag and
            // returns false; the outer loop does the work.
            basket.walkAgain_ = true;
            return false;
        }
        // The guard's destructor clears walking_ on any exit, a thrown exception included.
        ChainWalk walk(basket);
        do {
            // Cleared before each pass, so only a request made during this pass restarts it.
            basket.walkAgain_ = false;
            ResetToUnprocessed(state);
            for (const FunctionStep& step : basket.Steps()) {
                ApplyFunction(state, step, BatchMode::Off, hooks);
                // Example: with five steps and a request during step 2, steps 3 to 5 are skipped
                // and the pass starts again at step 1 on the unprocessed picture.
                if (basket.walkAgain_) break;
            }
        } while (basket.walkAgain_);
        return true;
    }

private:
    explicit ChainWalk(FunctionBasket& basket) : basket_(basket) { basket_.walking_ = true; }
    ~ChainWalk() { basket_.walking_ = false; }
    ChainWalk(const ChainWalk&) = delete;
    ChainWalk& operator=(const ChainWalk&) = delete;

    FunctionBasket& basket_;
};

bool ResetToUnprocessed(WorkbenchState& state) {
    if (state.BatchRunning) return false;
    WorkingPicture& picture = state.picture;
    picture.cFilter.setBits(picture.OriginalBits);
    picture.resetRegion(picture.PictureWidth, picture.PictureHeight);
    // PreviewBits then matches the engine's input exactly.
    picture.PreviewBits = picture.cFilter.Bits();
    return true;
}

Repaint PreviewChain(WorkbenchState& state, FunctionBasket& basket, const StepHooks& hooks) {
    return ChainWalk::run(state, basket, hooks) ? Repaint::ThroughPreview : Repaint::None;
}

Repaint ShowChainResult(WorkbenchState& state, FunctionBasket& basket, const StepHooks& hooks) {
    return ChainWalk::run(state, basket, hooks) ? Repaint::Direct : Repaint::None;
}

Repaint CarryOut(BasketFollowUp followUp, WorkbenchState& state, FunctionBasket& basket,
                 const StepHooks& hooks) {
    switch (followUp) {
    case BasketFollowUp::Nothing:
        return Repaint::None;
    case BasketFollowUp::ShowUnprocessed:
        return ResetToUnprocessed(state) ? Repaint::ThroughPreview : Repaint::None;
    case BasketFollowUp::PreviewChain:
        return PreviewChain(state, basket, hooks);
    }
    // Reached only for a value outside the enum's named cases.
    return Repaint::None;
}

} // namespace tl
