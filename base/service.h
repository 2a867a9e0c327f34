// Background services: an owner of worker objects and of queues of jobs. A derived service
// decides how its workers take jobs; the base owns the storage and frees it all on destruction.
#pragma once

#include <cstdint>

#include "base/ptrlist.h"
#include "base/thread.h"

class Service;

// One unit of work of a service. Running it hands it to its service.
class ServiceJob {
public:
    explicit ServiceJob(Service* owner) : owner(owner) {}
    virtual ~ServiceJob() = default;
    ServiceJob(const ServiceJob&) = delete;
    ServiceJob& operator=(const ServiceJob&) = delete;

    virtual void Run();
    virtual void OnQueued() {}
    // What the job does, called by its service.
    virtual void Execute() = 0;
    // Called instead of Execute when the service drops the job without running it.
    virtual void Abandon() = 0;

    Service* GetOwner() const { return owner; }

private:
    Service* owner;
};

// A worker of a service: a thread whose body is the service's Serve for this worker's index.
class ServiceWorker : public OruThread {
public:
    ServiceWorker() : OruThread("Service worker") {}
    ~ServiceWorker() override;
    void Attach(Service* service, uint32_t index) {
        owner = service;
        this->index = index;
    }
    uint32_t GetIndex() const { return index; }

protected:
    void Main() override;

private:
    Service* owner = nullptr;
    uint32_t index = 0;
};

// A derived service stops its workers (Stop) in its own destructor: the base's destruction joins
// whatever still runs, but by then the derived part that Serve belongs to is gone.
class Service {
public:
    Service() = default;
    virtual ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Starts the service's workers.
    virtual bool Start() = 0;
    // Asks the workers to end and waits for them; queued jobs stay queued.
    virtual void Stop() = 0;
    // Queues a job; the service owns it from then on (also when it refuses it).
    virtual bool Post(ServiceJob* job, uint32_t queue) = 0;
    // A worker thread's body.
    virtual void Serve(ServiceWorker* worker) = 0;
    // Runs one job; reached through ServiceJob::Run.
    virtual void Process(ServiceJob* job) = 0;
    // The number of jobs waiting in all queues.
    virtual uint32_t GetPendingCount() const = 0;

    uint32_t GetWorkerCount() const { return workerCount; }
    uint32_t GetQueueCount() const { return queueCount; }
    DynList<ServiceJob>* GetQueue(uint32_t i) const { return i < queueCount ? queues[i] : nullptr; }

protected:
    // Storage for derived services; each may be made once.
    void MakeWorkers(uint32_t n);
    void MakeQueues(uint32_t n);
    void MakeBuffer(uint32_t bytes);
    // Asks every worker to stop and waits for each to end; the caller wakes workers that wait.
    void RequestWorkersStop();
    void JoinWorkers();
    ServiceWorker* GetWorker(uint32_t i) const { return i < workerCount ? &workers[i] : nullptr; }
    uint8_t* GetBuffer() const { return buffer; }

private:
    uint8_t* buffer = nullptr;
    ServiceWorker* workers = nullptr;
    uint32_t workerCount = 0;
    DynList<ServiceJob>** queues = nullptr;
    uint32_t queueCount = 0;
};
