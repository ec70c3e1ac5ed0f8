// What entering the decoder's sandbox adds to a process's start: a child process that enters
// both layers and the narrowing a decoder child adds, and ends, beside one that only ends; and a
// decoder parent's whole start, with its first file, as a loader's first load meets it. Compare
// rows of one run only.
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
            const bool held = !enter || (tl::RestrictFilesToNone().held &&
                                         tl::RestrictCalls({fds[1], -1}).held &&
                                         tl::RestrictChild(fds[1]));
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

// The decoder program started, its libraries set up, the sandbox entered and a first file
// answered (one no library reads), then the program ended: what a loader's first load pays
// beyond the decode.
void DecoderStart(benchmark::State& state) {
    const std::string& program = tl::DecoderProgramPath();
    char name[] = "/tmp/tessaloom-bench-XXXXXX";
    const int file = mkstemp(name);
    if (program.empty() || file < 0 || write(file, "\1\2\3\4", 4) != 4) {
        state.SkipWithError("no decoder program, or no file");
        return;
    }
    unlink(name);
    for (auto _ : state) {
        tl::DecoderClient client(program);
        const uint8_t* pixels = nullptr;
        client.send("png", file, tl::SteadyMs() + 10000);
        const tl::DecodeResult r = client.receive(pixels);
        if (r.reason.find("The decoder") != std::string::npos) {
            state.SkipWithError("the decoder failed");
            break;
        }
    }
    close(file);
}
BENCHMARK(DecoderStart)->Unit(benchmark::kMillisecond);

} // namespace
