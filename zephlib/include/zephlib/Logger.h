#pragma once
// Named log files that many threads write at once. Each statement is composed in the calling thread's
// own stream and handed whole to the logger's writer thread when the statement ends, so statements of
// different threads never mix. Nothing is added to the text: no time, no thread, no end of line.
//
//   *Logger::GetInstance("debug_Q7_b0.txt") << "text " << 42 << "\n";
//   Logger::GetInstance(name)(__FILE__, "12") << "with a source position\n";
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

class Logger;

/// One thread's statement under construction; deleted by its last handle.
class ThreadStream : public std::ostringstream {
public:
    explicit ThreadStream(Logger& owner);
    virtual ~ThreadStream();
    std::uint32_t IncrementCount();
    /// Deletes the stream (ending the statement) when the count reaches 0.
    std::uint32_t DecrementCount();

private:
    friend class Logger;
    /// True when the calling thread is not the one that made the stream.
    bool ValidateThreadContext() const;
    std::shared_ptr<void> m_core;  // keeps the logger's queue alive until the statement has ended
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
    /// The logger of that file ("" means "Orvanel.log"), created when missing: the file is emptied and
    /// written byte for byte.
    static Logger& GetInstance(const std::string& name);
    /// Creates the logger of that file in text mode (each "\n" written as CR LF) unless it exists.
    static void InitializeTextLog(const std::string& name);
    /// Writes everything queued, closes the file and forgets the logger ("" means "Orvanel.log").
    /// Statements still open on other threads are dropped when they end.
    static void Release(const std::string& name);
    /// Writes out what every logger has queued and takes no more text (for a process about to end at
    /// once, without its exit handlers); the loggers stay.
    static void WriteOutAll();
    /// The calling thread's id.
    static std::uint32_t GetThreadContext();

    /// Starts (or continues) the calling thread's statement.
    ThreadStreamPtr operator*();
    /// As operator*, after "FileName: <file>\n" and "LineNumber: <line>\n" (each only when not empty).
    ThreadStreamPtr operator()(const std::string& file, const std::string& line);

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    friend class ThreadStream;
    struct Core;
    Logger(const std::string& name, bool textMode);
    ~Logger();
    ThreadStream& GetThreadStream();
    /// Stops taking text (what ends from now on is dropped).
    void ThreadClosed();
    static std::uint32_t LoggerThread(void* core);
    static void RemoveThreadStream(Core& core, std::uint32_t threadId);
    static void FlushThreadStream(Core& core, std::string&& text);
    friend struct LoggerExitFlush;

    std::string m_name;
    std::shared_ptr<Core> m_core;
};
