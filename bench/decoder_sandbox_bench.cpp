// What entering the decoder's sandbox adds to a decoder's start: a child process that enters
// both layers and ends, beside one that only ends; and a decoder's whole start as a load meets
// it. Compare rows of one run only.
#include "engine/image_io/decoder/decoder_client.h"
#include "engine/image_io/decoder/decoder_program.h"
#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/decoder/sandbox.h"

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void EnterSandbox(benchmark::State& state, bool enter) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            const bool held = !enter || (tl::RestrictFilesToReading().held &&
                                         tl::RestrictCalls({fds[1], -1}).held);
            _exit(held ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("not entered");
    }
    close(fds[0]);
    close(fds[1]);
}
BENCHMARK_CAPTURE(EnterSandbox, entered, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EnterSandbox, baseline_fork_only, false)->Unit(benchmark::kMicrosecond);

// The decoder program started, its libraries set up, the sandbox entered and a first request
// answered (for a file that is not there), then the program ended: what a loader's first load
// pays beyond the decode.
void DecoderStart(benchmark::State& state) {
    const std::string& program = tl::DecoderProgramPath();
    if (program.empty()) {
        state.SkipWithError("no decoder program");
        return;
    }
    for (auto _ : state) {
        tl::DecoderClient client(program);
        std::string reason;
        const uint8_t* pixels = nullptr;
        if (!client.send("png", "/nowhere/missing.png", reason)) {
            state.SkipWithError("not started");
            break;
        }
        const tl::DecodeResult r = client.receive(tl::SteadyMs() + 10000, pixels);
        if (r.reason.find("The decoder") != std::string::npos) {
            state.SkipWithError("the decoder failed");
            break;
        }
    }
}
BENCHMARK(DecoderStart)->Unit(benchmark::kMillisecond);

} // namespace
