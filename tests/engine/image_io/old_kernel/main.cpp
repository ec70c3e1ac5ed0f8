// Starts the decoder program as a kernel without Landlock and without seccomp filters would run
// it: those calls fail as they fail there (ENOSYS; EINVAL for the filter mode through prctl).
// The loader's tests start it in place of the decoder, with the decoder's arguments.
#include <cerrno>
#include <cstdio>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef TL_DECODER
#error "the build names the decoder program"
#endif

int main(int, char** argv) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    const bool made = filter &&
                      seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS),
                                       SCMP_SYS(landlock_create_ruleset), 0) == 0 &&
                      seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(seccomp), 0) == 0 &&
                      seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(prctl), 1,
                                       scmp_arg_cmp{0, SCMP_CMP_EQ, PR_SET_SECCOMP, 0}) == 0 &&
                      seccomp_load(filter) == 0;
    seccomp_release(filter);
    if (!made) {
        std::fprintf(stderr, "old_kernel: could not hide the kernel's sandbox\n");
        return 1;
    }
    argv[0] = const_cast<char*>(TL_DECODER);
    execv(TL_DECODER, argv);
    return 1;
}
