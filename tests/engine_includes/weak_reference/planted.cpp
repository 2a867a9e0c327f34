// Expect: calls winhost::IsPlatform64Bit\(\) itself
// A function of the host layer declared by hand, weakly: a weak reference names it all the same.
namespace winhost {
bool IsPlatform64Bit() __attribute__((weak));
}

bool PlantedWeakReference() { return winhost::IsPlatform64Bit && winhost::IsPlatform64Bit(); }
