#pragma once
// For a program started by the loader: ends it as soon as the loader's end of its socket closes,
// even while its main thread is deep in a decode, so that when the program that started it is
// killed it does not live on.
namespace tl {

// Starts a thread that waits for the socket to hang up and then ends the process at once.
void EndWhenLoaderGoes(int socketFd);

} // namespace tl
