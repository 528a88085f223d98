// vrk::singleton<T>: one process-wide instance of T, created on first use
// and destroyed once at process exit.
//
// Threads: instance() may be called from any thread. Creation runs under the
// per-type lock, so T's constructor runs once even when several threads ask
// at the same moment; the pointer is published with release/acquire, so an
// accessor that finds it set takes no lock and sees a fully built instance.
// destroy_instance() runs from atexit, without the lock, after the message
// loop has ended; a request that races with it is not guarded against.
#pragma once

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace vrk {

template <class T>
class singleton {
public:
    /// The instance, created on first use. Exceptions of T's constructor
    /// reach the caller and leave the holder as if nothing had been asked.
    static T& instance() {
        T* p = instance_ptr.load(std::memory_order_acquire);
        if (p == nullptr) {
            make_instance();
            p = instance_ptr.load(std::memory_order_acquire);
        }
        return *p;
    }

    static void make_instance() {
        std::lock_guard<std::mutex> guard(lock);
        if (instance_ptr.load(std::memory_order_relaxed) != nullptr) {
            return;  // another thread built it while this one waited
        }
        if (destroyed) {
            destroyed = false;
            destroyed_once = true;
        }
        T* created = new T();
        instance_ptr.store(created, std::memory_order_release);
        if (!destroyed_once) {
            std::atexit(&singleton::destroy_instance);
        }
    }

    /// Exit handler: deletes the instance. A request after this creates a new
    /// instance that lives until the process ends.
    static void destroy_instance() {
        T* p = instance_ptr.load(std::memory_order_acquire);
        if (p != nullptr) {
            delete p;
        }
        destroyed = true;
        instance_ptr.store(nullptr, std::memory_order_release);
    }

    static std::atomic<T*> instance_ptr;
    static bool destroyed;
    static bool destroyed_once;
    /// Serialises creation. std::mutex is constant-initialised, so it exists
    /// before any dynamic initialisation and needs no exit handler of its own.
    static std::mutex lock;
};

template <class T>
std::atomic<T*> singleton<T>::instance_ptr{nullptr};
template <class T>
bool singleton<T>::destroyed = false;
template <class T>
bool singleton<T>::destroyed_once = false;
template <class T>
std::mutex singleton<T>::lock;

}  // namespace vrk
