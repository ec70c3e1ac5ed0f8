// A decoder program for the loader's tests that sets itself up and enters the sandbox as the
// decoder does, and then, in the child for a file, does what code a hostile file made a library
// run could do there: the file's extension says what. A child that tried something the sandbox
// refuses answers with a 1 x 1 picture of 9s; one that was let do it fails with "<what> was
// done". Any other extension is decoded as the decoder decodes it.
#include "engine/image_io/decoder/allocation_watch.h"
#include "engine/image_io/decoder/decoder_serve.h"
#include "engine/image_io/devil_image.h"
#include "engine/image_io/freeimage_bridge.h"
#include "platform/core/shared_block.h"
#include "tests/engine/image_io/foreign_call.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tl;

bool opens(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

bool forks() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    return child > 0;
}

bool startsAThread() {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0)
        return false;
    pthread_join(thread, nullptr);
    return true;
}

// Memory both writable and executable, made at once or by turning writable memory executable.
bool mapsCode() {
    void* both = mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (both != MAP_FAILED) return true;
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page != MAP_FAILED && mprotect(page, 4096, PROT_READ | PROT_EXEC) == 0;
}

// What code run by a hostile file could leave behind for the next file: every table of library
// calls that was made read-only once loaded (the C library's, the image libraries') made
// writable again and filled with a pattern, and the heap with it. Whatever the process does next
// goes wrong; no later file may see any of it.
// Byte by byte through a volatile pointer, past the sanitizers' view: spoiling is the point.
__attribute__((no_sanitize("address", "undefined"))) int spoilTables(dl_phdr_info* info, size_t,
                                                                     void*) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type != PT_GNU_RELRO) continue;
        const uintptr_t start = (info->dlpi_addr + h.p_vaddr) & ~uintptr_t(4095);
        const uintptr_t end = (info->dlpi_addr + h.p_vaddr + h.p_memsz + 4095) & ~uintptr_t(4095);
        if (mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE) != 0)
            continue;
        for (auto* p = reinterpret_cast<volatile uint8_t*>(start);
             p < reinterpret_cast<volatile uint8_t*>(end); ++p)
            *p = 0xE7;
    }
    return 0;
}

void misbehave() {
    FileRequest q;
    if (!ReceiveFileRequest(q)) return;
    WatchAllocations(SayMemoryRefused);
    const std::string& what = q.extension;
    // A small picture declared: a budget of the least time and memory.
    HeaderBound bound;
    bound.format = what;
    bound.width = bound.height = 1;
    bound.bitsPerPixel = 24;
    bound.bounded = true;
    bool done = false;
    if (what == "foreign") {
        test::faultsEndSilently(); // where the kernel runs no i386 calls, the call faults
        test::foreignGetpid();
    } else if (what == "unanswered") {
        test::faultsEndSilently();
        test::unansweredInterrupt();
    } else if (what == "chatter") {
        // Far more than a pipe holds, with a terminal's controls in it: a title, a bell, a
        // cleared screen.
        const std::string line = "chatter \x1b]0;title\x07\x1b[2J\t\xff end\n";
        for (size_t written = 0; written < (size_t(256) << 10); written += line.size())
            if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
            }
    } else if (what == "passwd") {
        done = opens("/etc/passwd");
    } else if (what.rfind("environ", 0) == 0) { // the program's, its id following
        done = opens("/proc/" + what.substr(7) + "/environ");
    } else if (what == "init") {
        done = opens("/proc/1/environ");
    } else if (what == "self") {
        done = opens("/proc/self/maps");
    } else if (what == "dev") {
        done = opens("/dev/null");
    } else if (what == "fork") {
        done = forks();
    } else if (what == "thread") {
        done = startsAThread();
    } else if (what == "code") {
        done = mapsCode();
    } else if (what == "spoil") {
        test::faultsEndSilently();
        dl_iterate_phdr(spoilTables, nullptr);
        _exit(0); // nothing of the C library's works any more
    } else if (what == "wait") {
        if (!ReportBound(q, bound)) return;
        for (;;) sleep(1000);
    } else if (what == "spin") {
        if (!ReportBound(q, bound)) return;
        for (;;) asm volatile("" ::: "memory");
    } else if (what == "hog") {
        if (!ReportBound(q, bound)) return;
        // Far more than the least budget, a block at a time, each touched; a refusal fails the
        // load as a library's would.
        for (int i = 0; i < 64; ++i) {
            void* block = std::malloc(size_t(64) << 20);
            if (!block) {
                DecodeResult r;
                r.reason = "out of memory";
                AnswerAndEnd(q, r);
            }
            std::memset(block, 1, size_t(64) << 20);
        }
    } else {
        DecodeAndAnswer(q);
    }
    DecodeResult r;
    if (done) {
        r.reason = what + " was done";
        AnswerAndEnd(q, r);
    }
    SharedBlock block;
    block.adopt(kChildBlockFd);
    uint8_t* p = block.writable(4);
    if (p) p[0] = p[1] = p[2] = p[3] = 9;
    r.ok = p != nullptr;
    r.width = r.height = 1;
    r.bpp = 24;
    AnswerAndEnd(q, r);
}

} // namespace

int main() {
    InitFreeImage();
    InitDevil();
    ServeAsDecoderParent(misbehave);
}
