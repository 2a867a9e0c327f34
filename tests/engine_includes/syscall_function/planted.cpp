// Expect: calls the system's syscall itself
// A system call made through the C library's general entry.
#include <sys/syscall.h>
#include <unistd.h>

long PlantedSyscallFunction() { return syscall(SYS_getpid); }
