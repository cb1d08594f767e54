#pragma once
// A manual-reset event that a socket wait can watch beside its socket: set, it stays set until reset.
// Used for stop and close requests of threads that sleep in socket waits.

namespace plat {

class SocketSignal {
public:
    SocketSignal();
    ~SocketSignal();
    SocketSignal(const SocketSignal&) = delete;
    SocketSignal& operator=(const SocketSignal&) = delete;

    /// False when the descriptor could not be made; Set and Reset then do nothing and IsSet is false.
    bool IsValid() const { return m_fd >= 0; }
    void Set();
    void Reset();
    bool IsSet() const;
    /// The descriptor a poll() watches for readability.
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

}  // namespace plat
