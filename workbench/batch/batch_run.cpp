#include "workbench/batch/batch_run.h"

#include "engine/pixel_array.h"
#include "platform/core/random.h"
#include "workbench/batch/batch_flight.h"
#include "workbench/batch/batch_memory.h"
#include "workbench/batch/batch_report.h"
#include "workbench/batch/batch_worker.h"
#include "workbench/batch/output_paths.h"
#include "workbench/state/output_formats.h"
#include "workbench/state/workbench_state.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <sched.h>
#include <thread>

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

// How often the window's events run while the workers work: a repaint and an answer to Stop
// within a frame or two.
constexpr int kEventsEveryMs = 15;

int32_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return int32_t(std::max(1u, std::thread::hardware_concurrency()));
}

// A run's buffers and decoders stay this long after it, for a run started soon after.
constexpr std::chrono::seconds kKeepBuffersAfterRun{10};

// The pool of released pixel buffers as the run needs it, put back as it was a little after.
class PoolForRun {
public:
    explicit PoolForRun(PixelPoolLimits limits) : before_(pixelPoolLimits()) {
        setPixelPoolLimits(limits);
    }
    ~PoolForRun() { relaxPixelPoolLimits(before_, kKeepBuffersAfterRun, LetKeptDecodersGo); }
    PoolForRun(const PoolForRun&) = delete;
    PoolForRun& operator=(const PoolForRun&) = delete;

private:
    PixelPoolLimits before_;
};

// The workers' threads, stopped and joined however the run ends.
class WorkerThreads {
public:
    explicit WorkerThreads(FlightControl& flight) : flight_(flight) {}
    ~WorkerThreads() {
        flight_.stop(); // nothing is taken any more; what is in flight finishes or is dropped
        for (std::thread& t : threads_) t.join();
    }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // False when the system gives no more threads.
    bool start(BatchWorker& worker) {
        try {
            threads_.emplace_back([&worker] { worker.Run(); });
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    size_t size() const { return threads_.size(); }

private:
    FlightControl& flight_;
    std::vector<std::thread> threads_;
};

} // namespace

int32_t BatchWorkers(int32_t setting) {
    if (setting >= 1 && setting <= kMaxBatchWorkers) return setting;
    return std::clamp(usableCores() - 1, 1, kMaxBatchWorkers);
}

struct BatchRun::Impl {
    Impl(WorkbenchState& s, BatchHost& h, BatchOptions o) : state(s), host(h), options(o) {}

    WorkbenchState& state;
    BatchHost& host;
    BatchOptions options;
    BatchRunStats stats;

