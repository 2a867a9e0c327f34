// A mutual-exclusion lock that can be made before threading is switched on. While the switch is
// off a lock has no critical section and entering it does nothing; it waits on a list so that the
// code switching threading on can give every waiting lock its section.
#pragma once

class wxCriticalSection;

class OruThreadLock {
public:
    OruThreadLock();
    // A lock with its critical section from the start, whatever the switch says, and never on
    // the waiting list: the form for locks made on other threads, since the list is unguarded.
    struct ActiveNow {};
    explicit OruThreadLock(ActiveNow);
    virtual ~OruThreadLock();
    OruThreadLock(const OruThreadLock&) = delete;
    OruThreadLock& operator=(const OruThreadLock&) = delete;

    bool Enter();
    void Leave();
    void CreateSection();
    void DeleteSection();

    wxCriticalSection* GetSection() const { return section; }
    bool IsWaiting() const { return waiting; }
    OruThreadLock* GetNext() const { return next; }
    OruThreadLock* GetPrev() const { return prev; }

    // The base library's threading switch: whether new locks get a critical section at once.
    static void SetThreadingEnabled(bool on);
    static OruThreadLock* GetFirstWaiting();
    static OruThreadLock* GetLastWaiting();

    static OruThreadLock listProtection;

private:
    wxCriticalSection* section = nullptr;
    OruThreadLock* next = nullptr;
    OruThreadLock* prev = nullptr;
    bool waiting = false;
};

// Enters a lock for the life of a block.
class OruThreadLocker {
public:
    explicit OruThreadLocker(OruThreadLock* lock);
    ~OruThreadLocker();
    OruThreadLocker(const OruThreadLocker&) = delete;
    OruThreadLocker& operator=(const OruThreadLocker&) = delete;

private:
    OruThreadLock* lock;
};
