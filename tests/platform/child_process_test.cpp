#include "platform/core/child_process.h"
#include "platform/core/shared_block.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tl {
namespace {

// Everything the child wrote into the pipe until it closed it.
std::string drain(int fd) {
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fd);
    return out;
}

std::string endOf(ChildProcess& p) {
    for (int i = 0; i < 500; ++i) {
        const std::string how = p.poll();
        if (!how.empty()) return how;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return p.stop();
}

TEST(ChildProcess, TellsHowItEnded) {
    std::string reason;
    ChildProcess p;
    ASSERT_TRUE(p.start("/bin/sh", {"sh", "-c", "exit 3"}, {}, reason)) << reason;
    EXPECT_EQ(endOf(p), "exit status 3");
    EXPECT_FALSE(p.running());
    ASSERT_TRUE(p.start("/bin/sh", {"sh", "-c", "kill -SEGV $$"}, {}, reason));
    EXPECT_EQ(endOf(p), "signal 11 (Segmentation fault)");
    ASSERT_TRUE(p.start("/bin/sleep", {"sleep", "100"}, {}, reason));
    EXPECT_EQ(p.poll(), "");
    EXPECT_EQ(p.stop(), "killed");
    EXPECT_EQ(p.stop(), "");
    EXPECT_FALSE(p.start("/nowhere/program", {"program"}, {}, reason));
    EXPECT_NE(reason.find("could not start"), std::string::npos) << reason;
}

// The child gets the descriptors passed, at 3 on, and none of our others.
TEST(ChildProcess, PassesOnlyTheDescriptorsGiven) {
    int out[2], stray[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe(stray), 0); // inheritable: the child must still not get it
    std::string reason;
    ChildProcess p;
    ASSERT_TRUE(p.start("/bin/sh", {"sh", "-c", "exec ls /proc/self/fd >&3"}, {out[1]}, reason));
    close(out[1]);
    std::istringstream listed(drain(out[0]));
    EXPECT_EQ(endOf(p), "exit status 0");
    std::vector<int> fds;
    for (int fd; listed >> fd;) fds.push_back(fd);
    // 0 to 3, and the folder ls reads.
    ASSERT_EQ(fds.size(), 5u);
    EXPECT_EQ(std::vector<int>(fds.begin(), fds.begin() + 4), (std::vector<int>{0, 1, 2, 3}));
    close(stray[0]);
    close(stray[1]);
}

TEST(SharedBlock, GrowsForThePeerAndNeverShrinks) {
    std::string reason;
    SharedBlock owner;
    ASSERT_TRUE(owner.create(reason)) << reason;
    SharedBlock peer;
    ASSERT_TRUE(peer.adopt(dup(owner.fd())));
    EXPECT_EQ(owner.readable(16), nullptr); // nothing there yet
    uint8_t* w = peer.writable(16);
    ASSERT_NE(w, nullptr);
    w[15] = 42;
    const uint8_t* r = owner.readable(16);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[15], 42);
    // A larger content grows the block; the first bytes stay where they were.
    uint8_t* big = peer.writable(size_t(3) << 20);
    ASSERT_NE(big, nullptr);
    big[(size_t(3) << 20) - 1] = 7;
    const uint8_t* rb = owner.readable(size_t(3) << 20);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb[15], 42);
    EXPECT_EQ(rb[(size_t(3) << 20) - 1], 7);
    EXPECT_EQ(owner.readable(size_t(64) << 20), nullptr);
    // Sealed: no peer can cut pages from under the owner's mapping.
    EXPECT_NE(ftruncate(peer.fd(), 0), 0);
}

} // namespace
} // namespace tl
