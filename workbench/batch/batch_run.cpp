#include "workbench/batch/batch_run.h"

#include "engine/image_io/image_loader.h"
#include "engine/image_io/image_saver.h"
#include "platform/core/file_io.h"
#include "platform/core/picture_box.h"
#include "platform/qt/fso.h"
#include "platform/qt/picture_loader.h"
#include "workbench/basket/image_extensions.h"
#include "workbench/batch/batch_report.h"
#include "workbench/batch/output_paths.h"
#include "workbench/state/output_formats.h"
#include "workbench/state/workbench_state.h"

#include <cstring>
#include <exception>
#include <future>
#include <string_view>

namespace tl {

namespace batch_messages {
UserMessage OutputOverBasketFile(const OutputOverBasket& hit) {
    if (hit.existing)
        return {
            "The processed images would overwrite a file of the image basket: " + hit.basketFile +
                "\nPlease choose another destination folder or generic name, or clear "
                "\"Overwrite if file(s) exist\".",
            "Tessaloom", MessageIcon::Information};
    return {"The processed images would be saved as a file of the image basket: " + hit.basketFile +
                "\nPlease choose another destination folder or generic name.",
            "Tessaloom", MessageIcon::Information};
}
} // namespace batch_messages

namespace {

// The loader's reasons begin with where they come from; the report names the file instead.
std::string readReason(std::string reason) {
    constexpr std::string_view prefix = "[LoadImageFile] ";
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    return reason.empty() ? "The file could not be read" : reason;
}

// The picture area of the array as the box's image and picture: rows top-down, blue, green,
// red and a zero fourth byte, as a picture box's kept image reads. The storage of both is kept
// for the next picture of the same size.
void takeIntoBox(const PixelArray& bits, PictureBox& box) {
    Bitmap32& image = box.image;
    image.width = bits.width();
    image.height = bits.height();
    image.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* src = bits.pixel(0, y);
        uint8_t* dst = image.row(y);
        for (int32_t x = 0; x < image.width * 4; x += 4) {
            uint32_t p;
            std::memcpy(&p, src + x, 4);
            p &= 0x00FFFFFFu; // little-endian: the fourth byte is the top one
            std::memcpy(dst + x, &p, 4);
        }
    }
    box.picture.kind = PictureKind::Bitmap;
    box.picture.width = image.width;
    box.picture.height = image.height;
    box.picture.bitmap = image; // copy-assignment keeps the storage when it is large enough
    box.picture.metafileData.clear();
}

SaveResult saveBox(const PictureBox& box, const std::string& extension,
                   const std::shared_ptr<const Folder>& folder, const std::string& name,
                   bool overwrite, int16_t position) {
    try {
        return SaveImageFile(box, extension, *folder, name, overwrite, position);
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

// The settings the checks let through: what every picture of the run uses.
struct Plan {
    std::string destination;
    // The destination opened once, when it was checked: every output is made in it, whatever
    // becomes of its path during the run. Shared with the save in work on the other thread.
    std::shared_ptr<const Folder> folder;
    std::string extension;
    int16_t position = 0;
};

} // namespace

struct BatchRun::Impl {
    Impl(WorkbenchState& s, BatchHost& h, BatchOptions o)
        : state(s), host(h), options(o), loader(o.isolated) {}

    WorkbenchState& state;
    BatchHost& host;
    BatchOptions options;
    AsyncImageLoader loader;
    size_t startedIndex = 0; // the picture the loader was last started on
    Bitmap32 loaded;         // the picture read, kept from one picture to the next
    PictureBox boxes[2];     // one is encoded while the other is filled
    int slot = 0;
    std::future<SaveResult> saving; // the encode of the previous picture
    std::string savingName;
    std::string deferred; // report lines that follow the save in work
    std::string damage;   // the library's word on the picture read last, when it is damaged

    std::optional<Plan> check(const BatchSettings& s);
    void report(const std::string& text);
    void finishSave();
    void startLoad(const BatchSettings& s, size_t i);
    bool load(const BatchSettings& s, size_t i, std::string& reason);
    void process(const BatchSettings& s, const Plan& plan, const StepHooks& hooks, size_t i);
};

std::optional<Plan> BatchRun::Impl::check(const BatchSettings& s) {
    if (s.paths.empty()) {
        host.ShowMessage(batch_messages::kNoFiles);
        return std::nullopt;
    }
    Plan plan;
    plan.destination = DestinationPath(s.destinationText);
    std::string reason;
    std::optional<Folder> folder;
    if (!plan.destination.empty()) folder = Folder::Open(plan.destination, reason);
    if (!folder) {
        host.ShowMessage(batch_messages::kInvalidFolder);
        return std::nullopt;
    }
    plan.folder = std::make_shared<const Folder>(std::move(*folder));
    host.StoreDestination(plan.destination);
    if (s.formatText.empty() || s.formatPosition < 0 ||
        size_t(s.formatPosition) >= kOutputFormats.size()) {
        host.ShowMessage(batch_messages::kNoFormat);
        return std::nullopt;
    }
    plan.extension = std::string(kOutputFormats[size_t(s.formatPosition)].extension);
    plan.position = int16_t(s.formatPosition);
    if (GenericNameLeavesFolder(s.genericName)) {
        host.ShowMessage(batch_messages::kNameLeavesFolder);
        return std::nullopt;
    }
    if (const auto hit = OutputOverBasketFile(s.paths, *plan.folder, s.genericName, plan.extension,
                                              s.overwrite)) {
        host.ShowMessage(batch_messages::OutputOverBasketFile(*hit));
        return std::nullopt;
    }
    return plan;
}

void BatchRun::Impl::report(const std::string& text) {
    if (saving.valid())
        deferred += text;
    else
        host.AppendReport(text);
}

void BatchRun::Impl::finishSave() {
    if (!saving.valid()) return;
    const SaveResult r = saving.get();
    std::string lines = saveLine(r, savingName) + deferred;
    deferred.clear();
    host.AppendReport(lines);
}

void BatchRun::Impl::startLoad(const BatchSettings& s, size_t i) {
    const std::string& path = s.paths[i];
    const std::string ext = LowerExtension(path);
    if (IsPictureLoaderExtension(ext)) return; // read in this process when its turn comes
    loader.start(path, ext);
    startedIndex = i;
}

bool BatchRun::Impl::load(const BatchSettings& s, size_t i, std::string& reason) {
    const std::string& path = s.paths[i];
    const std::string ext = LowerExtension(path);
    damage.clear();
    if (IsPictureLoaderExtension(ext)) {
        const ReadResult read = readRegularFile(path, kMaxPictureFileBytes);
        if (!read.ok) {
            reason = read.reason.empty() ? "The file could not be read" : read.reason;
            return false;
        }
        const PicturePtr picture = LoadPictureFromBytes(read.bytes, &reason);
        if (!picture || picture->bitmap.empty()) {
            if (reason.empty()) reason = "The file holds no picture that can be read";
            return false;
        }
        loaded = picture->bitmap;
        return true;
    }
    if (!loader.pending() || startedIndex != i) startLoad(s, i);
    const LoadResult r = loader.collect(loaded);
    if (!r.ok) reason = readReason(r.reason);
    damage = r.damage;
    return r.ok;
}

void BatchRun::Impl::process(const BatchSettings& s, const Plan& plan, const StepHooks& hooks,
                             size_t i) {
    const std::string& path = s.paths[i];
    const std::string fileName = FSO().GetFileName(path);
    std::string reason;
    bool read = false;
    try {
        read = load(s, i, reason);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    // The decoder reads the next picture while this one goes through its steps.
    if (options.overlap && i + 1 < s.paths.size()) startLoad(s, i + 1);
    if (read && !state.picture.SetPicture(loaded)) {
        read = false;
        reason = "The picture is too large to be processed";
    }
    if (!read) {
        // Nothing is saved for this position: the previous picture must not stand in for it.
        report(batch_report::ReadFailedLine(fileName, reason));
        return;
    }
    state.picture.handToEngine();
    report(batch_report::ProcessingLine(fileName));
    if (!damage.empty()) report(batch_report::DamagedLine(damage));
    for (const FunctionStep& step : s.steps) {
        const StepResult done = ApplyFunction(state, step, BatchMode::On, hooks);
        report(done ? batch_report::AppliedLine(step.name)
                    : batch_report::NotAppliedLine(step.name, done.reason));
    }

    PictureBox& box = boxes[slot];
    takeIntoBox(state.picture.PreviewBits, box);
    finishSave();
    const std::string outputName = OutputName(s.genericName, int32_t(i + 1), plan.extension);
    if (options.overlap) {
        savingName = outputName;
        saving = std::async(std::launch::async, saveBox, std::cref(box), plan.extension,
                            plan.folder, outputName, s.overwrite, plan.position);
        slot ^= 1;
    } else {
        report(saveLine(
            saveBox(box, plan.extension, plan.folder, outputName, s.overwrite, plan.position),
            outputName));
    }
}

BatchRun::BatchRun(WorkbenchState& state, BatchHost& host, BatchOptions options)
    : impl_(std::make_unique<Impl>(state, host, options)) {}

BatchRun::~BatchRun() = default;

BatchEnd BatchRun::Run(const BatchSettings& settings, const StepHooks& hooks) {
    Impl& m = *impl_;
    const std::optional<Plan> plan = m.check(settings);
    if (!plan) return BatchEnd::Refused;

    WorkbenchState& state = m.state;
    BatchHost& host = m.host;
    // Previews and basket replays keep off the working picture until the run has put it back.
    struct Running {
        WorkbenchState& state;
        explicit Running(WorkbenchState& s) : state(s) { state.BatchRunning = true; }
        ~Running() { state.BatchRunning = false; }
    };
    BatchEnd end = BatchEnd::Completed;
    {
        Running running(state);
        state.picture.PreviewBits = PixelArray();
        const size_t n = settings.paths.size();
        batch_report::Header header;
        header.files = int32_t(n);
        header.functions = int32_t(settings.steps.size());
        header.destination = plan->destination;
        header.formatText = settings.formatText;
        header.genericName = settings.genericName;
        host.ReplaceReport(batch_report::HeaderText(header));
        host.ShowProgress(int32_t(n));
        if (m.options.overlap) m.startLoad(settings, 0);
        size_t i = 0; // after the loop: the pictures taken
        for (; i < n; ++i) {
            host.PendingEvents();
            host.SetProgress(int32_t(i + 1));
            if (host.StopRequested()) {
                end = BatchEnd::Stopped;
                break;
            }
            try {
                m.process(settings, *plan, hooks, i);
            } catch (const std::exception& e) {
                // Out of memory inside a step, say: this picture is lost, the run goes on.
                m.report(batch_report::ProcessFailedLine(FSO().GetFileName(settings.paths[i]),
                                                         e.what()));
            }
        }
        m.loader.cancel();
        m.finishSave();
        host.AppendReport(end == BatchEnd::Stopped
                              ? batch_report::StoppedLine(int32_t(i), int32_t(n))
                              : batch_report::CompletedLine());
        host.HideProgress();
    }
    host.PutBackSample();
    if (host.ShowDestinationAsked() && !host.OpenFolder(plan->destination))
        host.AppendReport(batch_report::FolderNotShownLine(plan->destination));
    return end;
}

} // namespace tl
