#include "base/service.h"

void ServiceJob::Run() { owner->Process(this); }

// The body is this class's Main: it must not begin once this part of the object is gone.
ServiceWorker::~ServiceWorker() {
    RequestStop();
    Join();
}

void ServiceWorker::Main() {
    if (owner) owner->Serve(this);
}

Service::~Service() {
    // Each worker's destruction stops and joins its thread before the queues go.
    delete[] workers;
    workers = nullptr;
    workerCount = 0;
    delete[] buffer;
    buffer = nullptr;
    for (uint32_t i = 0; i < queueCount; ++i) {
        queues[i]->DeleteAll();
        delete queues[i];
    }
    delete[] queues;
    queues = nullptr;
    queueCount = 0;
}

void Service::MakeWorkers(uint32_t n) {
    if (workers || n == 0) return;
    workers = new ServiceWorker[n];
    workerCount = n;
    for (uint32_t i = 0; i < n; ++i) workers[i].Attach(this, i);
}

void Service::MakeQueues(uint32_t n) {
    if (queues || n == 0) return;
    queues = new DynList<ServiceJob>*[n];
    for (uint32_t i = 0; i < n; ++i) queues[i] = new DynList<ServiceJob>;
    queueCount = n;
}

void Service::MakeBuffer(uint32_t bytes) {
    if (buffer || bytes == 0) return;
    buffer = new uint8_t[bytes]();
}

void Service::RequestWorkersStop() {
    for (uint32_t i = 0; i < workerCount; ++i) workers[i].RequestStop();
}

void Service::JoinWorkers() {
    for (uint32_t i = 0; i < workerCount; ++i) workers[i].Join();
}
