#include "engine/image_io/decoder/decoder_parent_watch.h"

#include <poll.h>
#include <thread>
#include <unistd.h>

namespace tl {

void EndWhenLoaderGoes(int socketFd) {
    std::thread([socketFd] {
        for (;;) {
            // No events asked for: poll wakes only when the peer hangs up or the socket fails.
            pollfd p{socketFd, 0, 0};
            if (poll(&p, 1, -1) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) _exit(0);
        }
    }).detach();
}

} // namespace tl
