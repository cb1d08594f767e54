#pragma once
// Named log files that many threads write at once: each statement is composed in a per-thread
// stream and handed whole to the file when the statement ends.
//
//   *Logger::GetInstance("debug_Q7_b0.txt") << "text " << 42 << "\n";
//   Logger::GetInstance(name)(__FILE__, "12") << "with a source position\n";
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "zephlib/MPCriticalSection.h"

class Logger;

/// One thread's statement under construction.
class ThreadStream : public std::ostringstream {
public:
    explicit ThreadStream(Logger& owner);
    virtual ~ThreadStream();
    std::uint32_t IncrementCount();
    std::uint32_t DecrementCount();

private:
    bool ValidateThreadContext() const;
    Logger* m_logger;
    std::uint32_t m_ownerThread;
    std::uint32_t m_count = 0;
};

/// Handle on a statement; the last handle ends the statement.
class ThreadStreamPtr {
public:
    explicit ThreadStreamPtr(ThreadStream& stream);
    ThreadStreamPtr(const ThreadStreamPtr& other);
    ThreadStreamPtr& operator=(const ThreadStreamPtr&) = delete;
    ~ThreadStreamPtr();
    ThreadStream& operator*() const { return *m_stream; }

private:
    ThreadStream* m_stream;
};

template <class T>
const ThreadStreamPtr& operator<<(const ThreadStreamPtr& p, const T& value)
{
    static_cast<std::ostream&>(*p) << value;
    return p;
}
inline const ThreadStreamPtr& operator<<(const ThreadStreamPtr& p, std::ostream& (*manip)(std::ostream&))
{
    manip(*p);
    return p;
}

class Logger {
public:
    static Logger& GetInstance(const std::string& name);
    static void InitializeTextLog(const std::string& name);
    static void Release(const std::string& name);
    static std::uint32_t GetThreadContext();

    ThreadStreamPtr operator*();
    ThreadStreamPtr operator()(const std::string& file, const std::string& line);

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    friend class ThreadStream;
    struct Core;
    Logger(const std::string& name, bool textMode);
    ~Logger();
    ThreadStream& GetThreadStream();
    void RemoveThreadStream(std::uint32_t threadId);
    void FlushThreadStream(std::string&& text);

    std::shared_ptr<Core> m_core;
    std::map<std::uint32_t, ThreadStream*> m_streams;
    MPCriticalSection m_streamLock;
};
