// Expect: makes a system call itself
// A system call made by the processor's own instruction, with no function named.
long PlantedSyscallInstruction() {
    long result = 39;  // getpid
#if defined(__x86_64__)
    __asm__ volatile("syscall" : "+a"(result) : : "rcx", "r11", "memory");
#elif defined(__aarch64__)
    register long number __asm__("x8") = 172;
    register long answer __asm__("x0");
    __asm__ volatile("svc 0" : "=r"(answer) : "r"(number) : "memory");
    result = answer;
#endif
    return result;
}