    std::optional<BatchJob> check(const BatchSettings& s, std::string& destination);
    BatchEnd pictures(const BatchSettings& s, const BatchJob& job);
};

std::optional<BatchJob> BatchRun::Impl::check(const BatchSettings& s, std::string& destination) {
    if (s.paths.empty()) {
        host.ShowMessage(batch_messages::kNoFiles);
        return std::nullopt;
    }
    destination = DestinationPath(s.destinationText);
    std::string reason;
    std::optional<Folder> folder;
    if (!destination.empty()) folder = Folder::Open(destination, reason);
    if (!folder) {
        host.ShowMessage(batch_messages::kInvalidFolder);
        return std::nullopt;
    }
    BatchJob job;
    job.folder = std::make_shared<const Folder>(std::move(*folder));
    host.StoreDestination(destination);
    if (s.formatText.empty() || s.formatPosition < 0 ||
        size_t(s.formatPosition) >= kOutputFormats.size()) {
        host.ShowMessage(batch_messages::kNoFormat);
        return std::nullopt;
    }
    job.extension = std::string(kOutputFormats[size_t(s.formatPosition)].extension);
    job.position = int16_t(s.formatPosition);
    if (GenericNameLeavesFolder(s.genericName)) {
        host.ShowMessage(batch_messages::kNameLeavesFolder);
        return std::nullopt;
    }
    if (const auto hit =
            OutputOverBasketFile(s.paths, *job.folder, s.genericName, job.extension, s.overwrite)) {
        host.ShowMessage(batch_messages::OutputOverBasketFile(*hit));
        return std::nullopt;
    }
    return job;
}

BatchEnd BatchRun::Impl::pictures(const BatchSettings& s, const BatchJob& job) {
    const size_t n = s.paths.size();
    const int32_t workers = int32_t(std::min<size_t>(size_t(BatchWorkers(s.workers)), n));
    const BatchMemoryPlan memory =
        PlanBatchMemory(options.memory ? options.memory : BatchMemoryShare(), workers);
    const PoolForRun pool(memory.pool);
    FlightControl flight(n, size_t(workers), memory.pictures, job.start);
    const uint32_t randomBefore = sharedRandomState();
    std::vector<std::unique_ptr<BatchWorker>> crew;
    for (int32_t w = 0; w < workers; ++w)
        crew.push_back(std::make_unique<BatchWorker>(job, flight, size_t(w)));
    LetKeptDecodersGo(); // those the last run left beyond what this run's workers took

    BatchEnd end = BatchEnd::Completed;
    size_t done = 0;
    std::optional<uint32_t> randomAfter;
    {
        WorkerThreads threads(flight);
        for (auto& worker : crew)
            if (!threads.start(*worker)) break;
        stats.workers = int32_t(std::max<size_t>(threads.size(), 1));
        if (threads.size() == 0) crew.front()->Run(); // no thread to be had: the run waits here
        // The window's thread shows what the workers did, in basket order, and answers Stop.
        for (;;) {
            host.PendingEvents();
            if (end != BatchEnd::Stopped && host.StopRequested()) {
                end = BatchEnd::Stopped;
                flight.stop();
            }
            std::string lines;
            const size_t now = flight.deliver(lines, randomAfter);
            if (!lines.empty()) host.AppendReport(lines);
            if (now != done) host.SetProgress(int32_t(done = now));
            if (flight.finished()) break;
            flight.waitForNews(kEventsEveryMs);
        }
    }
    // Pictures that finished after the last look but before the end was seen: reported, and
    // counted on the bar, here.
    std::string lines;
    const size_t now = flight.deliver(lines, randomAfter);
    if (!lines.empty()) host.AppendReport(lines);
    if (now != done) host.SetProgress(int32_t(done = now));
    stats.peakInFlight = flight.peakInFlight();
    // A Stop that came while every picture was already being finished stopped nothing.
    if (end == BatchEnd::Stopped && done == n) end = BatchEnd::Completed;
    // The random sequence stands where the pictures kept have left it, as after a run one
    // picture after another; draws of pictures dropped at a Stop are undone.
    if (job.relay && job.relay->random) seedSharedRandom(randomAfter.value_or(randomBefore));
    host.AppendReport(end == BatchEnd::Stopped
                          ? batch_report::StoppedLine(int32_t(done), int32_t(n))
                          : batch_report::CompletedLine());
    return end;
}

BatchRun::BatchRun(WorkbenchState& state, BatchHost& host, BatchOptions options)
    : impl_(std::make_unique<Impl>(state, host, options)) {}

BatchRun::~BatchRun() = default;

const BatchRunStats& BatchRun::stats() const {
    return impl_->stats;
}

BatchEnd BatchRun::Run(const BatchSettings& settings, const StepHooks& hooks) {
    Impl& m = *impl_;
    std::string destination;
    std::optional<BatchJob> job = m.check(settings, destination);
    if (!job) return BatchEnd::Refused;
    job->paths = settings.paths;
    job->steps = settings.steps;
    job->genericName = settings.genericName;
    job->overwrite = settings.overwrite;
    job->start = StepFields{m.state.params, m.state.pick};
    // Swap RGB's boxes are on a page the run locks: as they stand now, they stand throughout.
    const catalogue::SwapFlags swap = hooks.swapBoxes ? hooks.swapBoxes() : catalogue::SwapFlags{};
    job->hooks.swapBoxes = [swap] { return swap; };
    job->hooks.previewBox = hooks.previewBox;
    job->relay = RelayStepsOf(settings.steps, hooks.previewBox);
    job->isolated = m.options.isolated;
    job->loadTimeout = m.options.loadTimeout;
    job->decoderProgram = m.options.decoderProgram;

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
        batch_report::Header header;
        header.files = int32_t(settings.paths.size());
        header.functions = int32_t(settings.steps.size());
        header.destination = destination;
        header.formatText = settings.formatText;
        header.genericName = settings.genericName;
        host.ReplaceReport(batch_report::HeaderText(header));
        host.ShowProgress(int32_t(settings.paths.size()));
        host.SetProgress(0);
        end = m.pictures(settings, *job);
        host.HideProgress();
    }
    host.PutBackSample();
    if (host.ShowDestinationAsked() && !host.OpenFolder(destination))
        host.AppendReport(batch_report::FolderNotShownLine(destination));
    return end;
}

} // namespace tl
