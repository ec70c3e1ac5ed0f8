#include "workbench/batch/batch_worker.h"

#include "engine/image_io/image_saver.h"
#include "platform/core/random.h"
#include "platform/qt/fso.h"
#include "platform/qt/picture_loader.h"
#include "workbench/basket/image_extensions.h"
#include "workbench/batch/batch_memory.h"
#include "workbench/batch/batch_report.h"
#include "workbench/batch/output_paths.h"
#include "workbench/catalogue/function_id.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace tl {

namespace {

// The libraries that decode in this process (the picture loader's, and FreeImage and DevIL
// when the run decodes in this process) allow one picture at a time in the whole program.
std::mutex inProcessDecode;

// Decoders the workers of the last run left, for the workers of a run started soon after: their
// parents are started and their shared blocks already in memory. Never destroyed, as a kept
// decoder may be let go on the pool's thread while the program ends.
class DecoderShelf {
public:
    std::unique_ptr<AsyncImageLoader> take() {
        const std::lock_guard lock(mutex_);
        if (kept_.empty()) return nullptr;
        std::unique_ptr<AsyncImageLoader> loader = std::move(kept_.back());
        kept_.pop_back();
        return loader;
    }
    void put(std::unique_ptr<AsyncImageLoader> loader) {
        const std::lock_guard lock(mutex_);
        kept_.push_back(std::move(loader));
    }
    // Their decoders end and their blocks go back to the system, outside the lock.
    void empty() {
        std::vector<std::unique_ptr<AsyncImageLoader>> going;
        {
            const std::lock_guard lock(mutex_);
            going.swap(kept_);
        }
    }
    size_t count() {
        const std::lock_guard lock(mutex_);
        return kept_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<AsyncImageLoader>> kept_;
};

DecoderShelf& decoderShelf() {
    static DecoderShelf* const shelf = new DecoderShelf;
    return *shelf;
}

// The loader's reasons begin with where they come from; the report names the file instead.
std::string readReason(std::string reason) {
    constexpr std::string_view prefix = "[LoadImageFile] ";
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    return reason.empty() ? "The file could not be read" : reason;
}

// A buffer kept for the next picture holds no more than twice what this one uses, so what a
// worker keeps follows the pictures it takes.
void fitStorage(std::vector<uint8_t>& pixels) {
    if (pixels.capacity() > 2 * pixels.size()) pixels.shrink_to_fit();
}

// The picture area of the array as a picture box's kept image reads: rows top-down, blue,
// green, red and a zero fourth byte, in storage kept for the next picture. Four pixels at a
// time: pixel by pixel this took as long as the brightness step.
void fillOpaque(const PixelArray& bits, Bitmap32& into) {
    typedef uint32_t Pixels __attribute__((vector_size(16)));
    constexpr uint32_t kColour = 0x00FFFFFFu; // little-endian: the fourth byte is the top one
    constexpr Pixels kMask = {kColour, kColour, kColour, kColour};
    into.width = bits.width();
    into.height = bits.height();
    SizePictureStorage(into.pixels, size_t(into.width) * size_t(into.height) * 4);
    const size_t row = size_t(into.width) * 4;
    for (int32_t y = 0; y < into.height; ++y) {
        const uint8_t* src = bits.pixel(0, y);
        uint8_t* dst = into.row(y);
        size_t x = 0;
        for (; x + 16 <= row; x += 16) {
            Pixels p;
            std::memcpy(&p, src + x, 16);
            p &= kMask;
            std::memcpy(dst + x, &p, 16);
        }
        for (; x < row; x += 4) {
            uint32_t p;
            std::memcpy(&p, src + x, 4);
            p &= kColour;
            std::memcpy(dst + x, &p, 4);
        }
    }
}

// The array as the box's image and picture; of the two, only what the save will read when
// that is known.
void takeIntoBox(const PixelArray& bits, PictureBox& box, SaveReads reads) {
    box.picture.kind = PictureKind::Bitmap;
    box.picture.width = bits.width();
    box.picture.height = bits.height();
    box.picture.metafileData.clear();
    switch (reads) {
    case SaveReads::Image:
        fillOpaque(bits, box.image);
        break;
    case SaveReads::Picture:
        fillOpaque(bits, box.picture.bitmap);
        break;
    case SaveReads::Nothing:
        fillOpaque(bits, box.image);
        fillOpaque(bits, box.picture.bitmap);
        break;
    }
}

SaveResult saveBox(const PictureBox& box, const BatchJob& job, const std::string& name) {
    try {
        return SaveImageFile(box, job.extension, *job.folder, name, job.overwrite, job.position);
    } catch (const std::exception& e) {
        return {SaveStatus::Failed, e.what()};
    } catch (...) {
        return {SaveStatus::Failed, "The picture could not be encoded"};
    }
}

std::string saveLine(const SaveResult& r, const std::string& outputName) {
    switch (r.status) {
    case SaveStatus::Written:
        return batch_report::SavedLine(outputName);
    case SaveStatus::Skipped:
        return batch_report::ExistsLine(outputName);
    case SaveStatus::Failed:
        break;
    }
    return batch_report::SaveFailedLine(outputName, r.reason.empty() ? "unknown" : r.reason);
}

// What LoadStep sets of the fields for a step, a flag a field (Params 0 to 2, Colours 0 and 1,
// OptionFlag, Pattern, PickX, PickY): run from two starts that differ in every field, a field
// it sets comes out the same from both. The working picture is taken to be 1 x 1 (any picture
// read has a size).
using FieldsSet = std::array<bool, 9>;
FieldsSet fieldsSetBy(const FunctionStep& step, BoxSize previewBox) {
    StepFields a, b;
    a.params.Params = {1, 1, 1};
    b.params.Params = {2, 2, 2};
    a.params.Colours = {1, 1};
    b.params.Colours = {2, 2};
    b.params.OptionFlag = !a.params.OptionFlag;
    a.params.Pattern = "a";
    b.params.Pattern = "b";
    a.pick.PickX = a.pick.PickY = 0.25f;
    b.pick.PickX = b.pick.PickY = 0.5f;
    const PickScale scale{1, 1, previewBox, BoxSize{1, 1}};
    LoadStep(a.params, a.pick, step, BatchMode::On, scale);
    LoadStep(b.params, b.pick, step, BatchMode::On, scale);
    const ParameterFields &p = a.params, &q = b.params;
    return {
        p.Params[0] == q.Params[0],   p.Params[1] == q.Params[1],   p.Params[2] == q.Params[2],
        p.Colours[0] == q.Colours[0], p.Colours[1] == q.Colours[1], p.OptionFlag == q.OptionFlag,
        p.Pattern == q.Pattern,       a.pick.PickX == b.pick.PickX, a.pick.PickY == b.pick.PickY};
}

// The relay's turn, taken once by a picture and always passed on, also when a step throws.
class Turn {
public:
    Turn(FlightControl& flight, size_t i, const RelaySteps& relay, WorkbenchState& state,
         PictureOutcome& out)
        : flight_(flight), i_(i), relay_(relay), state_(state), out_(out) {}
    ~Turn() {
        if (held_) pass();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // False when the picture is dropped while it waits.
    bool take() {
        StepFields fields;
        if (!flight_.awaitTurn(i_, fields)) return false;
        if (relay_.carry) {
            state_.params = std::move(fields.params);
            state_.pick = fields.pick;
        }
        held_ = true;
        return true;
    }
    void pass() {
        held_ = false;
        if (relay_.random) out_.randomAfter = sharedRandomState();
        if (!relay_.carry) return flight_.pass(i_, nullptr);
        try {
            const StepFields left{state_.params, state_.pick};
            flight_.pass(i_, &left);
        } catch (...) {
            flight_.pass(i_, nullptr); // out of memory for a copy: the picture still passes
        }
    }

private:
    FlightControl& flight_;
    const size_t i_;
    const RelaySteps& relay_;
    WorkbenchState& state_;
    PictureOutcome& out_;
    bool held_ = false;
};

} // namespace

std::optional<RelaySteps> RelayStepsOf(const std::vector<FunctionStep>& steps, BoxSize previewBox) {
    if (steps.empty()) return std::nullopt;
    std::vector<FieldsSet> sets;
    for (const FunctionStep& step : steps) sets.push_back(fieldsSetBy(step, previewBox));
    // A field the first step leaves reaches the steps before the first that sets it from the
    // picture before; one that no step sets is the window's throughout.
    bool carry = false;
    for (size_t f = 0; f < sets.front().size(); ++f)
        carry |= !sets.front()[f] &&
                 std::any_of(sets.begin(), sets.end(), [f](const FieldsSet& s) { return s[f]; });

    RelaySteps relay;
    relay.carry = carry;
    std::optional<size_t> first, last;
    for (size_t k = 0; k < steps.size(); ++k)
        if (catalogue::drawsSharedRandom(steps[k].FunctionId)) {
            if (!first) first = k;
            last = k;
        }
    relay.random = first.has_value();
    if (carry) {
        relay.first = 0;
        relay.last = steps.size() - 1;
    } else if (relay.random) {
        relay.first = *first;
        relay.last = *last;
    } else {
        return std::nullopt;
    }
    return relay;
}

void LetKeptDecodersGo() {
    decoderShelf().empty();
}

size_t KeptDecoders() {
    return decoderShelf().count();
}

BatchWorker::BatchWorker(const BatchJob& job, FlightControl& flight, size_t id)
    : job_(job), flight_(flight), id_(id), state_(std::make_unique<WorkbenchState>()) {
    if (keepsDecoder()) loader_ = decoderShelf().take();
    if (!loader_) loader_ = newLoader();
}

bool BatchWorker::keepsDecoder() const {
    return job_.isolated && job_.decoderProgram.empty() && job_.loadTimeout <= 0;
}

std::unique_ptr<AsyncImageLoader> BatchWorker::newLoader() const {
    auto loader = job_.decoderProgram.empty()
                      ? std::make_unique<AsyncImageLoader>(job_.isolated)
                      : std::make_unique<AsyncImageLoader>(job_.decoderProgram);
    if (job_.loadTimeout > 0) loader->setTimeout(job_.loadTimeout);
    return loader;
}

void BatchWorker::shed() {
    loaded_ = Bitmap32();
    box_ = PictureBox();
    state_ = std::make_unique<WorkbenchState>();
    loader_ = newLoader(); // the decoder's block goes with the old one
    kept_ = 0;
}

void BatchWorker::release() {
    loaded_ = Bitmap32();
    box_ = PictureBox();
    state_.reset();
    if (loader_ && keepsDecoder() && !loader_->pending()) decoderShelf().put(std::move(loader_));
    loader_.reset();
    kept_ = 0;
}

void BatchWorker::Run() {
    for (;;) {
        size_t i = 0;
        const FlightControl::Take take = flight_.takeNext(id_, i);
        if (take == FlightControl::Take::None) return release();
        if (take == FlightControl::Take::Shed) {
            shed();
            flight_.shed(id_);
            continue;
        }
        PictureOutcome out;
        try {
            picture(i, out);
        } catch (const std::exception& e) {
            // Out of memory inside a step, say: this picture is lost, the run goes on.
            out.lines +=
                batch_report::ProcessFailedLine(FSO().GetFileName(job_.paths[i]), e.what());
        } catch (...) {
            out.lines +=
                batch_report::ProcessFailedLine(FSO().GetFileName(job_.paths[i]), "unknown");
        }
        flight_.finish(id_, i, std::move(out), kept_);
    }
}

bool BatchWorker::load(size_t i, std::string& reason, std::string& damage, Took& took) {
    const std::string& path = job_.paths[i];
    const std::string ext = LowerExtension(path);
    if (IsPictureLoaderExtension(ext)) {
        const ReadResult read = readRegularFile(path, kMaxPictureFileBytes);
        if (!read.ok) {
            reason = read.reason.empty() ? "The file could not be read" : read.reason;
            return false;
        }
        PicturePtr picture;
        {
            const std::lock_guard lock(inProcessDecode);
            picture = LoadPictureFromBytes(read.bytes, &reason);
        }
        if (!picture || picture->bitmap.empty()) {
            if (reason.empty()) reason = "The file holds no picture that can be read";
            return false;
        }
        loaded_ = picture->bitmap;
    } else {
        loader_->start(path, ext);
        // The picture its header declares is charged before its pixels come, so a picture far
        // larger than those before it waits for memory before it is copied in, not after.
        if (const auto size = loader_->declaredSize()) {
            const auto side = [](int64_t n) { return int32_t(std::min<int64_t>(n, INT32_MAX)); };
            if (!flight_.settle(id_, i,
                                PictureMemoryNeed(side(size->first), side(size->second), job_.steps,
                                                  job_.start.params))) {
                loader_->cancel();
                return false;
            }
        }
        LoadResult r;
        if (job_.isolated) {
            // From the decoder's block straight into the working picture.
            r = loader_->collect([&](const uint8_t* rows, int32_t w, int32_t h) {
                took = takeIn(i, w, h, [&] { return state_->picture.TakeRows(rows, w, h); });
            });
        } else {
            const std::lock_guard lock(inProcessDecode);
            r = loader_->collect(loaded_);
        }
        if (!r.ok) {
            reason = readReason(r.reason);
            return false;
        }
        damage = r.damage;
        if (job_.isolated) return true;
    }
    fitStorage(loaded_.pixels);
    took = takeIn(i, loaded_.width, loaded_.height,
                  [&] { return state_->picture.TakePicture(loaded_); });
    return true;
}

BatchWorker::Took BatchWorker::takeIn(size_t i, int32_t width, int32_t height,
                                      const std::function<bool()>& take) {
    if (flight_.dropped(i)) return Took::Dropped;
    const uint64_t need = PictureMemoryNeed(width, height, job_.steps, job_.start.params);
    if (!flight_.settle(id_, i, need)) return Took::Dropped;
    kept_ = need;
    return take() ? Took::Taken : Took::TooLarge;
}

void BatchWorker::picture(size_t i, PictureOutcome& out) {
    const std::string fileName = FSO().GetFileName(job_.paths[i]);
    const auto drop = [&] {
        out = PictureOutcome();
        out.dropped = true;
    };
    std::string reason, damage;
    bool read = false;
    Took took = Took::Dropped;
    try {
        read = load(i, reason, damage, took);
    } catch (const std::exception& e) {
        read = false;
        reason = e.what();
    }
    if (flight_.dropped(i) || (read && took == Took::Dropped)) return drop();
    WorkbenchState& state = *state_;
    if (read && took == Took::TooLarge) {
        read = false;
        reason = "The picture is too large to be processed";
    }
    if (!read) {
        // Nothing is saved for this position: no other picture stands in for it.
        out.lines += batch_report::ReadFailedLine(fileName, reason);
        return;
    }
    // The steps hand the picture to the engine themselves on a worker: only the mask now.
    state.picture.handRegionToEngine();
    state.params = job_.start.params;
    state.pick = job_.start.pick;
    out.lines += batch_report::ProcessingLine(fileName);
    if (!damage.empty()) out.lines += batch_report::DamagedLine(damage);
    std::optional<Turn> turn;
    if (job_.relay) turn.emplace(flight_, i, *job_.relay, state, out);
    for (size_t k = 0; k < job_.steps.size(); ++k) {
        if (flight_.dropped(i)) return drop();
        if (turn && k == job_.relay->first && !turn->take()) return drop();
        const FunctionStep& step = job_.steps[k];
        const StepResult done = ApplyFunction(state, step, BatchMode::On, job_.hooks);
        out.lines += done ? batch_report::AppliedLine(step.name)
                          : batch_report::NotAppliedLine(step.name, done.reason);
        if (turn && k == job_.relay->last) turn->pass();
    }
    takeIntoBox(state.picture.PreviewBits, box_, SaveImageFileReads(job_.extension, job_.position));
    if (!flight_.commit(i)) return drop();
    const std::string outputName = OutputName(job_.genericName, int32_t(i + 1), job_.extension);
    out.lines += saveLine(saveBox(box_, job_, outputName), outputName);
}

} // namespace tl
